#include "shell/StatusNotifierItem.h"

#include "shell/DBusCall.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QtEndian>

namespace quenlot {

namespace {

const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");

void registerItemTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<StatusNotifierIcon>();
        qDBusRegisterMetaType<QList<StatusNotifierIcon>>();
        qDBusRegisterMetaType<StatusNotifierToolTip>();
        return true;
    }();
    (void)registered;
}

} // namespace

StatusNotifierIcon StatusNotifierIcon::fromImage(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    StatusNotifierIcon icon{argb.width(), argb.height(), {}};
    icon.pixels.resize(static_cast<qsizetype>(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<uchar*>(icon.pixels.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            qToBigEndian<quint32>(line[x], out);
            out += 4;
        }
    }
    return icon;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierIcon& icon) {
    argument.beginStructure();
    argument << icon.width << icon.height << icon.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierIcon& icon) {
    argument.beginStructure();
    argument >> icon.width >> icon.height >> icon.pixels;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip) {
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.icons << toolTip.title << toolTip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip) {
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.icons >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return argument;
}

class StatusNotifierItem::Adaptor final : public QDBusVirtualObject {
public:
    explicit Adaptor(StatusNotifierItem& item) : item_(item) {}

    QString introspect(const QString&) const override {
        return QStringLiteral(R"xml(<interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconThemePath" type="s" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <property name="XAyatanaLabel" type="s" access="read"/>
  <property name="XAyatanaLabelGuide" type="s" access="read"/>
  <property name="XAyatanaOrderingIndex" type="u" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewAttentionIcon"/>
  <signal name="NewOverlayIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
  <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
</interface>
)xml");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        const DBusCall call(message, connection);
        const QString& member = call.member();
        const QVariantList& args = call.arguments();
        if (call.isToProperties()) return call.answerProperties(itemInterface, [this] { return properties(); });
        // Introspection, and the error for an interface it does not have, come from Qt.
        if (!message.interface().isEmpty() && message.interface() != itemInterface) return false;
        if (member == QLatin1String("ContextMenu") || member == QLatin1String("Activate")) {
            return call.expect(QLatin1StringView("ii"), [&] {
                const QPoint at(args[0].toInt(), args[1].toInt());
                // After the answer: the menu runs a loop of its own while it shows.
                QMetaObject::invokeMethod(
                    &item_, [item = &item_, at] { emit item->menuRequested(at); }, Qt::QueuedConnection);
                return call.reply();
            });
        }
        if (member == QLatin1String("SecondaryActivate")) {
            return call.expect(QLatin1StringView("ii"), [&] { return call.reply(); });
        }
        if (member == QLatin1String("Scroll")) {
            return call.expect(QLatin1StringView("is"), [&] { return call.reply(); });
        }
        return call.refuse(DBusCall::unknownMethod, member);
    }

private:
    QVariantMap properties() const {
        const StatusNotifierToolTip toolTip{QString(), {}, item_.toolTip_, QString()};
        return {
            {QStringLiteral("Category"), QStringLiteral("ApplicationStatus")},
            {QStringLiteral("Id"), item_.id_},
            {QStringLiteral("Title"), item_.title_},
            {QStringLiteral("Status"), QStringLiteral("Active")},
            {QStringLiteral("WindowId"), 0},
            {QStringLiteral("IconThemePath"), QString()},
            {QStringLiteral("IconName"), QString()},
            {QStringLiteral("IconPixmap"), QVariant::fromValue(item_.icons_)},
            {QStringLiteral("OverlayIconName"), QString()},
            {QStringLiteral("OverlayIconPixmap"), QVariant::fromValue(QList<StatusNotifierIcon>())},
            {QStringLiteral("AttentionIconName"), QString()},
            {QStringLiteral("AttentionIconPixmap"), QVariant::fromValue(QList<StatusNotifierIcon>())},
            {QStringLiteral("AttentionMovieName"), QString()},
            {QStringLiteral("ToolTip"), QVariant::fromValue(toolTip)},
            {QStringLiteral("ItemIsMenu"), true},
            {QStringLiteral("Menu"), QVariant::fromValue(QDBusObjectPath(item_.menuPath_))},
            {QStringLiteral("XAyatanaLabel"), item_.label_},
            {QStringLiteral("XAyatanaLabelGuide"), item_.labelGuide_},
            {QStringLiteral("XAyatanaOrderingIndex"), QVariant::fromValue(0u)},
        };
    }

    StatusNotifierItem& item_;
};

StatusNotifierItem::StatusNotifierItem(platform::Scheduler& scheduler, QString id, QString title, QString menuPath,
                                       QObject* parent)
    : QObject(parent), id_(std::move(id)), title_(std::move(title)), menuPath_(std::move(menuPath)),
      registration_(scheduler, registrationGap, [this] { registerWithWatcher(); }) {
    registerItemTypes();
}

StatusNotifierItem::~StatusNotifierItem() {
    registration_.cancel();
    if (adaptor_ && bus_.isConnected()) {
        bus_.unregisterObject(QString::fromLatin1(path));
        bus_.unregisterService(serviceName_);
    }
}

bool StatusNotifierItem::exportOn(const QDBusConnection& bus) {
    if (adaptor_ || !bus.isConnected()) return false;
    QDBusConnection connection = bus;
    auto adaptor = std::make_unique<Adaptor>(*this);
    if (!connection.registerVirtualObject(QString::fromLatin1(path), adaptor.get(), QDBusConnection::SingleNode)) {
        return false;
    }
    // The name hosts expect of an item: the process and the item's number in it.
    const QString name = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
    if (!connection.registerService(name)) {
        connection.unregisterObject(QString::fromLatin1(path));
        return false;
    }
    adaptor_ = std::move(adaptor);
    bus_ = connection;
    serviceName_ = name;
    watcher_ = std::make_unique<QDBusServiceWatcher>(QString::fromLatin1(watcherService), bus_,
                                                     QDBusServiceWatcher::WatchForOwnerChange);
    connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                registered_ = false;
                // What the watcher before answers no longer counts, nor is it waited for.
                ++attempt_;
                registration_.cancel();
                if (!newOwner.isEmpty()) registration_.request();
            });
    bus_.connect(QString::fromLatin1(watcherService), QStringLiteral("/StatusNotifierWatcher"),
                 QString::fromLatin1(watcherService), QStringLiteral("StatusNotifierHostRegistered"), this,
                 SLOT(hostRegistered()));
    registration_.request();
    return true;
}

void StatusNotifierItem::hostRegistered() {
    if (!registered_) registration_.request();
}

void StatusNotifierItem::registerWithWatcher() {
    auto call = QDBusMessage::createMethodCall(QString::fromLatin1(watcherService), QStringLiteral("/StatusNotifierWatcher"),
                                               QString::fromLatin1(watcherService),
                                               QStringLiteral("RegisterStatusNotifierItem"))
                << serviceName_;
    const int attempt = ++attempt_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, registrationDeadlineMilliseconds), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, attempt](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (attempt != attempt_) return;
        registration_.finished();
        if (done->isError()) return;
        registered_ = true;
        emit registered();
    });
}

void StatusNotifierItem::emitSignal(const char* name, const QVariantList& arguments) {
    if (!adaptor_) return;
    auto signal = QDBusMessage::createSignal(QString::fromLatin1(path), itemInterface, QString::fromLatin1(name));
    signal.setArguments(arguments);
    bus_.send(signal);
}

void StatusNotifierItem::setIcon(const QList<QImage>& sizes) {
    QList<StatusNotifierIcon> icons;
    for (const auto& image : sizes) icons << StatusNotifierIcon::fromImage(image);
    if (icons.size() == icons_.size() &&
        std::equal(icons.begin(), icons.end(), icons_.begin(), [](const auto& a, const auto& b) {
            return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
        })) {
        return;
    }
    icons_ = std::move(icons);
    emitSignal("NewIcon");
}

void StatusNotifierItem::setToolTip(const QString& title) {
    if (title == toolTip_) return;
    toolTip_ = title;
    emitSignal("NewToolTip");
}

void StatusNotifierItem::setLabel(const QString& label, const QString& guide) {
    if (label == label_ && guide == labelGuide_) return;
    label_ = label;
    labelGuide_ = guide;
    emitSignal("XAyatanaNewLabel", {label_, labelGuide_});
}

} // namespace quenlot

#include "moc_StatusNotifierItem.cpp"
