#include "notch/MotionPreference.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStandardPaths>

#include "platform/BoundedFile.h"

// GLib names a field "signals", which Qt defines as a keyword.
#undef signals
#include "platform/linux/GSettingsFlag.h"
#define signals Q_SIGNALS

namespace quenlot {

namespace {

constexpr const char* gnomeSchema = "org.gnome.desktop.interface";
constexpr const char* gnomeKey = "enable-animations";
const QString kdeglobals = QStringLiteral("kdeglobals");
// A real kdeglobals is some kilobytes.
constexpr std::size_t largestKdeglobals = std::size_t(1) << 20;

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
// The keys the portal hands on: GNOME's own, and KDE's kdeglobals group by group.
const QString gnomeGroup = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeAnimations = QStringLiteral("enable-animations");
const QString kdeGroup = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kdeFactor = QStringLiteral("AnimationDurationFactor");

// The first version of the portal wraps the value in one variant more.
QVariant unwrapped(QVariant value) {
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    return value;
}

bool onKdeDesktop() {
    const auto desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return desktops.contains(QStringLiteral("KDE"), Qt::CaseInsensitive);
}

// The config folders, the user's first.
QStringList configFolders() { return QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation); }

} // namespace

std::optional<bool> kdeAnimationsOff(const QStringList& kdeglobalsTexts) {
    for (const QString& text : kdeglobalsTexts) {
        bool inKde = false;
        for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
            if (line.startsWith(QLatin1Char('['))) {
                inKde = line == u"[KDE]";
                continue;
            }
            if (!inKde) continue;
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals < 0) continue;
            QStringView key = line.left(equals).trimmed();
            // "Key[$i]" marks an entry the user may not change; it is the same key.
            if (key.endsWith(u"[$i]")) key.chop(4);
            if (key != u"AnimationDurationFactor") continue;
            bool ok = false;
            const double factor = line.mid(equals + 1).trimmed().toDouble(&ok);
            if (ok) return factor == 0;
        }
    }
    return std::nullopt;
}

MotionPreference::MotionPreference(QObject* parent) : QObject(parent) {}

MotionPreference::~MotionPreference() = default;

void MotionPreference::setReduceMotion(bool value) {
    if (reduceMotion_ == value) return;
    reduceMotion_ = value;
    emit reduceMotionChanged();
}

void MotionPreference::followDesktop(const QDBusConnection& bus) {
    if (source_ != Source::none) return;
    if (onKdeDesktop()) {
        followKde();
    } else if (!followGnome()) {
        followPortal(bus);
    }
}

void MotionPreference::followPortal(const QDBusConnection& bus) {
    if (source_ != Source::none || !bus.isConnected()) return;
    source_ = Source::portal;
    portal_ = bus;
    watchPortal();
}

void MotionPreference::moveToBus(const QDBusConnection& bus) {
    if (source_ != Source::portal) return;
    portal_->disconnect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
                        SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    portal_ = bus;
    ++portalGeneration_;
    if (portal_->isConnected()) watchPortal();
}

void MotionPreference::watchPortal() {
    // Qt D-Bus finds the slot's argument types by name: the variant's must be known first.
    qRegisterMetaType<QDBusVariant>();
    portal_->connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
                     SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    readPortal(gnomeGroup, gnomeAnimations, true);
    readPortal(kdeGroup, kdeFactor, true);
}

// ReadOne first; a portal of the first version knows only Read.
void MotionPreference::readPortal(const QString& group, const QString& key, bool oneValue) {
    auto call = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings,
                                               oneValue ? QStringLiteral("ReadOne") : QStringLiteral("Read"));
    call << group << key;
    auto* watcher = new QDBusPendingCallWatcher(portal_->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, group, key, oneValue, generation = portalGeneration_](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (generation != portalGeneration_) return;
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                if (!reply.isError()) {
                    applyPortalValue(group, key, reply.value().variant());
                } else if (oneValue && reply.error().type() == QDBusError::UnknownMethod) {
                    readPortal(group, key, false);
                }
                // Any other error: the portal does not have the key; motion stays as it is.
            });
}

void MotionPreference::onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    applyPortalValue(group, key, value.variant());
}

void MotionPreference::applyPortalValue(const QString& group, const QString& key, const QVariant& value) {
    const QVariant v = unwrapped(value);
    if (group == gnomeGroup && key == gnomeAnimations && v.metaType() == QMetaType::fromType<bool>()) {
        setReduceMotion(!v.toBool());
    } else if (group == kdeGroup && key == kdeFactor) {
        // kdeglobals holds text; the portal may hand it on as text or as a number.
        bool ok = false;
        const double factor = v.toString().trimmed().toDouble(&ok);
        if (ok) setReduceMotion(factor == 0);
    }
}

bool MotionPreference::followGnome() {
    gnome_ = platform::GSettingsFlag::follow(gnomeSchema, gnomeKey, [this](bool animations) { setReduceMotion(!animations); });
    if (!gnome_) return false;
    source_ = Source::gnome;
    setReduceMotion(!gnome_->value());
    return true;
}

void MotionPreference::followKde() {
    source_ = Source::kde;
    kdeWatcher_ = new QFileSystemWatcher(this);
    // KDE saves by writing a new file over the old one, which ends a watch on the file: the
    // folder's change brings the watch back.
    const QStringList folders = configFolders();
    if (!folders.isEmpty() && QFileInfo(folders.first()).isDir()) kdeWatcher_->addPath(folders.first());
    connect(kdeWatcher_, &QFileSystemWatcher::directoryChanged, this, &MotionPreference::readKde);
    connect(kdeWatcher_, &QFileSystemWatcher::fileChanged, this, &MotionPreference::readKde);
    readKde();
}

void MotionPreference::readKde() {
    QStringList texts;
    for (const QString& folder : configFolders()) {
        // KDE's file, which a dotfile manager may link anywhere: only a regular file of a bounded
        // size is read, without blocking on a named pipe.
        const auto read = platform::readBoundedFile(QDir(folder).filePath(kdeglobals).toStdString(), largestKdeglobals);
        if (!read) continue;
        texts.append(QString::fromUtf8(read.bytes.data(), qsizetype(read.bytes.size())));
    }
    const QStringList folders = configFolders();
    if (!folders.isEmpty()) {
        const QString user = QDir(folders.first()).filePath(kdeglobals);
        if (QFileInfo::exists(user) && !kdeWatcher_->files().contains(user)) kdeWatcher_->addPath(user);
    }
    setReduceMotion(kdeAnimationsOff(texts).value_or(false));
}

} // namespace quenlot

#include "moc_MotionPreference.cpp"
