#include "shell/FocusFilter.h"

#include "storage/AppSettings.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

// GLib names a field "signals", which Qt defines as a keyword.
#undef signals
#include "platform/linux/GSettingsFlag.h"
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

DoNotDisturb::DoNotDisturb(QDBusConnection bus, platform::Scheduler& scheduler, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), reads_(scheduler, readGap, [this] { readInhibited(); }) {
    watchBus();
    watchGnomeBanners();
}

void DoNotDisturb::moveToBus(const QDBusConnection& bus) {
    bus_.disconnect(notifications, notificationsPath, properties, QStringLiteral("PropertiesChanged"), this,
                    SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    delete serverWatcher_;
    serverWatcher_ = nullptr;
    bus_ = bus;
    ++readGeneration_;
    reads_.cancel();
    watchBus();
    // No server answers on the new bus yet: nothing inhibits until one does.
    if (!bus_.isConnected()) setInhibited(false);
}

void DoNotDisturb::watchBus() {
    if (!bus_.isConnected()) return;
    bus_.connect(notifications, notificationsPath, properties, QStringLiteral("PropertiesChanged"), this,
                 SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    // A server that starts or ends later changes the answer.
    serverWatcher_ = new QDBusServiceWatcher(notifications, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(serverWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                // What the owner before answers no longer counts, nor is it waited for.
                ++readGeneration_;
                reads_.cancel();
                if (owner.isEmpty()) {
                    setInhibited(false);
                } else {
                    reads_.request();
                }
            });
    reads_.request();
}

DoNotDisturb::~DoNotDisturb() { reads_.cancel(); }

void DoNotDisturb::readInhibited() {
    auto call = QDBusMessage::createMethodCall(notifications, notificationsPath, properties, QStringLiteral("Get"));
    call << notifications << inhibited;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, readDeadlineMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation = readGeneration_](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                // An answer from a connection since left behind tells nothing of the new bus.
                if (generation != readGeneration_) return;
                reads_.finished();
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
        reads_.request();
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
    gnome_ = platform::GSettingsFlag::follow(gnomeSchema, gnomeKey, [this](bool banners) { setBannersOff(!banners); });
    if (gnome_) bannersOff_ = !gnome_->value();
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

bool DriftFocusFilter::switchValue() const { return held_.value_or(savedValue()); }

bool DriftFocusFilter::savedValue() const { return defaults_.boolValue(defaultsKey); }

void DriftFocusFilter::setSwitchValue(bool value) {
    const bool before = switchValue();
    // Written on every assignment, as the window's other settings are: once the file takes
    // writes again, the next click saves the switch.
    const auto written = defaults_.set(defaultsKey, value);
    // A switch put back as the file holds it loses nothing.
    if (written.saved() || value == savedValue()) {
        hold(std::nullopt, {});
    } else {
        hold(value, settingNotSavedText(*written.failure));
    }
    changed(before);
}

platform::DefaultsWrite DriftFocusFilter::switchTo(bool value) {
    const bool before = switchValue();
    // Compared with the file, whatever the session holds. A switch that did not reach the file
    // was undone there: asked again, it is written again.
    platform::DefaultsWrite written;
    if (value != savedValue() || !defaults_.value(defaultsKey)) written = defaults_.set(defaultsKey, value);
    if (written.saved()) hold(std::nullopt, {});
    changed(before);
    return written;
}

void DriftFocusFilter::saveHeld() {
    if (held_) setSwitchValue(*held_);
}

void DriftFocusFilter::changed(bool before) {
    if (switchValue() != before) emit switchValueChanged();
    update();
}

void DriftFocusFilter::hold(std::optional<bool> value, const QString& text) {
    held_ = value;
    if (text == notSavedText_) return;
    notSavedText_ = text;
    emit notSavedTextChanged();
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

#include "moc_FocusFilter.cpp"
