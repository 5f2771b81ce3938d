#include "shell/DBusMenuExporter.h"

#include "shell/DBusCall.h"

#include <QAction>
#include <QActionGroup>
#include <QBuffer>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPixmap>
#include <QSet>

#include <algorithm>

namespace quenlot {

namespace {

const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

void registerMenuTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<QList<DBusMenuItemProperties>>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<QList<DBusMenuItemKeys>>();
        qDBusRegisterMetaType<QList<int>>();
        qDBusRegisterMetaType<QList<QStringList>>();
        return true;
    }();
    (void)registered;
}

// A key sequence as the protocol gives it: each key of it as its modifiers' names and the key's.
QList<QStringList> shortcutOf(const QKeySequence& sequence) {
    QList<QStringList> keys;
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination combination = sequence[static_cast<uint>(i)];
        QStringList parts;
        const auto modifiers = combination.keyboardModifiers();
        if (modifiers & Qt::ControlModifier) parts << QStringLiteral("Control");
        if (modifiers & Qt::AltModifier) parts << QStringLiteral("Alt");
        if (modifiers & Qt::ShiftModifier) parts << QStringLiteral("Shift");
        if (modifiers & Qt::MetaModifier) parts << QStringLiteral("Super");
        parts << QKeySequence(combination.key()).toString(QKeySequence::PortableText);
        keys << parts;
    }
    return keys;
}

QVariantMap only(const QVariantMap& properties, const QStringList& names) {
    if (names.isEmpty()) return properties;
    QVariantMap kept;
    for (const auto& name : names) {
        const auto found = properties.find(name);
        if (found != properties.end()) kept.insert(name, *found);
    }
    return kept;
}

// What each property is when an item leaves it out.
const QVariantMap& propertyDefaults() {
    static const QVariantMap defaults{
        {QStringLiteral("type"), QStringLiteral("standard")},
        {QStringLiteral("label"), QString()},
        {QStringLiteral("enabled"), true},
        {QStringLiteral("visible"), true},
        {QStringLiteral("icon-name"), QString()},
        {QStringLiteral("icon-data"), QByteArray()},
        {QStringLiteral("shortcut"), QVariant::fromValue(QList<QStringList>())},
        {QStringLiteral("toggle-type"), QString()},
        {QStringLiteral("toggle-state"), -1},
        {QStringLiteral("children-display"), QString()},
        {QStringLiteral("disposition"), QStringLiteral("normal")},
        {QStringLiteral("accessible-desc"), QString()},
    };
    return defaults;
}

// A list a caller gave, each entry once in its first place; none when it is longer than a call
// may give.
template <class T>
std::optional<QList<T>> distinct(const QList<T>& list) {
    if (list.size() > DBusMenuExporter::listLimit) return std::nullopt;
    // Looked up by hash: a search through the kept ones would compare long texts that differ
    // only at their end a million times.
    QSet<T> seen;
    QList<T> kept;
    for (const auto& entry : list) {
        if (!seen.contains(entry)) {
            seen.insert(entry);
            kept << entry;
        }
    }
    return kept;
}

// Whether each text a caller gave in a list is within what a call's strings may be.
bool boundedTexts(const QStringList& texts) {
    return std::all_of(texts.begin(), texts.end(), [](const QString& text) { return text.size() <= DBusCall::textLimit; });
}

// The ids of an "ai" argument, each once, read no further than a call may give; none when
// there are more.
std::optional<QList<int>> distinctIds(const QVariant& argument) {
    const auto list = argument.value<QDBusArgument>();
    // The call's signature was checked; the argument is checked again where it is read.
    if (list.currentSignature() != QLatin1String("ai")) return std::nullopt;
    QList<int> ids;
    list.beginArray();
    while (!list.atEnd() && ids.size() <= DBusMenuExporter::listLimit) {
        int id = 0;
        list >> id;
        ids << id;
    }
    list.endArray();
    return distinct(ids);
}

} // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const auto& child : item.children) argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

// The reading operators may meet a value of another process's making, and libdbus asked to read
// a value as a type it is not reads out of bounds: a value of another shape is left unread, and
// the item stays empty.
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item) {
    item = {};
    if (argument.currentSignature() != QLatin1String("(ia{sv}av)")) return argument;
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        item.children << qdbus_cast<DBusMenuLayoutItem>(child.variant());
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item) {
    item = {};
    if (argument.currentSignature() != QLatin1String("(ia{sv})")) return argument;
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item) {
    argument.beginStructure();
    argument << item.id << item.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item) {
    item = {};
    if (argument.currentSignature() != QLatin1String("(ias)")) return argument;
    argument.beginStructure();
    argument >> item.id >> item.names;
    argument.endStructure();
    return argument;
}

QString dbusMenuLabel(const QString& text) {
    QString label;
    label.reserve(text.size() + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('_')) {
            label += QStringLiteral("__");
        } else if (c == QLatin1Char('&')) {
            if (i + 1 >= text.size()) break;  // a mark with nothing to mark
            if (text[i + 1] == QLatin1Char('&')) {
                label += QLatin1Char('&');
                ++i;
            } else {
                label += QLatin1Char('_');
            }
        } else {
            label += c;
        }
    }
    return label;
}

// The object on the bus: the methods, properties and signals of the protocol over the exporter.
class DBusMenuExporter::Adaptor final : public QDBusVirtualObject {
public:
    explicit Adaptor(DBusMenuExporter& exporter) : exporter_(exporter) {}

    QString introspect(const QString&) const override {
        return QStringLiteral(R"xml(<interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout">
    <arg type="i" name="parentId" direction="in"/>
    <arg type="i" name="recursionDepth" direction="in"/>
    <arg type="as" name="propertyNames" direction="in"/>
    <arg type="u" name="revision" direction="out"/>
    <arg type="(ia{sv}av)" name="layout" direction="out"/>
  </method>
  <method name="GetGroupProperties">
    <arg type="ai" name="ids" direction="in"/>
    <arg type="as" name="propertyNames" direction="in"/>
    <arg type="a(ia{sv})" name="properties" direction="out"/>
  </method>
  <method name="GetProperty">
    <arg type="i" name="id" direction="in"/>
    <arg type="s" name="name" direction="in"/>
    <arg type="v" name="value" direction="out"/>
  </method>
  <method name="Event">
    <arg type="i" name="id" direction="in"/>
    <arg type="s" name="eventId" direction="in"/>
    <arg type="v" name="data" direction="in"/>
    <arg type="u" name="timestamp" direction="in"/>
  </method>
  <method name="EventGroup">
    <arg type="a(isvu)" name="events" direction="in"/>
    <arg type="ai" name="idErrors" direction="out"/>
  </method>
  <method name="AboutToShow">
    <arg type="i" name="id" direction="in"/>
    <arg type="b" name="needUpdate" direction="out"/>
  </method>
  <method name="AboutToShowGroup">
    <arg type="ai" name="ids" direction="in"/>
    <arg type="ai" name="updatesNeeded" direction="out"/>
    <arg type="ai" name="idErrors" direction="out"/>
  </method>
  <signal name="ItemsPropertiesUpdated">
    <arg type="a(ia{sv})" name="updatedProps" direction="out"/>
    <arg type="a(ias)" name="removedProps" direction="out"/>
  </signal>
  <signal name="LayoutUpdated">
    <arg type="u" name="revision" direction="out"/>
    <arg type="i" name="parent" direction="out"/>
  </signal>
  <signal name="ItemActivationRequested">
    <arg type="i" name="id" direction="out"/>
    <arg type="u" name="timestamp" direction="out"/>
  </signal>
</interface>
)xml");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        const DBusCall call(message, connection);
        const QString& member = call.member();
        const QVariantList& args = call.arguments();
        const auto reply = [&](const QVariantList& values) { return call.reply(values); };
        const auto unknownId = [&](int id) {
            return call.refuse(QStringLiteral("com.canonical.dbusmenu.UnknownId"), QStringLiteral("No item %1").arg(id));
        };
        const auto tooMany = [&] {
            return call.refuseArguments(QStringLiteral("%1 takes at most %2 entries in a list")
                                            .arg(member)
                                            .arg(DBusMenuExporter::listLimit));
        };
        const auto tooLong = [&] {
            return call.refuseArguments(
                QStringLiteral("%1 takes strings of at most %2 characters").arg(member).arg(DBusCall::textLimit));
        };

        if (call.isToProperties()) return call.answerProperties(menuInterface, [] { return properties(); });
        // Introspection, and the error for an interface it does not have, come from Qt.
        if (!message.interface().isEmpty() && message.interface() != menuInterface) return false;

        if (member == QLatin1String("GetLayout")) {
            return call.expect(QLatin1StringView("iias"), [&] {
                const auto names = distinct(args[2].toStringList());
                if (!names) return tooMany();
                if (!boundedTexts(*names)) return tooLong();
                const int parent = args[0].toInt();
                const auto layout = exporter_.layout(parent, args[1].toInt(), *names);
                if (!layout) return unknownId(parent);
                return reply({QVariant::fromValue(exporter_.revision()), QVariant::fromValue(*layout)});
            });
        }
        if (member == QLatin1String("GetGroupProperties")) {
            return call.expect(QLatin1StringView("aias"), [&] {
                const auto ids = distinctIds(args[0]);
                const auto names = distinct(args[1].toStringList());
                if (!ids || !names) return tooMany();
                if (!boundedTexts(*names)) return tooLong();
                QList<DBusMenuItemProperties> found;
                for (const int id : *ids) {
                    if (auto properties = exporter_.properties(id, *names)) {
                        found << DBusMenuItemProperties{id, *properties};
                    }
                }
                return reply({QVariant::fromValue(found)});
            });
        }
        if (member == QLatin1String("GetProperty")) {
            return call.expect(QLatin1StringView("is"), [&] {
                const int id = args[0].toInt();
                const QString name = args[1].toString();
                const auto properties = exporter_.properties(id);
                if (!properties) return call.refuseArguments(QStringLiteral("No item %1").arg(id));
                // An item leaves out what has its default (a visible item says nothing of
                // "visible"), and a panel may still ask.
                auto value = properties->value(name);
                if (!value.isValid()) value = propertyDefaults().value(name);
                if (!value.isValid()) {
                    return call.refuseArguments(QStringLiteral("No property named %1").arg(DBusCall::quoted(name)));
                }
                return reply({QVariant::fromValue(QDBusVariant(value))});
            });
        }
        if (member == QLatin1String("Event")) {
            return call.expect(QLatin1StringView("isvu"), [&] {
                const int id = args[0].toInt();
                if (!exporter_.event(id, args[1].toString())) return unknownId(id);
                return reply({});
            });
        }
        if (member == QLatin1String("EventGroup")) {
            return call.expect(QLatin1StringView("a(isvu)"), [&] {
                QList<std::pair<int, QString>> events;
                const auto list = args[0].value<QDBusArgument>();
                if (list.currentSignature() != QLatin1String("a(isvu)")) {
                    return call.refuseArguments(QStringLiteral("EventGroup takes a(isvu)"));
                }
                list.beginArray();
                while (!list.atEnd() && events.size() <= DBusMenuExporter::listLimit) {
                    int id = 0;
                    QString eventId;
                    QDBusVariant data;
                    uint timestamp = 0;
                    list.beginStructure();
                    list >> id >> eventId >> data >> timestamp;
                    list.endStructure();
                    events << std::pair{id, eventId};
                }
                // Closed even with the rest unread: until then the reading holds the message.
                list.endArray();
                const auto once = distinct(events);
                if (!once) return tooMany();
                if (!std::all_of(once->begin(), once->end(),
                                 [](const auto& event) { return event.second.size() <= DBusCall::textLimit; })) {
                    return tooLong();
                }
                return reply({QVariant::fromValue(exporter_.events(*once))});
            });
        }
        if (member == QLatin1String("AboutToShow")) {
            return call.expect(QLatin1StringView("i"), [&] {
                const int id = args[0].toInt();
                if (!exporter_.menuOf(id) && !exporter_.actionOf(id)) return unknownId(id);
                return reply({exporter_.aboutToShow(id)});
            });
        }
        if (member == QLatin1String("AboutToShowGroup")) {
            return call.expect(QLatin1StringView("ai"), [&] {
                const auto ids = distinctIds(args[0]);
                if (!ids) return tooMany();
                const auto answer = exporter_.aboutToShow(*ids);
                return reply({QVariant::fromValue(answer.updates), QVariant::fromValue(answer.unknown)});
            });
        }
        return call.refuse(DBusCall::unknownMethod, member);
    }

private:
    static QVariantMap properties() {
        return {{QStringLiteral("Version"), QVariant::fromValue(DBusMenuExporter::version)},
                {QStringLiteral("TextDirection"), QStringLiteral("ltr")},
                {QStringLiteral("Status"), QStringLiteral("normal")},
                {QStringLiteral("IconThemePath"), QStringList()}};
    }

    DBusMenuExporter& exporter_;
};

DBusMenuExporter::DBusMenuExporter(QMenu& menu, QObject* parent) : QObject(parent), menu_(menu) {
    registerMenuTypes();
    // The changes of one pass through the event loop (a rebuild touches many actions) go out
    // as one signal.
    pending_.setSingleShot(true);
    pending_.setInterval(0);
    connect(&pending_, &QTimer::timeout, this, &DBusMenuExporter::flush);
    menu_.installEventFilter(this);
    snapshot(shownChildren_, shownProperties_);
}

DBusMenuExporter::~DBusMenuExporter() {
    if (adaptor_ && bus_.isConnected()) bus_.unregisterObject(path_);
}

bool DBusMenuExporter::exportOn(const QDBusConnection& bus, const QString& path) {
    if (adaptor_) return false;
    auto adaptor = std::make_unique<Adaptor>(*this);
    QDBusConnection connection = bus;
    if (!connection.registerVirtualObject(path, adaptor.get(), QDBusConnection::SingleNode)) return false;
    adaptor_ = std::move(adaptor);
    bus_ = connection;
    path_ = path;
    connect(this, &DBusMenuExporter::layoutUpdated, this, [this](uint revision, int parent) {
        bus_.send(QDBusMessage::createSignal(path_, menuInterface, QStringLiteral("LayoutUpdated")) << revision << parent);
    });
    connect(this, &DBusMenuExporter::itemsPropertiesUpdated, this,
            [this](const QList<DBusMenuItemProperties>& updated, const QList<DBusMenuItemKeys>& removed) {
                bus_.send(QDBusMessage::createSignal(path_, menuInterface, QStringLiteral("ItemsPropertiesUpdated"))
                          << QVariant::fromValue(updated) << QVariant::fromValue(removed));
            });
    return true;
}

int DBusMenuExporter::idOf(const QAction* action) const {
    const auto found = ids_.find(action);
    return found == ids_.end() ? -1 : found->second;
}

QAction* DBusMenuExporter::actionOf(int id) const {
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second.data();
}

QMenu* DBusMenuExporter::menuOf(int id) const {
    if (id == 0) return &menu_;
    auto* action = actionOf(id);
    return action ? action->menu() : nullptr;
}

int DBusMenuExporter::assignId(QAction* action) {
    const auto found = ids_.find(action);
    if (found != ids_.end()) return found->second;
    const int id = nextId_++;
    ids_.emplace(action, id);
    actions_.emplace(id, action);
    connect(action, &QObject::destroyed, this, [this, action, id] {
        ids_.erase(action);
        actions_.erase(id);
    });
    return id;
}

QVariantMap DBusMenuExporter::allProperties(const QAction* action) const {
    QVariantMap properties;
    if (!action->isVisible()) properties.insert(QStringLiteral("visible"), false);
    if (action->isSeparator()) {
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        return properties;
    }
    properties.insert(QStringLiteral("label"), dbusMenuLabel(action->text()));
    if (!action->isEnabled()) properties.insert(QStringLiteral("enabled"), false);
    if (action->menu()) properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    if (action->isCheckable()) {
        const auto* group = action->actionGroup();
        const bool radio = group && group->exclusionPolicy() != QActionGroup::ExclusionPolicy::None;
        properties.insert(QStringLiteral("toggle-type"), radio ? QStringLiteral("radio") : QStringLiteral("checkmark"));
        properties.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
    }
    const QIcon icon = action->icon();
    if (!icon.isNull()) {
        if (!icon.name().isEmpty()) {
            properties.insert(QStringLiteral("icon-name"), icon.name());
        } else {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (icon.pixmap(16, 16).save(&buffer, "PNG")) properties.insert(QStringLiteral("icon-data"), png);
        }
    }
    if (!action->shortcut().isEmpty()) {
        properties.insert(QStringLiteral("shortcut"), QVariant::fromValue(shortcutOf(action->shortcut())));
    }
    return properties;
}

std::optional<QVariantMap> DBusMenuExporter::properties(int id, const QStringList& names) {
    if (id == 0) return only({{QStringLiteral("children-display"), QStringLiteral("submenu")}}, names);
    const auto* action = actionOf(id);
    if (!action) return std::nullopt;
    return only(allProperties(action), names);
}

DBusMenuLayoutItem DBusMenuExporter::itemFor(int id, QMenu* submenu, int depth, const QStringList& names) {
    DBusMenuLayoutItem item;
    item.id = id;
    item.properties = properties(id, names).value_or(QVariantMap());
    if (!submenu || depth == 0) return item;
    for (auto* action : submenu->actions()) {
        item.children << itemFor(assignId(action), action->menu(), depth < 0 ? -1 : depth - 1, names);
    }
    return item;
}

std::optional<DBusMenuLayoutItem> DBusMenuExporter::layout(int parentId, int depth, const QStringList& names) {
    // The revision given with the layout is the one of what the layout shows.
    flush();
    if (parentId != 0 && !actionOf(parentId)) return std::nullopt;
    return itemFor(parentId, menuOf(parentId), depth, names);
}

bool DBusMenuExporter::aboutToShow(int id) {
    QMenu* menu = menuOf(id);
    if (!menu) return false;
    // The tray menu rebuilds itself as it opens: the panel's copy takes that in.
    emit menu->aboutToShow();
    return flush();
}

namespace {

// Brings each menu up to date once, however often it was named: a rebuild may read the store.
// A menu an earlier rebuild took away is passed over.
void showEach(const QList<QPointer<QMenu>>& menus) {
    QList<QMenu*> shown;
    for (const auto& menu : menus) {
        if (!menu || shown.contains(menu.data())) continue;
        shown << menu.data();
        emit menu->aboutToShow();
    }
}

} // namespace

DBusMenuExporter::ShowAnswer DBusMenuExporter::aboutToShow(const QList<int>& ids) {
    ShowAnswer answer;
    QList<QPointer<QMenu>> menus;
    QList<int> withMenus;
    for (const int id : ids) {
        if (QMenu* menu = menuOf(id)) {
            menus << menu;
            withMenus << id;
        } else if (!actionOf(id)) {
            answer.unknown << id;
        }
    }
    if (menus.isEmpty()) return answer;
    showEach(menus);
    if (flush()) answer.updates = withMenus;
    return answer;
}

bool DBusMenuExporter::event(int id, const QString& eventId) { return events({{id, eventId}}).isEmpty(); }

QList<int> DBusMenuExporter::events(const QList<std::pair<int, QString>>& events) {
    QList<int> unknown;
    QList<QPointer<QMenu>> opened;
    for (const auto& [id, eventId] : events) {
        QAction* action = actionOf(id);
        if (id != 0 && !action) {
            unknown << id;
            continue;
        }
        if (eventId == QLatin1String("clicked")) {
            if (action && !action->menu() && !action->isSeparator() && action->isEnabled()) {
                // After the answer has gone: the command may change the menu it came from.
                QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
            }
        } else if (eventId == QLatin1String("opened")) {
            if (QMenu* menu = menuOf(id)) opened << menu;
        } else if (eventId == QLatin1String("closed")) {
            if (QMenu* menu = menuOf(id)) emit menu->aboutToHide();
        }
    }
    if (!opened.isEmpty()) {
        showEach(opened);
        flush();
    }
    return unknown;
}

void DBusMenuExporter::snapshot(std::map<int, std::vector<int>>& children, std::map<int, QVariantMap>& properties) {
    children.clear();
    properties.clear();
    std::vector<std::pair<int, QMenu*>> menus{{0, &menu_}};
    while (!menus.empty()) {
        const auto [parent, menu] = menus.back();
        menus.pop_back();
        auto& list = children[parent];
        for (auto* action : menu->actions()) {
            const int id = assignId(action);
            list.push_back(id);
            properties.emplace(id, allProperties(action));
            if (QMenu* submenu = action->menu()) {
                submenu->installEventFilter(this);
                menus.emplace_back(id, submenu);
            }
        }
    }
}

bool DBusMenuExporter::flush() {
    pending_.stop();
    std::map<int, std::vector<int>> children;
    std::map<int, QVariantMap> properties;
    snapshot(children, properties);
    if (children != shownChildren_) {
        shownChildren_ = std::move(children);
        shownProperties_ = std::move(properties);
        ++revision_;
        emit layoutUpdated(revision_, 0);
        return true;
    }
    QList<DBusMenuItemProperties> updated;
    QList<DBusMenuItemKeys> removed;
    for (const auto& [id, now] : properties) {
        const QVariantMap& before = shownProperties_[id];
        if (now == before) continue;
        DBusMenuItemProperties changed{id, {}};
        for (auto it = now.begin(); it != now.end(); ++it) {
            if (before.value(it.key()) != it.value()) changed.properties.insert(it.key(), it.value());
        }
        DBusMenuItemKeys gone{id, {}};
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (!now.contains(it.key())) gone.names << it.key();
        }
        if (!changed.properties.isEmpty()) updated << changed;
        if (!gone.names.isEmpty()) removed << gone;
    }
    shownProperties_ = std::move(properties);
    if (updated.isEmpty() && removed.isEmpty()) return false;
    emit itemsPropertiesUpdated(updated, removed);
    return true;
}

bool DBusMenuExporter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ActionAdded:
    case QEvent::ActionChanged:
    case QEvent::ActionRemoved:
        if (qobject_cast<QMenu*>(watched)) pending_.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quenlot

#include "moc_DBusMenuExporter.cpp"
