#pragma once

// Whether the desktop asks for less motion. The views then replace every spring of the notch by
// a short ease-out. The preference is read once when followed and again on every change: GNOME's
// enable-animations (GSettings, where its schema is installed) or KDE's animation speed
// (AnimationDurationFactor in kdeglobals, 0 meaning no animations), or either of them through the
// desktop's settings portal where neither can be read here. Without any it is off.
#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace platform {
class GSettingsFlag;
}

class QDBusVariant;
class QFileSystemWatcher;

namespace quenlot {

class MotionPreference : public QObject {
    Q_OBJECT
public:
    enum class Source { none, gnome, kde, portal };

    explicit MotionPreference(QObject* parent = nullptr);
    ~MotionPreference() override;

    bool reduceMotion() const { return reduceMotion_; }
    // Notifies only a change.
    void setReduceMotion(bool value);

    // Reads the desktop's preference now and follows it from then on: KDE's files on a KDE
    // desktop, else GNOME's setting where its schema is installed, else the settings portal on
    // `bus` (which answers later; motion stays on until it does, and when it never does).
    void followDesktop(const QDBusConnection& bus = QDBusConnection::sessionBus());
    // The settings portal on `bus` alone: GNOME's and KDE's keys as it hands them on.
    void followPortal(const QDBusConnection& bus);
    // The session bus came back on `bus`: a portal followed on the lost one is followed and read
    // there. The other sources do not use the bus.
    void moveToBus(const QDBusConnection& bus);
    // What it follows; none until followDesktop.
    Source source() const { return source_; }

signals:
    void reduceMotionChanged();

private slots:
    void onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void watchPortal();
    void readPortal(const QString& group, const QString& key, bool oneValue);
    void applyPortalValue(const QString& group, const QString& key, const QVariant& value);

    bool followGnome();
    void followKde();
    void readKde();

    bool reduceMotion_ = false;
    Source source_ = Source::none;
    std::unique_ptr<platform::GSettingsFlag> gnome_;
    QFileSystemWatcher* kdeWatcher_ = nullptr;
    std::optional<QDBusConnection> portal_;
    int portalGeneration_ = 0;  // an answer from an earlier connection is not applied
};

// KDE's rule over the texts of the kdeglobals files, the user's first: the first file whose
// [KDE] group sets AnimationDurationFactor decides, and a factor of 0 turns animations off.
// None when no file sets a number there.
std::optional<bool> kdeAnimationsOff(const QStringList& kdeglobalsTexts);

} // namespace quenlot
