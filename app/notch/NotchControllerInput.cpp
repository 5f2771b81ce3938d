// Typing into a card: the panel borrows the keyboard from the user's window and gives it back.
//
// No window manager manages the panel, so none activates it: it takes the X input focus
// itself. Meanwhile the manager names no window active (Openbox, xfwm4) or the panel (Metacity),
// which the activity monitor sees as our own application, which the engine ignores. Putting the
// panel's no-focus flag back does not return the focus, so ending typing activates the window
// that had it again, through the manager and directly.
#include "notch/NotchController.h"
#include "notch/NotchControllerShared.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QQuickItem>

#include <algorithm>

namespace quenlot {

using notch_controller::takesTyping;

bool NotchController::panelIsKey() const {
    // The panel takes the X input focus itself, and Qt hears it has it only once the server's
    // focus event comes back: a panel that was let take the keyboard counts as having it from
    // the request on.
    return panel_->isActive() || panel_->allowsKey();
}

bool NotchController::panelIsOnScreen() const {
    const platform::Rect frame = panelFrame();
    const platform::Point topCentre{frame.midX(), frame.maxY() - 1};
    const auto screens = desktop().screens;
    return std::any_of(screens.begin(), screens.end(), [&](const NotchScreen& s) { return s.frame.contains(topCentre); });
}

void NotchController::activateInput() {
    if (swapTask_.isActive()) {
        activateAfterSwap_ = true;
        return;
    }
    if (!takesTyping(model_.content())) return;
    // What the user types must go where they see it: a panel left off every screen (the screens
    // changed under it a moment ago) does not take the keyboard.
    if (!panelIsOnScreen()) return;
    if (!panelIsKey()) {
        const platform::WindowHandle active = focus_.activeWindow();
        if (active != 0 && active != static_cast<platform::WindowHandle>(panel_->winId())) previousWindow_ = active;
        else previousWindow_.reset();
    }
    panel_->setAllowsKey(true);
    panel_->takeKeyboard();
    if (!filteringInput_) {
        QCoreApplication::instance()->installEventFilter(this);
        filteringInput_ = true;
    }
    model_.setIsInputActive(true);
}

void NotchController::endInput() {
    const bool wasKey = panelIsKey();
    model_.setIsInputActive(false);
    panel_->setAllowsKey(false);
    hasMarkedText_ = false;
    if (filteringInput_) {
        QCoreApplication::instance()->removeEventFilter(this);
        filteringInput_ = false;
    }
    if (!wasKey) return;
    if (previousWindow_) focus_.activate(*previousWindow_);
    previousWindow_.reset();
}

void NotchController::panelDidResignKey() {
    if (!model_.isInputActive()) return;
    // An input method composing in its own candidate window took the keyboard: typing goes on.
    if (hasMarkedText_) return;
    model_.setIsInputActive(false);
    panel_->setAllowsKey(false);
    if (filteringInput_) {
        QCoreApplication::instance()->removeEventFilter(this);
        filteringInput_ = false;
    }
    // The user went to another window, which keeps the keyboard.
    previousWindow_.reset();
}

bool NotchController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::InputMethod) {
        const auto* item = qobject_cast<QQuickItem*>(watched);
        if (watched == panel_.get() || (item && item->window() == panel_.get()))
            hasMarkedText_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
    }
    return false;
}

} // namespace quenlot
