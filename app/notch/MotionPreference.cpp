#include "notch/MotionPreference.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStandardPaths>

// GLib names a field "signals", which Qt defines as a keyword.
#undef signals
#include <gio/gio.h>
#define signals Q_SIGNALS

namespace quenlot {

namespace {

constexpr const char* gnomeSchema = "org.gnome.desktop.interface";
constexpr const char* gnomeKey = "enable-animations";
const QString kdeglobals = QStringLiteral("kdeglobals");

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

// GNOME's setting, read through GSettings only where its schema is installed (GSettings aborts
// the process on a missing schema). Changes arrive through GLib's main context, which Qt's event
// loop runs.
struct MotionPreference::Gnome {
    GSettings* settings = nullptr;
    gulong handler = 0;
    ~Gnome() {
        if (settings) {
            g_signal_handler_disconnect(settings, handler);
            g_object_unref(settings);
        }
    }
};

MotionPreference::MotionPreference(QObject* parent) : QObject(parent) {}

MotionPreference::~MotionPreference() = default;

void MotionPreference::setReduceMotion(bool value) {
    if (reduceMotion_ == value) return;
    reduceMotion_ = value;
    emit reduceMotionChanged();
}

void MotionPreference::followDesktop() {
    if (source_ != Source::none) return;
    if (onKdeDesktop()) {
        followKde();
    } else if (!followGnome()) {
        followKde();
    }
}

bool MotionPreference::followGnome() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return false;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, gnomeSchema, TRUE);
    if (!schema) return false;
    const bool hasKey = g_settings_schema_has_key(schema, gnomeKey);
    g_settings_schema_unref(schema);
    if (!hasKey) return false;
    source_ = Source::gnome;
    gnome_ = std::make_unique<Gnome>();
    gnome_->settings = g_settings_new(gnomeSchema);
    gnome_->handler = g_signal_connect(gnome_->settings, "changed::enable-animations",
                                       G_CALLBACK(+[](GSettings* settings, gchar*, gpointer self) {
                                           static_cast<MotionPreference*>(self)->setReduceMotion(
                                               !g_settings_get_boolean(settings, gnomeKey));
                                       }),
                                       this);
    setReduceMotion(!g_settings_get_boolean(gnome_->settings, gnomeKey));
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
        QFile file(QDir(folder).filePath(kdeglobals));
        if (!file.open(QIODevice::ReadOnly)) continue;
        texts.append(QString::fromUtf8(file.readAll()));
    }
    const QStringList folders = configFolders();
    if (!folders.isEmpty()) {
        const QString user = QDir(folders.first()).filePath(kdeglobals);
        if (QFileInfo::exists(user) && !kdeWatcher_->files().contains(user)) kdeWatcher_->addPath(user);
    }
    setReduceMotion(kdeAnimationsOff(texts).value_or(false));
}

} // namespace quenlot
