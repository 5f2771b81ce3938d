#include "TrayHost.h"

#include "Program.h"

#include "platform/testing/Wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quenlot::journey {

namespace {

using platform::testing::waitUntil;

const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString hostName = QStringLiteral("org.kde.StatusNotifierHost-quenlot-journey");

// The menu items of a DBusMenu layout, depth first: label to item id.
void collectItems(const QJsonValue& node, std::map<QString, int>& items) {
    if (!node.isArray()) {
        if (node.isObject()) collectItems(node.toObject().value(QStringLiteral("data")), items);
        return;
    }
    const auto array = node.toArray();
    // An item is (id, properties, children).
    if (array.size() == 3 && array[0].isDouble() && array[1].isObject() && array[2].isArray()) {
        const auto label = array[1].toObject().value(QStringLiteral("label")).toObject().value(QStringLiteral("data"));
        if (label.isString()) items[label.toString()] = array[0].toInt();
        for (const auto& child : array[2].toArray()) collectItems(child, items);
        return;
    }
    for (const auto& element : array) collectItems(element, items);
}

} // namespace

LabelListener::LabelListener(QDBusConnection bus) : bus_(std::move(bus)) {
    bus_.connect(QString(), QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
                 QStringLiteral("XAyatanaNewLabel"), this, SLOT(announced(QString, QString)));
}

LabelListener::~LabelListener() {
    bus_.disconnect(QString(), QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
                    QStringLiteral("XAyatanaNewLabel"), this, SLOT(announced(QString, QString)));
}

void LabelListener::announced(const QString& label, const QString&) { heard_ << label; }

std::optional<QJsonValue> busctlCall(const QStringList& arguments, const QString& address) {
    QProcess call;
    const QString bus = address.isEmpty() ? QStringLiteral("--user") : QStringLiteral("--address=") + address;
    call.start(QStringLiteral("busctl"), QStringList{bus, QStringLiteral("--json=short")} + arguments);
    // Keep the event loop turning: the program may call back into this test's connection.
    const bool ended = waitUntil([&] { return call.state() == QProcess::NotRunning || call.waitForFinished(10); });
    if (!ended || call.exitStatus() != QProcess::NormalExit || call.exitCode() != 0) return std::nullopt;
    return QJsonDocument::fromJson(call.readAllStandardOutput()).object().value(QStringLiteral("data"));
}

namespace {

QDBusConnection connectionTo(const QString& address, const QString& name) {
    return address.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection::connectToBus(address, name);
}

QString newConnectionName() {
    static int made = 0;
    return QStringLiteral("journey-tray-host-%1").arg(++made);
}

} // namespace

TrayHost::TrayHost(const QString& busAddress)
    : address_(busAddress), connectionName_(newConnectionName()),
      bus_(connectionTo(address_, connectionName_)), labels_(bus_) {
    if (!address_.isEmpty()) {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        watcher_.setProcessEnvironment(environment);
    }
    watcher_.start(QStringLiteral("status-notifier-watcher"), {});
    if (!watcher_.waitForStarted(20000)) return;
    if (!bus_.isConnected() || !bus_.registerService(hostName)) return;
    if (!waitUntil([&] { return bus_.interface()->isServiceRegistered(watcherName).value(); })) return;
    // The watcher takes its name a moment before its object answers: ask until it does.
    ready_ = waitUntil([&] {
        const auto reply = bus_.call(QDBusMessage::createMethodCall(watcherName, QStringLiteral("/StatusNotifierWatcher"),
                                                                    watcherName, QStringLiteral("RegisterStatusNotifierHost"))
                                     << hostName);
        return reply.type() == QDBusMessage::ReplyMessage;
    });
}

TrayHost::~TrayHost() {
    if (bus_.isConnected()) bus_.unregisterService(hostName);
    if (watcher_.state() != QProcess::NotRunning) {
        watcher_.terminate();
        if (!watcher_.waitForFinished(10000)) {
            watcher_.kill();
            watcher_.waitForFinished(10000);
        }
    }
    if (!address_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
}

QString TrayHost::waitForItem(int timeoutMs) {
    waitUntil(
        [&] {
            const auto items = busctlCall({QStringLiteral("get-property"), watcherName,
                                           QStringLiteral("/StatusNotifierWatcher"), watcherName,
                                           QStringLiteral("RegisteredStatusNotifierItems")},
                                         address_);
            if (!items || !items->isArray() || items->toArray().isEmpty()) return false;
            item_ = items->toArray().first().toString();
            return true;
        },
        timeoutMs);
    // The item is named by its bus name, or by its bus name and object path.
    service_ = item_.section(QLatin1Char('/'), 0, 0);
    const auto slash = item_.indexOf(QLatin1Char('/'));
    if (slash > 0) path_ = item_.mid(slash);
    return service_;
}

QJsonValue TrayHost::itemProperty(const QString& name) const {
    const auto value = busctlCall({QStringLiteral("get-property"), service_, path_,
                                   QStringLiteral("org.kde.StatusNotifierItem"), name},
                                  address_);
    return value.value_or(QJsonValue());
}

std::optional<QJsonValue> TrayHost::menuCall(const QStringList& arguments) const {
    return busctlCall(QStringList{QStringLiteral("call"), service_, QStringLiteral("/MenuBar"),
                                  QStringLiteral("com.canonical.dbusmenu")} +
                          arguments,
                      address_);
}

std::map<QString, int> TrayHost::menu() const {
    std::map<QString, int> items;
    collectItems(menuCall({QStringLiteral("GetLayout"), QStringLiteral("iias"), QStringLiteral("--"), QStringLiteral("0"),
                           QStringLiteral("-1"), QStringLiteral("0")})
                     .value_or(QJsonValue()),
                 items);
    return items;
}

bool TrayHost::aboutToShow() const {
    return menuCall({QStringLiteral("AboutToShow"), QStringLiteral("i"), QStringLiteral("0")}).has_value();
}

bool TrayHost::click(int id) const {
    return menuCall({QStringLiteral("Event"), QStringLiteral("isvu"), QString::number(id), QStringLiteral("clicked"),
                     QStringLiteral("s"), QString(), QStringLiteral("0")})
        .has_value();
}

bool TrayHost::choose(const QString& label, const QString& then) const {
    std::map<QString, int> items;
    return waitUntil([&] { return (items = menu()).contains(label); }) && aboutToShow() && click(items.at(label)) &&
           waitUntil([&] { return menu().contains(then); });
}

std::map<QString, int> startBesideTray(Program& program, TrayHost& tray, const QString& label) {
    std::map<QString, int> items;
    if (!tray.isReady() || !program.start() || tray.waitForItem().isEmpty()) return {};
    return waitUntil([&] { return (items = tray.menu()).contains(label); }) ? items : std::map<QString, int>();
}

} // namespace quenlot::journey

#include "moc_TrayHost.cpp"
