#include "shell/FocusFilter.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

// GLib names a field "signals", which Qt defines as a keyword.
#undef signals
#include <gio/gio.h>
#define signals Q_SIGNALS

namespace quenlot {

namespace {

const QString notifications = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString inhibited = QStringLiteral("Inhibited");

constexpr const char* gnomeSchema = "org.gnome.desktop.notifications";
constexpr const char* gnomeKey = "show-banners";

} // namespace

// GNOME's setting, read through GSettings only where its schema is installed (GSettings aborts
// the process on a missing schema).
struct DoNotDisturb::Gnome {
    GSettings* settings = nullptr;
    gulong handler = 0;
    ~Gnome() {
        if (settings) {
            g_signal_handler_disconnect(settings, handler);
            g_object_unref(settings);
        }
    }
};

DoNotDisturb::DoNotDisturb(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    if (bus_.isConnected()) {
        bus_.connect(notifications, notificationsPath, properties, QStringLiteral("PropertiesChanged"), this,
                     SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        // A server that starts or ends later changes the answer.
        auto* watcher = new QDBusServiceWatcher(notifications, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& owner) {
                    if (owner.isEmpty()) {
                        setInhibited(false);
                    } else {
                        readInhibited();
                    }
                });
        readInhibited();
    }
    watchGnomeBanners();
}

DoNotDisturb::~DoNotDisturb() = default;

void DoNotDisturb::readInhibited() {
    auto call = QDBusMessage::createMethodCall(notifications, notificationsPath, properties, QStringLiteral("Get"));
    call << notifications << inhibited;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        // A server without the property (or none at all) inhibits nothing.
        setInhibited(!reply.isError() && reply.value().variant().toBool());
    });
}

void DoNotDisturb::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                       const QStringList& invalidated) {
    if (interface != notifications) return;
    if (changed.contains(inhibited)) {
        setInhibited(changed.value(inhibited).toBool());
    } else if (invalidated.contains(inhibited)) {
        readInhibited();
    }
}

void DoNotDisturb::setInhibited(bool value) {
    const bool before = isActive();
    inhibited_ = value;
    if (isActive() != before) emit activeChanged(isActive());
}

void DoNotDisturb::setBannersOff(bool value) {
    const bool before = isActive();
    bannersOff_ = value;
    if (isActive() != before) emit activeChanged(isActive());
}

void DoNotDisturb::watchGnomeBanners() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, gnomeSchema, TRUE);
    if (!schema) return;
    const bool hasKey = g_settings_schema_has_key(schema, gnomeKey);
    g_settings_schema_unref(schema);
    if (!hasKey) return;
    gnome_ = std::make_unique<Gnome>();
    gnome_->settings = g_settings_new(gnomeSchema);
    gnome_->handler = g_signal_connect(gnome_->settings, "changed::show-banners",
                                       G_CALLBACK(+[](GSettings* settings, gchar*, gpointer self) {
                                           static_cast<DoNotDisturb*>(self)->setBannersOff(
                                               !g_settings_get_boolean(settings, gnomeKey));
                                       }),
                                       this);
    bannersOff_ = !g_settings_get_boolean(gnome_->settings, gnomeKey);
}

DriftFocusFilter::DriftFocusFilter(platform::UserDefaults& defaults, DoNotDisturb& doNotDisturb, QObject* parent)
    : QObject(parent), defaults_(defaults), doNotDisturb_(doNotDisturb) {
    lastDeclares_ = declares();
    connect(&doNotDisturb_, &DoNotDisturb::activeChanged, this, &DriftFocusFilter::update);
}

platform::Task<std::optional<bool>> DriftFocusFilter::remindsWhenDrifting() {
    const std::optional<bool> value = declares();
    co_return value;
}

bool DriftFocusFilter::switchValue() const { return defaults_.boolValue(defaultsKey); }

void DriftFocusFilter::setSwitchValue(bool value) {
    if (value == switchValue() && defaults_.value(defaultsKey)) return;
    defaults_.set(defaultsKey, value);
    update();
}

QString DriftFocusFilter::displayRepresentation() const {
    return switchValue() ? QCoreApplication::translate("FocusFilter", "Reminders when I drift")
                         : QCoreApplication::translate("FocusFilter", "Reminders as usual");
}

bool DriftFocusFilter::declares() const { return doNotDisturb_.isActive() && switchValue(); }

void DriftFocusFilter::update() {
    const bool now = declares();
    if (now == lastDeclares_) return;
    lastDeclares_ = now;
    emit declaresChanged(now);
}

} // namespace quenlot
