#pragma once

// The focus filter on a Linux desktop. The desktop's do-not-disturb state stands in for a
// system Focus: GNOME's notification banners switched off, or the notification server's
// "Inhibited" property. The filter's one switch, "Remind me when I drift", is kept in the user
// defaults; while do-not-disturb is on, the switch says whether the current task counts as
// declared work, and while it is off nothing is declared. A value the settings window gives it
// that the file does not take holds for the session, as the window's other settings do.
#ifndef Q_MOC_RUN
#include "model/ShellServices.h"
#include "shell/PacedLook.h"

#include "platform/UserDefaults.h"
#endif

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string_view>

class QDBusServiceWatcher;

namespace platform {
class GSettingsFlag;
}

namespace quenlot {

// Follows the desktop's do-not-disturb state from whichever source answers.
class DoNotDisturb final : public QObject {
    Q_OBJECT
public:
    // How long the server has to answer a read, and the least time between two reads: a server
    // that hangs, or a name that comes and goes, costs a read a second at most.
    static constexpr int readDeadlineMilliseconds = 5000;
    static constexpr platform::Duration readGap = 1.0;

    // Reads the notification server on `bus`, and GNOME's setting where it is installed.
    DoNotDisturb(QDBusConnection bus, platform::Scheduler& scheduler, QObject* parent = nullptr);
    ~DoNotDisturb() override;

    bool isActive() const { return inhibited_ || bannersOff_; }

    // The session bus came back: the notification server is read and followed on `bus`.
    void moveToBus(const QDBusConnection& bus);

signals:
    void activeChanged(bool active);

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void watchBus();
    void readInhibited();
    void setInhibited(bool value);
    void setBannersOff(bool value);
    void watchGnomeBanners();

    QDBusConnection bus_;
    QDBusServiceWatcher* serverWatcher_ = nullptr;
    // An answer from an earlier connection, or from an owner of the name since replaced, is
    // not heard.
    int readGeneration_ = 0;
    PacedLook reads_;
    bool inhibited_ = false;
    bool bannersOff_ = false;
    std::unique_ptr<platform::GSettingsFlag> gnome_;
};

class DriftFocusFilter final : public QObject, public FocusFilter {
    Q_OBJECT
    // The filter's one switch, as the settings' Do Not Disturb row shows and changes it.
    Q_PROPERTY(bool switchValue READ switchValue WRITE setSwitchValue NOTIFY switchValueChanged)
    // "Not saved: ..." with why, while the session holds a switch the file does not have; empty
    // once the file has it. The settings window tells it as it tells its other settings'.
    Q_PROPERTY(QString notSavedText READ notSavedText NOTIFY notSavedTextChanged)
public:
    static constexpr std::string_view defaultsKey = "remindsWhenDrifting";

    DriftFocusFilter(platform::UserDefaults& defaults, DoNotDisturb& doNotDisturb, QObject* parent = nullptr);

    // The model's start-up read: whether the task counts as declared now.
    platform::Task<std::optional<bool>> remindsWhenDrifting() override;

    // What the program goes by: the value held for the session, else the file's.
    bool switchValue() const;
    // The settings window's switch: written to the user defaults at every assignment, and gone
    // by for the session even where the file does not take it, until the file has it.
    void setSwitchValue(bool value);
    // The commands' switch (the command line, the bus): writes it to the user defaults and says
    // what the write came to, for a caller that tells the user. A switch that did not reach the
    // file stays as it was; one the file has ends what the session held.
    platform::DefaultsWrite switchTo(bool value);
    QString notSavedText() const { return notSavedText_; }
    // "Reminders when I drift" or "Reminders as usual".
    QString displayRepresentation() const;
    bool declares() const;

public slots:
    // Writes the switch the session holds again, if any: another setting reached the file.
    void saveHeld();

signals:
    // What the model's `focusModeDeclares` should now be.
    void declaresChanged(bool declares);
    void switchValueChanged();
    void notSavedTextChanged();

private:
    bool savedValue() const;
    // The session goes by `value` where there is one, and the window tells `text`.
    void hold(std::optional<bool> value, const QString& text);
    // Tells of the switch when it is no longer `before`, and of what the model should follow.
    void changed(bool before);
    void update();

    platform::UserDefaults& defaults_;
    DoNotDisturb& doNotDisturb_;
    bool lastDeclares_ = false;
    std::optional<bool> held_;
    QString notSavedText_;
};

} // namespace quenlot
