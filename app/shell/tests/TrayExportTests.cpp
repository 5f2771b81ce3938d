// The tray item and its menu on a private session bus, read as a panel reads them: the menu's
// layout and item properties as the protocol writes them (labels escaped, separators, submenus,
// check marks, shortcuts), ids that stay with their actions while the menu changes around them,
// clicks and the update before showing; the item's icon bytes, its label and its menu, and its
// registration again with a watcher that restarts. Both objects take calls from any process:
// wrong types, unknown ids and names and huge lists are each answered, and the menu is rebuilt
// at most once a call.
#include "FlappingName.h"

#include "shell/DBusCall.h"
#include "shell/DBusMenuExporter.h"
#include "shell/StatusNotifierItem.h"

#include "platform/Scheduler.h"
#include "platform/VirtualScheduler.h"
#include "platform/testing/PrivateBus.h"
#include "platform/testing/Wait.h"

#include <QAction>
#include <QActionGroup>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <tuple>

namespace quenlot {
namespace {

using platform::testing::waitUntil;

const QString menuPath = QStringLiteral("/MenuBar");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

const QString invalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString unknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");

// A structure of any fields, to send the types a caller should not.
template <class... T>
struct Fields {
    std::tuple<T...> values;
};
template <class... T>
QDBusArgument& operator<<(QDBusArgument& argument, const Fields<T...>& fields) {
    argument.beginStructure();
    std::apply([&](const auto&... value) { ((argument << value), ...); }, fields.values);
    argument.endStructure();
    return argument;
}
template <class... T>
const QDBusArgument& operator>>(const QDBusArgument& argument, Fields<T...>& fields) {
    argument.beginStructure();
    std::apply([&](auto&... value) { ((argument >> value), ...); }, fields.values);
    argument.endStructure();
    return argument;
}

using Event = Fields<int, QString, QDBusVariant, uint>;

// A value sent as the D-Bus type its C++ type maps to.
template <class T>
QVariant sent(const T& value) {
    static const bool registered = [] {
        qDBusRegisterMetaType<Fields<int>>();
        qDBusRegisterMetaType<QList<Fields<int>>>();
        qDBusRegisterMetaType<Fields<int, int>>();
        qDBusRegisterMetaType<Fields<QString, int>>();
        qDBusRegisterMetaType<QList<Fields<int, int>>>();
        qDBusRegisterMetaType<Fields<QString, int, QDBusVariant, uint>>();
        qDBusRegisterMetaType<QList<Fields<QString, int, QDBusVariant, uint>>>();
        qDBusRegisterMetaType<Event>();
        qDBusRegisterMetaType<QList<Event>>();
        qDBusRegisterMetaType<QList<int>>();
        qDBusRegisterMetaType<QList<QList<int>>>();
        qDBusRegisterMetaType<QMap<int, QString>>();
        return true;
    }();
    (void)registered;
    return QVariant::fromValue(value);
}
// A variant as a caller writes one.
QVariant variant(const QVariant& value) { return QVariant::fromValue(QDBusVariant(value)); }

// Calls the other connection and waits for its answer while the event loop turns.
QDBusMessage callAndWait(QDBusConnection& client, const QDBusMessage& call) {
    QDBusPendingCall pending = client.asyncCall(call, 20000);
    waitUntil([&] { return pending.isFinished(); });
    return pending.reply();
}

struct DBusMenuExporterTests : ::testing::Test {
    platform::testing::PrivateBus bus;
    QDBusConnection server = bus.connect();
    QDBusConnection client = bus.connect();
    QMenu menu;
    QAction* pause = nullptr;
    QMenu* focus = nullptr;
    QAction* quit = nullptr;
    std::unique_ptr<DBusMenuExporter> exporter;

    void SetUp() override {
        ASSERT_TRUE(server.isConnected()) << "dbus-daemon did not start";
        pause = menu.addAction(QStringLiteral("Pause for 1 Hour"));
        pause->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+K")));
        menu.addSeparator();
        focus = menu.addMenu(QStringLiteral("Start a Focus Session"));
        focus->addAction(QStringLiteral("25 min"));
        auto* late = menu.addAction(QStringLiteral("Paused until 10:00"));
        late->setEnabled(false);
        auto* remind = menu.addAction(QStringLiteral("Remind && snake_case"));
        remind->setCheckable(true);
        remind->setChecked(true);
        auto* group = new QActionGroup(&menu);
        for (const auto* text : {"Low", "High"}) {
            auto* choice = group->addAction(QString::fromLatin1(text));
            choice->setCheckable(true);
            menu.addAction(choice);
        }
        quit = menu.addAction(QStringLiteral("&Quit Quenlot"));
        exporter = std::make_unique<DBusMenuExporter>(menu);
        ASSERT_TRUE(exporter->exportOn(server, menuPath));
    }

    QDBusMessage call(const QString& method, const QVariantList& arguments) {
        auto message = QDBusMessage::createMethodCall(server.baseService(), menuPath, menuInterface, method);
        message.setArguments(arguments);
        return callAndWait(client, message);
    }
    // GetLayout over the bus: the revision and the root item.
    std::pair<uint, DBusMenuLayoutItem> layout(int parent = 0, int depth = -1, const QStringList& names = {}) {
        const auto reply = call(QStringLiteral("GetLayout"), {parent, depth, names});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (reply.arguments().size() != 2) return {};
        return {reply.arguments()[0].toUInt(), qdbus_cast<DBusMenuLayoutItem>(reply.arguments()[1])};
    }
    static QStringList labels(const DBusMenuLayoutItem& item) {
        QStringList found;
        for (const auto& child : item.children) found << child.properties.value(QStringLiteral("label")).toString();
        return found;
    }
    static std::vector<int> ids(const DBusMenuLayoutItem& item) {
        std::vector<int> found{item.id};
        for (const auto& child : item.children) {
            const auto below = ids(child);
            found.insert(found.end(), below.begin(), below.end());
        }
        return found;
    }
};

TEST_F(DBusMenuExporterTests, TheLayoutGivesEachKindOfItemAsThePanelReadsIt) {
    const auto [revision, root] = layout();
    EXPECT_GE(revision, 1u);
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.properties.value(QStringLiteral("children-display")).toString(), QStringLiteral("submenu"));
    ASSERT_EQ(root.children.size(), 8);
    EXPECT_EQ(labels(root), (QStringList{QStringLiteral("Pause for 1 Hour"), QString(),
                                         QStringLiteral("Start a Focus Session"), QStringLiteral("Paused until 10:00"),
                                         QStringLiteral("Remind & snake__case"), QStringLiteral("Low"),
                                         QStringLiteral("High"), QStringLiteral("_Quit Quenlot")}));
    const auto& items = root.children;
    // A shortcut as its modifiers' names and its key.
    const auto shortcut = qdbus_cast<QList<QStringList>>(items[0].properties.value(QStringLiteral("shortcut")));
    EXPECT_EQ(shortcut, (QList<QStringList>{{QStringLiteral("Control"), QStringLiteral("Shift"), QStringLiteral("K")}}));
    EXPECT_FALSE(items[0].properties.contains(QStringLiteral("enabled")));
    EXPECT_EQ(items[1].properties, (QVariantMap{{QStringLiteral("type"), QStringLiteral("separator")}}));
    EXPECT_EQ(items[2].properties.value(QStringLiteral("children-display")).toString(), QStringLiteral("submenu"));
    ASSERT_EQ(items[2].children.size(), 1);
    EXPECT_EQ(labels(items[2]), QStringList{QStringLiteral("25 min")});
    EXPECT_EQ(items[3].properties.value(QStringLiteral("enabled")), QVariant(false));
    EXPECT_EQ(items[4].properties.value(QStringLiteral("toggle-type")).toString(), QStringLiteral("checkmark"));
    EXPECT_EQ(items[4].properties.value(QStringLiteral("toggle-state")).toInt(), 1);
    EXPECT_EQ(items[5].properties.value(QStringLiteral("toggle-type")).toString(), QStringLiteral("radio"));
    EXPECT_EQ(items[5].properties.value(QStringLiteral("toggle-state")).toInt(), 0);

    // One level, and only the properties asked for.
    const auto [_, shallow] = layout(0, 1, {QStringLiteral("label")});
    ASSERT_EQ(shallow.children.size(), 8);
    EXPECT_TRUE(shallow.children[2].children.isEmpty());
    EXPECT_EQ(shallow.children[0].properties.keys(), QStringList{QStringLiteral("label")});
    // Below a submenu.
    const auto [__, below] = layout(items[2].id, -1);
    EXPECT_EQ(labels(below), QStringList{QStringLiteral("25 min")});
    // An id the menu never gave.
    EXPECT_EQ(call(QStringLiteral("GetLayout"), {4242, -1, QStringList()}).type(), QDBusMessage::ErrorMessage);

    const auto version = callAndWait(client, QDBusMessage::createMethodCall(server.baseService(), menuPath,
                                                                            QStringLiteral("org.freedesktop.DBus.Properties"),
                                                                            QStringLiteral("Get"))
                                                 << menuInterface << QStringLiteral("Version"));
    ASSERT_EQ(version.arguments().size(), 1);
    EXPECT_EQ(version.arguments()[0].value<QDBusVariant>().variant().toUInt(), 3u);
}

TEST_F(DBusMenuExporterTests, ItemsKeepTheirIdsWhileTheMenuChangesAroundThem) {
    const auto [revision, before] = layout();
    QSignalSpy layouts(exporter.get(), &DBusMenuExporter::layoutUpdated);
    QSignalSpy properties(exporter.get(), &DBusMenuExporter::itemsPropertiesUpdated);

    // A text change: the same ids, and only the changed property goes out.
    pause->setText(QStringLiteral("Resume_Now"));
    ASSERT_TRUE(waitUntil([&] { return properties.count() == 1; }));
    EXPECT_EQ(layouts.count(), 0);
    const auto updated = properties.at(0).at(0).value<QList<DBusMenuItemProperties>>();
    ASSERT_EQ(updated.size(), 1);
    EXPECT_EQ(updated[0].id, exporter->idOf(pause));
    EXPECT_EQ(updated[0].properties, (QVariantMap{{QStringLiteral("label"), QStringLiteral("Resume__Now")}}));
    // The shortcut removed: named as gone.
    pause->setShortcut(QKeySequence());
    ASSERT_TRUE(waitUntil([&] { return properties.count() == 2; }));
    const auto removed = properties.at(1).at(1).value<QList<DBusMenuItemKeys>>();
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0].names, QStringList{QStringLiteral("shortcut")});

    const auto [same, after] = layout();
    EXPECT_EQ(same, revision);
    EXPECT_EQ(ids(after), ids(before));

    // An item added: a new revision; the others keep their ids.
    focus->addAction(QStringLiteral("50 min"));
    ASSERT_TRUE(waitUntil([&] { return layouts.count() == 1; }));
    const auto [newer, grown] = layout();
    EXPECT_EQ(newer, revision + 1);
    EXPECT_EQ(layouts.at(0).at(0).toUInt(), newer);
    auto grownIds = ids(grown);
    auto beforeIds = ids(before);
    for (const int id : beforeIds) EXPECT_NE(std::find(grownIds.begin(), grownIds.end(), id), grownIds.end()) << id;
    EXPECT_EQ(grownIds.size(), beforeIds.size() + 1);
}

TEST_F(DBusMenuExporterTests, AClickTriggersItsActionAndOpeningBringsTheMenuUpToDate) {
    QSignalSpy triggered(quit, &QAction::triggered);
    const int id = exporter->idOf(quit);
    ASSERT_GT(id, 0);
    const auto reply = call(QStringLiteral("Event"),
                            {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(waitUntil([&] { return triggered.count() == 1; }));
    EXPECT_EQ(call(QStringLiteral("Event"), {4242, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u})
                  .type(),
              QDBusMessage::ErrorMessage);

    // The menu rebuilds itself as it opens: the panel is told to read it again, once.
    int opened = 0;
    QObject opening;  // ends the connection before `opened` goes: the menu outlives the test's body
    QObject::connect(&menu, &QMenu::aboutToShow, &opening, [&] {
        if (++opened == 1) menu.addAction(QStringLiteral("Update to Version 2.0"));
    });
    auto answer = call(QStringLiteral("AboutToShow"), {0});
    ASSERT_EQ(answer.arguments().size(), 1);
    EXPECT_TRUE(answer.arguments()[0].toBool());
    answer = call(QStringLiteral("AboutToShow"), {0});
    ASSERT_EQ(answer.arguments().size(), 1);
    EXPECT_FALSE(answer.arguments()[0].toBool());
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(labels(layout().second).contains(QStringLiteral("Update to Version 2.0")));
}

TEST_F(DBusMenuExporterTests, EveryCallOfTheWrongShapeIsRefusedAndTheMenuStaysUp) {
    QSignalSpy triggered(quit, &QAction::triggered);
    const int quitId = exporter->idOf(quit);
    using Swapped = Fields<QString, int, QDBusVariant, uint>;  // (sivu) for (isvu)
    struct Case {
        const char* method;
        QVariantList arguments;
        QString error;
    };
    const Case cases[] = {
        // Lists of other types than the protocol's: each was read as if it were right.
        {"EventGroup", {sent(QList<int>{quitId, 2})}, invalidArgs},
        {"EventGroup", {sent(QList<Swapped>{{{QStringLiteral("clicked"), quitId, QDBusVariant(0), 0u}}})}, invalidArgs},
        {"EventGroup", {sent(QList<QList<int>>{{quitId}})}, invalidArgs},
        {"EventGroup", {sent(QList<Fields<int>>{{{quitId}}})}, invalidArgs},
        {"EventGroup", {sent(QMap<int, QString>{{quitId, QStringLiteral("clicked")}})}, invalidArgs},
        {"EventGroup", {QVariant(QVariantList{quitId})}, invalidArgs},
        {"GetGroupProperties", {sent(QList<Fields<int, int>>{{{1, 2}}}), QStringList()}, invalidArgs},
        {"GetGroupProperties", {sent(QList<QList<int>>{{1}}), QStringList()}, invalidArgs},
        {"GetGroupProperties", {QVariantList{1}, QStringList()}, invalidArgs},
        {"AboutToShowGroup", {sent(QList<Fields<int, int>>{{{0, 0}}})}, invalidArgs},
        {"AboutToShowGroup", {QVariant(QVariantList{0})}, invalidArgs},
        // Plain values of another type, too few or too many.
        {"GetLayout", {QStringLiteral("0"), -1, QStringList()}, invalidArgs},
        {"GetLayout", {0, -1}, invalidArgs},
        {"GetProperty", {1}, invalidArgs},
        {"Event", {quitId, QStringLiteral("clicked")}, invalidArgs},
        {"Event", {quitId, QStringLiteral("clicked"), 0, 0u}, invalidArgs},
        {"AboutToShow", {0u}, invalidArgs},
        {"AboutToShow", {0, 0}, invalidArgs},
        // Unknown ids, property names and methods.
        {"GetProperty", {4242, QStringLiteral("label")}, invalidArgs},
        {"GetProperty", {1, QStringLiteral("no-such-property")}, invalidArgs},
        {"AboutToShow", {4242}, QStringLiteral("com.canonical.dbusmenu.UnknownId")},
        {"Shake", {}, unknownMethod},
    };
    for (const auto& [method, arguments, error] : cases) {
        const auto reply = call(QString::fromLatin1(method), arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << method;
        EXPECT_EQ(reply.errorName().toStdString(), error.toStdString()) << method << ": " << reply.errorMessage().toStdString();
    }
    // The properties of the object itself, asked wrongly.
    const auto properties = [&](const QString& method, const QVariantList& arguments) {
        auto message = QDBusMessage::createMethodCall(server.baseService(), menuPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), method);
        message.setArguments(arguments);
        return callAndWait(client, message).errorName().toStdString();
    };
    EXPECT_EQ(properties(QStringLiteral("Get"), {1, 2}), invalidArgs.toStdString());
    EXPECT_EQ(properties(QStringLiteral("GetAll"), {}), invalidArgs.toStdString());
    EXPECT_EQ(properties(QStringLiteral("Set"), {menuInterface, QStringLiteral("Version"), variant(4u)}),
              "org.freedesktop.DBus.Error.PropertyReadOnly");
    EXPECT_EQ(properties(QStringLiteral("Shake"), {}), unknownMethod.toStdString());

    EXPECT_EQ(layout().second.children.size(), 8);
    QCoreApplication::processEvents();
    EXPECT_EQ(triggered.count(), 0);
}

TEST_F(DBusMenuExporterTests, APropertyAnItemLeavesOutIsAnsweredWithItsDefault) {
    const auto& items = menu.actions();
    struct Case {
        int id;
        const char* name;
        QVariant value;
    };
    const Case cases[] = {
        {exporter->idOf(pause), "visible", true},
        {exporter->idOf(items[1]), "label", QString()},
        {exporter->idOf(items[3]), "icon-name", QString()},
        {0, "label", QString()},
        {exporter->idOf(pause), "enabled", true},
        {exporter->idOf(pause), "toggle-state", -1},
        // What the item has is answered as it is.
        {exporter->idOf(items[3]), "enabled", false},
        {exporter->idOf(items[4]), "toggle-state", 1},
        {exporter->idOf(quit), "label", QStringLiteral("_Quit Quenlot")},
    };
    for (const auto& [id, name, value] : cases) {
        const auto reply = call(QStringLiteral("GetProperty"), {id, QString::fromLatin1(name)});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << id << name << ": " << reply.errorMessage().toStdString();
        EXPECT_EQ(reply.arguments().value(0).value<QDBusVariant>().variant(), value) << id << name;
    }
}

TEST_F(DBusMenuExporterTests, HugeListsAreRefusedAndRepeatsRebuildTheMenuOnce) {
    int opened = 0;
    QObject counting;  // ends the connection before `opened` goes
    QObject::connect(&menu, &QMenu::aboutToShow, &counting, [&] { ++opened; });
    QStringList names;
    for (int i = 0; i <= 1'000'000; ++i) names << QString::number(i);
    const QList<int> manyIds(1'000'000, 1);
    QList<Event> manyEvents(20'000, Event{{0, QStringLiteral("opened"), QDBusVariant(0), 0u}});
    for (const auto& [method, arguments] : std::initializer_list<std::pair<const char*, QVariantList>>{
             {"GetLayout", {0, -1, names}},
             {"GetGroupProperties", {sent(manyIds), QStringList()}},
             {"AboutToShowGroup", {sent(QList<int>(200'000, 0))}},
             {"EventGroup", {sent(manyEvents)}},
         }) {
        const auto reply = call(QString::fromLatin1(method), arguments);
        EXPECT_EQ(reply.errorName().toStdString(), invalidArgs.toStdString()) << method << ": " << reply.errorMessage().toStdString();
    }
    EXPECT_EQ(opened, 0);

    // Within the bound, each item and name counts once and each menu opens once a call.
    const int pauseId = exporter->idOf(pause);
    const auto label = QStringLiteral("label");
    auto reply = call(QStringLiteral("GetGroupProperties"), {sent(QList<int>{pauseId, pauseId, 4242, pauseId}),
                                                             QStringList{label, label}});
    ASSERT_EQ(reply.arguments().size(), 1);
    const auto found = qdbus_cast<QList<DBusMenuItemProperties>>(reply.arguments()[0]);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].properties, (QVariantMap{{label, QStringLiteral("Pause for 1 Hour")}}));

    QList<int> repeated(1000, 0);
    repeated << 4242;
    reply = call(QStringLiteral("AboutToShowGroup"), {sent(repeated)});
    ASSERT_EQ(reply.arguments().size(), 2);
    EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments()[1]), QList<int>{4242});
    EXPECT_EQ(opened, 1);

    QList<Event> events(1000, Event{{0, QStringLiteral("opened"), QDBusVariant(0), 0u}});
    events << Event{{4242, QStringLiteral("clicked"), QDBusVariant(0), 0u}};
    reply = call(QStringLiteral("EventGroup"), {sent(events)});
    ASSERT_EQ(reply.arguments().size(), 1);
    EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments()[0]), QList<int>{4242});
    EXPECT_EQ(opened, 2);
}

// Every list a caller gives is answered up to the limit and refused one entry beyond it.
TEST_F(DBusMenuExporterTests, EachListIsAnsweredAtItsLimitAndRefusedOneEntryBeyond) {
    const int pauseId = exporter->idOf(pause);
    for (const qsizetype size : {DBusMenuExporter::listLimit, DBusMenuExporter::listLimit + 1}) {
        SCOPED_TRACE(size);
        QStringList names;
        for (qsizetype i = 0; i < size; ++i) names << QStringLiteral("name-%1").arg(i);
        const QList<int> ids(size, pauseId);
        const QList<Event> events(size, Event{{4242, QStringLiteral("hovered"), QDBusVariant(0), 0u}});
        for (const auto& [method, arguments] : std::initializer_list<std::pair<const char*, QVariantList>>{
                 {"GetLayout", {0, -1, names}},
                 {"GetGroupProperties", {sent(ids), QStringList()}},
                 {"GetGroupProperties", {sent(QList<int>{pauseId}), names}},
                 {"AboutToShowGroup", {sent(ids)}},
                 {"EventGroup", {sent(events)}},
             }) {
            const auto reply = call(QString::fromLatin1(method), arguments);
            if (size == DBusMenuExporter::listLimit) {
                EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method << ": " << reply.errorMessage().toStdString();
            } else {
                EXPECT_EQ(reply.errorName(), invalidArgs) << method;
                EXPECT_TRUE(reply.errorMessage().contains(QStringLiteral("at most 1024 entries")))
                    << method << ": " << reply.errorMessage().toStdString();
            }
        }
    }
}

// The menu's own types read from a message only what has their shape: a value of another type
// from another process leaves the item empty instead of being read as if it were one.
TEST_F(DBusMenuExporterTests, TheMenusTypesReadOnlyValuesOfTheirOwnShape) {
    // What a connection of the test makes of each argument it receives, read as each type.
    struct Reader final : QDBusVirtualObject {
        std::vector<std::tuple<int, int, int>> read;
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            for (const auto& argument : message.arguments()) {
                read.emplace_back(qdbus_cast<DBusMenuLayoutItem>(argument).id,
                                  qdbus_cast<DBusMenuItemProperties>(argument).id,
                                  qdbus_cast<DBusMenuItemKeys>(argument).id);
            }
            return connection.send(message.createReply());
        }
    } reader;
    ASSERT_TRUE(client.registerVirtualObject(QStringLiteral("/Reader"), &reader));
    const QVariantList arguments{
        sent(Fields<QString, int>{{QStringLiteral("7"), 7}}),
        sent(QList<int>{7, 7}),
        sent(Fields<int>{{7}}),
        sent(QList<Fields<int, int>>{{{7, 7}}}),
        sent(QMap<int, QString>{{7, QStringLiteral("7")}}),
    };
    auto message = QDBusMessage::createMethodCall(client.baseService(), QStringLiteral("/Reader"),
                                                  QStringLiteral("org.quenlot.Test"), QStringLiteral("Read"));
    message.setArguments(arguments);
    EXPECT_EQ(callAndWait(server, message).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(reader.read.size(), arguments.size());
    for (const auto& [layout, properties, keys] : reader.read) {
        EXPECT_EQ(layout, 0);
        EXPECT_EQ(properties, 0);
        EXPECT_EQ(keys, 0);
    }
    client.unregisterObject(QStringLiteral("/Reader"));
}

// A string far longer than any name is refused before the menu looks at it, and no error
// quotes back more than a short start of what the caller sent.
TEST_F(DBusMenuExporterTests, LongTextsAreRefusedAndNeverQuotedBackWhole) {
    QSignalSpy triggered(quit, &QAction::triggered);
    const int quitId = exporter->idOf(quit);
    const QString longest(DBusCall::textLimit, QLatin1Char('x'));
    const QString tooLong(DBusCall::textLimit + 1, QLatin1Char('x'));
    const QString huge(4'000'000, QLatin1Char('x'));
    struct Case {
        QString interface;
        const char* method;
        QVariantList arguments;
        QString error;
    };
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    const auto clicked = [&](const QString& eventId) { return Event{{quitId, eventId, QDBusVariant(0), 0u}}; };
    const Case cases[] = {
        {menuInterface, "GetProperty", {quitId, longest}, invalidArgs},
        {menuInterface, "GetProperty", {quitId, tooLong}, invalidArgs},
        {menuInterface, "GetProperty", {quitId, huge}, invalidArgs},
        {menuInterface, "GetLayout", {0, -1, QStringList{QStringLiteral("label"), tooLong}}, invalidArgs},
        {menuInterface, "GetGroupProperties", {sent(QList<int>{quitId}), QStringList{huge}}, invalidArgs},
        {menuInterface, "Event", {quitId, huge, variant(0), 0u}, invalidArgs},
        {menuInterface, "EventGroup", {sent(QList<Event>{clicked(QStringLiteral("clicked")), clicked(tooLong)})}, invalidArgs},
        {properties, "Get", {menuInterface, longest}, QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty")},
        {properties, "Get", {huge, QStringLiteral("Version")}, invalidArgs},
        {properties, "Set", {menuInterface, huge, variant(1)}, invalidArgs},
    };
    for (const auto& [interface, method, arguments, error] : cases) {
        auto message = QDBusMessage::createMethodCall(server.baseService(), menuPath, interface, QString::fromLatin1(method));
        message.setArguments(arguments);
        const auto reply = callAndWait(client, message);
        EXPECT_EQ(reply.errorName(), error) << method << ": " << reply.errorMessage().left(200).toStdString();
        EXPECT_LE(reply.errorMessage().size(), 200) << method;
    }
    // Names as long as a call may give are still read.
    const auto named = call(QStringLiteral("GetGroupProperties"), {sent(QList<int>{quitId}), QStringList{longest}});
    EXPECT_EQ(named.type(), QDBusMessage::ReplyMessage) << named.errorMessage().left(200).toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(triggered.count(), 0);
}

// Keeps the signals it hears on the bus.
class SignalLog final : public QObject {
    Q_OBJECT
public:
    QList<QVariantList> heard;
public slots:
    void take(const QDBusMessage& message) { heard << message.arguments(); }
};

// The tray item on a private bus, with a caller beside it.
struct StatusNotifierItemCallTests : ::testing::Test {
    platform::testing::PrivateBus bus;
    QDBusConnection server = bus.connect();
    QDBusConnection client = bus.connect();
    platform::SystemClock clock;
    platform::QtScheduler scheduler{clock};
    StatusNotifierItem item{scheduler, QStringLiteral("quenlot"), QStringLiteral("Quenlot"), menuPath};

    void SetUp() override {
        ASSERT_TRUE(server.isConnected()) << "dbus-daemon did not start";
        ASSERT_TRUE(item.exportOn(server));
    }
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments) {
        auto message = QDBusMessage::createMethodCall(item.serviceName(), QStringLiteral("/StatusNotifierItem"),
                                                      interface, method);
        message.setArguments(arguments);
        return callAndWait(client, message);
    }
};

TEST_F(StatusNotifierItemCallTests, APanelReadsTheItemsNamesAndHearsOfAChangeOfTheGuideAlone) {
    const auto all = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"),
                          {QStringLiteral("org.kde.StatusNotifierItem")});
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
    const auto properties = qdbus_cast<QVariantMap>(all.arguments().value(0));
    EXPECT_EQ(properties.value(QStringLiteral("Id")).toString(), QStringLiteral("quenlot"));
    EXPECT_EQ(properties.value(QStringLiteral("Title")).toString(), QStringLiteral("Quenlot"));
    EXPECT_EQ(properties.value(QStringLiteral("Category")).toString(), QStringLiteral("ApplicationStatus"));
    EXPECT_EQ(properties.value(QStringLiteral("Status")).toString(), QStringLiteral("Active"));

    SignalLog labels;
    ASSERT_TRUE(client.connect(QString(), QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
                               QStringLiteral("XAyatanaNewLabel"), &labels, SLOT(take(QDBusMessage))));
    item.setLabel(QStringLiteral("25 min"), QStringLiteral("88 min"));
    ASSERT_TRUE(waitUntil([&] { return labels.heard.size() == 1; }));
    // The same minutes with a longer guide (the session passed 99 minutes): told all the same.
    item.setLabel(QStringLiteral("25 min"), QStringLiteral("888 min"));
    ASSERT_TRUE(waitUntil([&] { return labels.heard.size() == 2; }));
    EXPECT_EQ(labels.heard[1], (QVariantList{QStringLiteral("25 min"), QStringLiteral("888 min")}));
    const auto guide = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                            {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("XAyatanaLabelGuide")});
    EXPECT_EQ(guide.arguments().value(0).value<QDBusVariant>().variant().toString(), QStringLiteral("888 min"));
}

TEST_F(StatusNotifierItemCallTests, EveryCallIsAnsweredAndOnlyTheRightShapeOpensTheMenu) {
    QSignalSpy menus(&item, &StatusNotifierItem::menuRequested);
    const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    struct Case {
        QString interface;
        const char* method;
        QVariantList arguments;
        QString error;  // none: a plain reply
    };
    const Case cases[] = {
        {itemInterface, "Activate", {QStringLiteral("10"), 20}, invalidArgs},
        {itemInterface, "Activate", {10}, invalidArgs},
        {itemInterface, "ContextMenu", {10u, 20u}, invalidArgs},
        {itemInterface, "ContextMenu", {sent(QList<int>{10, 20})}, invalidArgs},
        {itemInterface, "SecondaryActivate", {QVariant(QVariantList{10, 20})}, invalidArgs},
        {itemInterface, "SecondaryActivate", {10, 20}, {}},
        {itemInterface, "Scroll", {1, 2}, invalidArgs},
        {itemInterface, "Scroll", {1, QStringLiteral("vertical")}, {}},
        {itemInterface, "Shake", {}, unknownMethod},
        {properties, "Get", {itemInterface, 1}, invalidArgs},
        {properties, "Get", {itemInterface, QStringLiteral("Nope")}, QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty")},
        {properties, "GetAll", {1}, invalidArgs},
        {properties, "Set", {itemInterface, QStringLiteral("Title"), QStringLiteral("x")}, invalidArgs},
        {properties, "Set", {itemInterface, QStringLiteral("Title"), variant(QStringLiteral("x"))},
         QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly")},
    };
    for (const auto& [interface, method, arguments, error] : cases) {
        const auto reply = call(interface, QString::fromLatin1(method), arguments);
        EXPECT_EQ(reply.type(), error.isEmpty() ? QDBusMessage::ReplyMessage : QDBusMessage::ErrorMessage) << method;
        EXPECT_EQ(reply.errorName().toStdString(), error.toStdString()) << method << ": " << reply.errorMessage().toStdString();
    }
    EXPECT_EQ(call(itemInterface, QStringLiteral("Activate"), {10, 20}).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(waitUntil([&] { return menus.count() >= 1; }));
    EXPECT_EQ(menus.count(), 1);
    EXPECT_EQ(menus.at(0).at(0).toPoint(), QPoint(10, 20));
}

// A watcher as panels run it: it takes the items that register. One that has taken its name
// before its object answers refuses the first calls as the bus would (`unready`).
class FakeWatcher final : public QDBusVirtualObject {
public:
    QStringList registered;
    std::atomic<int> unready = 0;
    std::atomic<int> refused = 0;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("RegisterStatusNotifierItem")) return false;
        if (unready > 0) {
            --unready;
            ++refused;
            QDBusConnection(connection).send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), QStringLiteral("No such object")));
            return true;
        }
        registered << message.arguments().value(0).toString();
        QDBusConnection(connection).send(message.createReply());
        return true;
    }
};

TEST(StatusNotifierItemTests, TheItemGivesItsIconLabelAndMenuAndRegistersAgainWithANewWatcher) {
    platform::testing::PrivateBus bus;
    QDBusConnection server = bus.connect();
    QDBusConnection client = bus.connect();
    ASSERT_TRUE(server.isConnected()) << "dbus-daemon did not start";
    platform::SystemClock clock;
    platform::QtScheduler scheduler(clock);
    StatusNotifierItem item(scheduler, QStringLiteral("quenlot"), QStringLiteral("Quenlot"), menuPath);
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.setPixel(0, 0, 0xff112233u);
    item.setIcon({pixel});
    item.setToolTip(QStringLiteral("Quenlot"));
    ASSERT_TRUE(item.exportOn(server));

    const auto property = [&](const QString& name) {
        const auto reply = callAndWait(client, QDBusMessage::createMethodCall(item.serviceName(), QStringLiteral("/StatusNotifierItem"),
                                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                                              QStringLiteral("Get"))
                                                   << QStringLiteral("org.kde.StatusNotifierItem") << name);
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    };
    // ARGB in network byte order, whatever the machine's.
    const auto icons = qdbus_cast<QList<StatusNotifierIcon>>(property(QStringLiteral("IconPixmap")));
    ASSERT_EQ(icons.size(), 1);
    EXPECT_EQ(icons[0].pixels, QByteArray::fromHex("ff112233"));
    EXPECT_EQ(qdbus_cast<QDBusObjectPath>(property(QStringLiteral("Menu"))).path(), menuPath);
    EXPECT_TRUE(property(QStringLiteral("ItemIsMenu")).toBool());
    EXPECT_EQ(qdbus_cast<StatusNotifierToolTip>(property(QStringLiteral("ToolTip"))).title, QStringLiteral("Quenlot"));
    EXPECT_EQ(property(QStringLiteral("XAyatanaLabel")).toString(), QString());

    // The minutes, with the text the host sizes the label by.
    item.setLabel(QStringLiteral("25 min"), QStringLiteral("88 min"));
    EXPECT_EQ(property(QStringLiteral("XAyatanaLabel")).toString(), QStringLiteral("25 min"));
    EXPECT_EQ(property(QStringLiteral("XAyatanaLabelGuide")).toString(), QStringLiteral("88 min"));

    // No watcher yet: nothing registered. One comes, then another takes its place after a restart.
    QSignalSpy registered(&item, &StatusNotifierItem::registered);
    for (int round = 1; round <= 2; ++round) {
        QDBusConnection panel = bus.connect();
        FakeWatcher watcher;
        ASSERT_TRUE(panel.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher));
        ASSERT_TRUE(panel.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        EXPECT_TRUE(waitUntil([&] { return registered.count() == round; })) << round;
        EXPECT_EQ(watcher.registered, QStringList{item.serviceName()});
        panel.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        panel.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
}

// A panel restarted at once: its watcher takes the name before its object answers and refuses
// the item's first call; a host registering with it shows that it answers now, and the item
// registers again then.
TEST(StatusNotifierItemTests, AnItemRefusedByAWatcherNotReadyYetRegistersOnceAHostDoes) {
    platform::testing::PrivateBus bus;
    QDBusConnection server = bus.connect();
    QDBusConnection panel = bus.connect();
    ASSERT_TRUE(server.isConnected()) << "dbus-daemon did not start";
    platform::SystemClock clock;
    platform::QtScheduler scheduler(clock);
    StatusNotifierItem item(scheduler, QStringLiteral("quenlot"), QStringLiteral("Quenlot"), menuPath);
    ASSERT_TRUE(item.exportOn(server));
    QSignalSpy registered(&item, &StatusNotifierItem::registered);

    FakeWatcher watcher;
    watcher.unready = 1;
    ASSERT_TRUE(panel.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher));
    ASSERT_TRUE(panel.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    ASSERT_TRUE(waitUntil([&] { return watcher.refused == 1; }));
    const auto hostRegistered = QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"),
                                                          QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                          QStringLiteral("StatusNotifierHostRegistered"));
    ASSERT_TRUE(panel.send(hostRegistered));
    EXPECT_TRUE(waitUntil([&] { return registered.count() == 1; }));
    EXPECT_EQ(watcher.registered, QStringList{item.serviceName()});
    panel.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    panel.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

// Any client of the bus can take the watcher's name and let it go, over and over: each new
// owner is registered with once the pace allows, not once per owner.
TEST(StatusNotifierItemTests, AWatcherNameThatComesAndGoesCostsOneRegistrationAtATime) {
    platform::testing::PrivateBus bus;
    QDBusConnection server = bus.connect();
    QDBusConnection panel = bus.connect();
    ASSERT_TRUE(server.isConnected()) << "dbus-daemon did not start";
    platform::VirtualClock clock;
    platform::VirtualScheduler scheduler(clock);
    StatusNotifierItem item(scheduler, QStringLiteral("quenlot"), QStringLiteral("Quenlot"), menuPath);
    ASSERT_TRUE(item.exportOn(server));
    QSignalSpy registered(&item, &StatusNotifierItem::registered);
    FakeWatcher watcher;
    ASSERT_TRUE(panel.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher));

    ASSERT_TRUE(testing::flapName(panel, QString::fromLatin1(StatusNotifierItem::watcherService), 100, server));
    QCoreApplication::processEvents();
    scheduler.advance(StatusNotifierItem::registrationGap);
    ASSERT_TRUE(waitUntil([&] { return registered.count() == 1; }));
    scheduler.advance(10);
    QCoreApplication::processEvents();
    EXPECT_EQ(watcher.registered.size(), 1);
    EXPECT_EQ(watcher.registered.value(0), item.serviceName());
    panel.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
}

} // namespace
} // namespace quenlot

#include "TrayExportTests.moc"
