#pragma once

// The observable state of the notch: what the expanded notch shows and how it got there, what
// sits beside the closed notch, the surface's geometry on the screen in use, hover and typing,
// the input field's text, the shown card's countdown, and the three callbacks through which the
// views talk back. Lives on the GUI thread. A write of an equal value notifies nobody; every
// write of the content derives the transition and keeps the last shown card for the closing
// animation.
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "notch/Countdown.h"
#include "notch/NotchAction.h"
#include "notch/NotchContent.h"
#include "notch/NotchGeometry.h"

#include "platform/Clock.h"
#endif

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace quenlot {

// The content, the last content, the compact activity and the countdown are values of the
// notch's own types, read from C++ (the views reach them through wrappers of their own); their
// signals follow the same rule as the properties'.
class NotchModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(quenlot::NotchChange change READ change WRITE setChange NOTIFY changeChanged)
    Q_PROPERTY(quenlot::NotchStyle style READ style WRITE setStyle NOTIFY styleChanged)
    Q_PROPERTY(QSizeF notchSize READ notchSize WRITE setNotchSize NOTIFY notchSizeChanged)
    Q_PROPERTY(bool showsIsland READ showsIsland WRITE setShowsIsland NOTIFY showsIslandChanged)
    Q_PROPERTY(double hardwareNotchWidth READ hardwareNotchWidth WRITE setHardwareNotchWidth NOTIFY hardwareNotchWidthChanged)
    Q_PROPERTY(double menuBarHeight READ menuBarHeight WRITE setMenuBarHeight NOTIFY menuBarHeightChanged)
    Q_PROPERTY(double islandTop READ islandTop WRITE setIslandTop NOTIFY islandTopChanged)
    Q_PROPERTY(bool isHovering READ isHovering WRITE setIsHovering NOTIFY isHoveringChanged)
    Q_PROPERTY(bool isInputActive READ isInputActive WRITE setIsInputActive NOTIFY isInputActiveChanged)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    // The draft as the text fields write it: what the user typed or pasted.
    Q_PROPERTY(QString typedDraft READ draft WRITE setTypedDraft NOTIFY draftChanged)
    Q_PROPERTY(bool userHasEdited READ userHasEdited WRITE setUserHasEdited NOTIFY userHasEditedChanged)
    Q_PROPERTY(bool draftIsSuggestion READ draftIsSuggestion WRITE setDraftIsSuggestion NOTIFY draftIsSuggestionChanged)
    Q_PROPERTY(qint64 selectAllToken READ selectAllToken WRITE setSelectAllToken NOTIFY selectAllTokenChanged)
    // Not observed: the root view writes it, and onSurfaceFrame tells of a change.
    Q_PROPERTY(QRectF surfaceFrame READ surfaceFrame WRITE setSurfaceFrame)

public:
    // `clock` tells hoverTick the time; it must outlive the model.
    explicit NotchModel(const platform::Clock& clock, QObject* parent = nullptr);

    // A model for a miniature notch in a window: the island look when no screen has a notch.
    static std::unique_ptr<NotchModel> makeDemo(const platform::Clock& clock, std::span<const NotchScreen> screens,
                                                QObject* parent = nullptr);

    const std::optional<NotchContent>& content() const { return content_; }
    NotchChange change() const { return change_; }
    const std::optional<NotchContent>& lastContent() const { return lastContent_; }
    const std::optional<CompactActivity>& compact() const { return compact_; }
    NotchStyle style() const { return style_; }
    QSizeF notchSize() const { return notchSize_; }
    bool showsIsland() const { return showsIsland_; }
    double hardwareNotchWidth() const { return hardwareNotchWidth_; }
    double menuBarHeight() const { return menuBarHeight_; }
    double islandTop() const { return islandTop_; }
    bool isHovering() const { return isHovering_; }
    bool isInputActive() const { return isInputActive_; }
    QString draft() const { return draft_; }
    bool userHasEdited() const { return userHasEdited_; }
    bool draftIsSuggestion() const { return draftIsSuggestion_; }
    const std::optional<Countdown>& countdown() const { return countdown_; }
    qint64 selectAllToken() const { return selectAllToken_; }
    QRectF surfaceFrame() const { return surfaceFrame_; }
    QPointF lastTickMouse() const { return lastTickMouse_; }
    // The time the views draw countdowns and rings at.
    const platform::Clock& clock() const { return clock_; }
    Date hoverTicksAfter() const { return hoverTicksAfter_; }

    // Also derives `change` and, on a close, keeps the card shown until then in `lastContent`.
    void setContent(std::optional<NotchContent> value);
    void setChange(NotchChange value);
    void setLastContent(std::optional<NotchContent> value);
    void setCompact(std::optional<CompactActivity> value);
    void setStyle(NotchStyle value);
    void setNotchSize(QSizeF value);
    void setShowsIsland(bool value);
    void setHardwareNotchWidth(double value);
    void setMenuBarHeight(double value);
    void setIslandTop(double value);
    void setIsHovering(bool value);
    void setIsInputActive(bool value);
    void setDraft(const QString& value);
    // The user's edit: keeps the first 140 characters (grapheme clusters, so an emoji or an
    // accented letter is never cut), marks the draft as edited and no longer a suggestion.
    void setTypedDraft(const QString& value);
    void setUserHasEdited(bool value);
    void setDraftIsSuggestion(bool value);
    void setCountdown(std::optional<Countdown> value);
    void setSelectAllToken(qint64 value);
    // Calls onSurfaceFrame when the rectangle differs from the stored one.
    void setSurfaceFrame(QRectF value);
    void setLastTickMouse(QPointF value) { lastTickMouse_ = value; }
    void setHoverTicksAfter(Date value) { hoverTicksAfter_ = value; }

    // In-place changes of the countdown; each notifies once, without comparing, while a
    // countdown is there.
    void pauseCountdown(Date at);
    void resumeCountdown(Date at);

    // A tick cue for a pointer moving over the switcher's rows: once per new position, and
    // none before hoverTicksAfter.
    Q_INVOKABLE void hoverTick(QPointF position);

    // The views' way back; replaced by assignment, and one never installed does nothing.
    std::function<void()> onSurfaceFrame;
    std::function<void(const NotchAction&)> onAction;
    std::function<void(NotchHaptic)> onHaptic;

    // Call the callbacks when they are installed.
    void send(const NotchAction& action) const;
    void play(NotchHaptic haptic) const;

signals:
    void contentChanged();
    void changeChanged();
    void lastContentChanged();
    void compactChanged();
    void styleChanged();
    void notchSizeChanged();
    void showsIslandChanged();
    void hardwareNotchWidthChanged();
    void menuBarHeightChanged();
    void islandTopChanged();
    void isHoveringChanged();
    void isInputActiveChanged();
    void draftChanged();
    void userHasEditedChanged();
    void draftIsSuggestionChanged();
    void countdownChanged();
    void selectAllTokenChanged();

private:
    const platform::Clock& clock_;
    std::optional<NotchContent> content_;
    NotchChange change_ = NotchChange::opening;
    std::optional<NotchContent> lastContent_;
    std::optional<CompactActivity> compact_;
    NotchStyle style_ = NotchStyle::notch;
    QSizeF notchSize_{185, 32};
    bool showsIsland_ = false;
    double hardwareNotchWidth_ = 0;
    double menuBarHeight_ = 32;
    double islandTop_ = 2;
    bool isHovering_ = false;
    bool isInputActive_ = false;
    QString draft_;
    bool userHasEdited_ = false;
    bool draftIsSuggestion_ = false;
    std::optional<Countdown> countdown_;
    qint64 selectAllToken_ = 0;
    QRectF surfaceFrame_;
    QPointF lastTickMouse_;
    Date hoverTicksAfter_ = Date::distantPast();
};

} // namespace quenlot
