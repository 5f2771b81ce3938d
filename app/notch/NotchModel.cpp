#include "notch/NotchModel.h"

#include "notch/ResumeCardTexts.h"

#include <utility>

namespace quenlot {

namespace {

// Qt's own comparisons of these are fuzzy; the model's rule is exact equality.
bool same(QSizeF a, QSizeF b) { return a.width() == b.width() && a.height() == b.height(); }
bool same(QPointF a, QPointF b) { return a.x() == b.x() && a.y() == b.y(); }
bool same(const QRectF& a, const QRectF& b) {
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}
template <class T>
bool same(const T& a, const T& b) {
    return a == b;
}

// Stores `value`; true when it differs from what was there.
template <class T>
bool store(T& field, T value) {
    if (same(field, value)) {
        field = std::move(value);
        return false;
    }
    field = std::move(value);
    return true;
}

} // namespace

NotchModel::NotchModel(const platform::Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

std::unique_ptr<NotchModel> NotchModel::makeDemo(const platform::Clock& clock, std::span<const NotchScreen> screens,
                                                 QObject* parent) {
    auto model = std::make_unique<NotchModel>(clock, parent);
    if (!NotchGeometry::anyScreenHasNotch(screens)) {
        model->setStyle(NotchStyle::island);
        model->setNotchSize(QSizeF(68, 20));
        model->setShowsIsland(true);
        model->setIslandTop(8);
    }
    return model;
}

void NotchModel::setContent(std::optional<NotchContent> value) {
    std::optional<NotchContent> previous = std::exchange(content_, std::move(value));
    const bool contentMoved = !(previous == content_);

    // The transition follows every write, equal or not; nothing to nothing keeps the last one.
    bool changeMoved = false;
    if (!previous && content_) changeMoved = store(change_, NotchChange::opening);
    else if (previous && !content_) changeMoved = store(change_, NotchChange::closing);
    else if (previous && content_)
        changeMoved = store(change_, previous->index() == content_->index() ? NotchChange::update : NotchChange::swap);
    // A close keeps the card for the closing animation; opening, swapping and updating leave it.
    bool lastMoved = false;
    if (previous && !content_) lastMoved = store(lastContent_, std::move(previous));

    // Everything is stored before anyone hears of it, so each observer sees the whole change.
    if (contentMoved) emit contentChanged();
    if (changeMoved) emit changeChanged();
    if (lastMoved) emit lastContentChanged();
}

void NotchModel::setChange(NotchChange value) {
    if (store(change_, value)) emit changeChanged();
}

void NotchModel::setLastContent(std::optional<NotchContent> value) {
    if (store(lastContent_, std::move(value))) emit lastContentChanged();
}

void NotchModel::setCompact(std::optional<CompactActivity> value) {
    if (store(compact_, std::move(value))) emit compactChanged();
}

void NotchModel::setStyle(NotchStyle value) {
    if (store(style_, value)) emit styleChanged();
}

void NotchModel::setNotchSize(QSizeF value) {
    if (store(notchSize_, value)) emit notchSizeChanged();
}

void NotchModel::setShowsIsland(bool value) {
    if (store(showsIsland_, value)) emit showsIslandChanged();
}

void NotchModel::setHardwareNotchWidth(double value) {
    if (store(hardwareNotchWidth_, value)) emit hardwareNotchWidthChanged();
}

void NotchModel::setMenuBarHeight(double value) {
    if (store(menuBarHeight_, value)) emit menuBarHeightChanged();
}

void NotchModel::setIslandTop(double value) {
    if (store(islandTop_, value)) emit islandTopChanged();
}

void NotchModel::setIsHovering(bool value) {
    if (store(isHovering_, value)) emit isHoveringChanged();
}

void NotchModel::setIsInputActive(bool value) {
    if (store(isInputActive_, value)) emit isInputActiveChanged();
}

void NotchModel::setDraft(const QString& value) {
    if (store(draft_, value)) emit draftChanged();
}

void NotchModel::setTypedDraft(const QString& value) {
    setDraft(cards::firstGraphemes(value, cards::draftLimit));
    setUserHasEdited(true);
    setDraftIsSuggestion(false);
}

void NotchModel::setUserHasEdited(bool value) {
    if (store(userHasEdited_, value)) emit userHasEditedChanged();
}

void NotchModel::setDraftIsSuggestion(bool value) {
    if (store(draftIsSuggestion_, value)) emit draftIsSuggestionChanged();
}

void NotchModel::setCountdown(std::optional<Countdown> value) {
    if (store(countdown_, std::move(value))) emit countdownChanged();
}

void NotchModel::setSelectAllToken(qint64 value) {
    if (store(selectAllToken_, value)) emit selectAllTokenChanged();
}

void NotchModel::setSurfaceFrame(QRectF value) {
    if (store(surfaceFrame_, value) && onSurfaceFrame) onSurfaceFrame();
}

void NotchModel::pauseCountdown(Date at) {
    if (!countdown_) return;
    countdown_->pause(at);
    emit countdownChanged();
}

void NotchModel::resumeCountdown(Date at) {
    if (!countdown_) return;
    countdown_->resume(at);
    emit countdownChanged();
}

void NotchModel::hoverTick(QPointF position) {
    if (clock_.now() < hoverTicksAfter_) return;
    if (same(position, lastTickMouse_)) return;
    lastTickMouse_ = position;
    play(NotchHaptic::tick);
}

void NotchModel::send(const NotchAction& action) const {
    if (onAction) onAction(action);
}

void NotchModel::play(NotchHaptic haptic) const {
    if (onHaptic) onHaptic(haptic);
}

} // namespace quenlot

#include "moc_NotchModel.cpp"
