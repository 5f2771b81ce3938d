// The notch controller on a real X server, window manager and compositor: a question card
// borrows the keyboard from the user's window, takes typing and Return, and gives the keyboard
// back; a card with a countdown ends by itself; screenshots of a toast and a question card are
// kept in the build folder.
#include "notch/NotchController.h"

#include "platform/testing/Wait.h"

#include "DesktopTesting.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace quenlot;
using notchtest::run;
using platform::testing::waitUntil;

namespace {

xcb_connection_t* x() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection(); }

xcb_window_t inputFocus() {
    auto* reply = xcb_get_input_focus_reply(x(), xcb_get_input_focus(x()), nullptr);
    const xcb_window_t focus = reply ? reply->focus : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
    std::free(reply);
    return focus;
}

struct ControllerOnDesktop : notchtest::NotchOnDesktop {
    QProcess xterm;
    platform::WindowHandle xtermWindow = 0;
    QQuickItem* root = nullptr;
    std::vector<NotchAction> actions;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openDisplay());
        workspace = platform::x11::makeWorkspace(connection);

        // The user's window, with the keyboard.
        xtermWindow = notchtest::startFocusedXterm(xterm, {"-geometry", "80x24+40+300", "-T", "the user's window", "-e",
                                                           "sleep", "600"});
        ASSERT_NE(xtermWindow, 0u) << "the xterm never got the keyboard";

        notch = std::make_unique<NotchController>(scheduler, *screens, *focus, haptics,
                                                  QUrl::fromLocalFile(QStringLiteral(QUENLOT_TEST_ROOT_VIEW)));
        root = qobject_cast<QQuickItem*>(notch->panel().contentItem()->childItems().value(0));
        ASSERT_NE(root, nullptr) << notch->viewErrors().value(0).toString().toStdString();
        QObject::connect(&notch->model(), &NotchModel::contentChanged, root, [this] {
            const auto& content = notch->model().content();
            root->setProperty("open", content.has_value());
            if (!content) return;
            const bool typing = std::holds_alternative<ResumeQuestion>(*content);
            root->setProperty("hasField", typing);
            root->setProperty("title", typing ? QStringLiteral("Where were you in the parser?")
                                              : QStringLiteral("Pinned as your task"));
        });
        // What the application model does with the actions that matter here.
        notch->model().onAction = [this](const NotchAction& a) {
            actions.push_back(a);
            if (std::holds_alternative<action::TimedOut>(a) || std::holds_alternative<action::SubmitNote>(a))
                notch->close();
        };
    }

    void TearDown() override {
        notch.reset();
        xterm.kill();
        xterm.waitForFinished(60000);
    }

    platform::WindowHandle panelWindow() const { return notch->panel().winId(); }

    // The whole screen as it shows, once `looksRight` holds for it.
    bool screenshot(const QString& name, const std::function<bool(const QImage&)>& looksRight) {
        const QString file = QStringLiteral(QUENLOT_ARTIFACT_DIR "/") + name;
        return waitUntil([&] {
            const QImage image = notchtest::grabScreen(file);
            return !image.isNull() && looksRight(image);
        });
    }
};

} // namespace

TEST_F(ControllerOnDesktop, AQuestionBorrowsTheKeyboardAndGivesItBack) {
    notch->show(ResumeQuestion{ContextInfo{}, questionReason::Leaving{}}, primary(), false, false, std::nullopt);
    notch->activateInput();
    ASSERT_TRUE(waitUntil([&] { return notch->panel().isActive(); })) << "the panel never got the keyboard";
    ASSERT_TRUE(waitUntil([&] { return root->property("fieldHasFocus").toBool(); }));
    EXPECT_TRUE(notch->model().isInputActive());

    // The keys go to the panel itself, which no window manager activates: the manager names none
    // (Openbox, xfwm4) or the panel (Metacity) active meanwhile.
    EXPECT_TRUE(waitUntil([&] { return inputFocus() == panelWindow(); }));

    ASSERT_TRUE(screenshot("notch-question.png", [&](const QImage& image) {
        const QRect card = surface();
        return card.width() == 420 && image.pixelColor(card.left() + 8, card.top() + 8) == QColor(Qt::black);
    })) << "the question card never showed";

    const QString typed = QStringLiteral("back at the parser");
    ASSERT_TRUE(run("xdotool", {"type", "--delay", "20", typed}));
    ASSERT_TRUE(waitUntil([&] { return notch->model().draft() == typed; }))
        << "the field holds " << notch->model().draft().toStdString();
    ASSERT_TRUE(run("xdotool", {"key", "Return"}));
    ASSERT_TRUE(waitUntil([&] { return root->property("submittedText").toString() == typed; }));
    // The card sends its text; the model closes the notch.
    notch->model().send(action::SubmitNote{typed.toStdString()});

    EXPECT_FALSE(notch->model().isInputActive());
    EXPECT_TRUE(waitUntil([&] { return focus->activeWindow() == xtermWindow; }))
        << "the keyboard did not go back to the user's window";
    EXPECT_TRUE(waitUntil([&] { return !notch->panel().isVisible(); }));
    EXPECT_EQ(focus->activeWindow(), xtermWindow);
}

TEST_F(ControllerOnDesktop, ACardWithACountdownEndsByItself) {
    notch->show(NotchToast{"checkmark", "Pinned as your task", std::nullopt}, primary(), false, false, 1.5);
    ASSERT_TRUE(screenshot("notch-toast.png", [&](const QImage& image) {
        const QRect card = surface();
        // The card, and the user's window still showing beside it.
        return card.width() == 420 && image.pixelColor(card.left() + 8, card.top() + 8) == QColor(Qt::black) &&
               image.pixelColor(card.left() - 30, card.top() + 8) != QColor(Qt::black);
    })) << "the toast never showed";
    // A toast leaves the keyboard where it is.
    EXPECT_EQ(focus->activeWindow(), xtermWindow);

    ASSERT_TRUE(waitUntil([&] { return !notch->model().content().has_value(); })) << "the toast never timed out";
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<action::TimedOut>(actions.front()));
    EXPECT_TRUE(waitUntil([&] { return !notch->panel().isVisible(); }));
    EXPECT_EQ(focus->activeWindow(), xtermWindow);
}

int main(int argc, char** argv) { return notchtest::runDesktopTests(argc, argv, notchtest::ownBundle); }
