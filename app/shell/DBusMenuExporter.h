#pragma once

// The tray menu on the session bus as a desktop panel reads it (com.canonical.dbusmenu): the
// panel draws its own copy from the layout and clicks items by their ids. Each action keeps its
// id for as long as it lives, so a panel that clicks after asking for the menu to be brought up
// to date reaches the action it showed.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class QAction;
class QMenu;

namespace quenlot {

// (ia{sv}av): an item with its properties and its children.
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};

// (ia{sv}): an item's properties, as ItemsPropertiesUpdated and GetGroupProperties give them.
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};

// (ias): the properties an item no longer has.
struct DBusMenuItemKeys {
    int id = 0;
    QStringList names;
};

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item);

// A menu text as the protocol writes it: '_' marks the mnemonic, so a literal one is doubled;
// Qt's '&' mnemonic becomes '_' and its "&&" a literal '&'.
QString dbusMenuLabel(const QString& text);

class DBusMenuExporter final : public QObject {
    Q_OBJECT
public:
    static constexpr uint version = 3;
    // The most ids, property names or events one call may give: far more than any menu has.
    static constexpr qsizetype listLimit = 1024;

    explicit DBusMenuExporter(QMenu& menu, QObject* parent = nullptr);
    ~DBusMenuExporter() override;

    // Serves the menu at `path` of `bus`; false when the path is taken.
    bool exportOn(const QDBusConnection& bus, const QString& path);

    // The root menu is item 0.
    int idOf(const QAction* action) const;
    QAction* actionOf(int id) const;
    uint revision() const { return revision_; }

    // The layout below `parentId`, `depth` levels deep (-1 for all), with only the named
    // properties (all for none); none for an unknown id.
    std::optional<DBusMenuLayoutItem> layout(int parentId, int depth, const QStringList& names = {});
    // The properties of the item `id` (all for no names); none for an unknown id.
    std::optional<QVariantMap> properties(int id, const QStringList& names = {});
    // The panel is about to show the item's menu: the menu is brought up to date, and the
    // answer says whether the panel must read the layout again.
    bool aboutToShow(int id);
    // The same for several items at once, each menu brought up to date once: the ids whose
    // menus the panel must read again, and the ids unknown.
    struct ShowAnswer {
        QList<int> updates;
        QList<int> unknown;
    };
    ShowAnswer aboutToShow(const QList<int>& ids);
    // An event on an item ("clicked", "opened", "closed"); false for an unknown id.
    bool event(int id, const QString& eventId);
    // Several events, each menu opened brought up to date once; the ids unknown.
    QList<int> events(const QList<std::pair<int, QString>>& events);
    // QObject's own event handler stays callable beside the overload above.
    using QObject::event;
    // Sends now the changes gathered since the last signals.
    bool flush();

signals:
    void layoutUpdated(uint revision, int parent);
    void itemsPropertiesUpdated(const QList<DBusMenuItemProperties>& updated, const QList<DBusMenuItemKeys>& removed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Adaptor;
    QMenu* menuOf(int id) const;
    int assignId(QAction* action);
    QVariantMap allProperties(const QAction* action) const;
    DBusMenuLayoutItem itemFor(int id, QMenu* submenu, int depth, const QStringList& names);
    // The menus' actions now: the children of each item, and each item's properties.
    void snapshot(std::map<int, std::vector<int>>& children, std::map<int, QVariantMap>& properties);

    QMenu& menu_;
    std::unordered_map<const QAction*, int> ids_;
    std::map<int, QPointer<QAction>> actions_;
    int nextId_ = 1;
    uint revision_ = 1;
    std::map<int, std::vector<int>> shownChildren_;
    std::map<int, QVariantMap> shownProperties_;
    QTimer pending_;
    std::unique_ptr<Adaptor> adaptor_;
    QDBusConnection bus_{QString()};
    QString path_;
};

} // namespace quenlot

Q_DECLARE_METATYPE(quenlot::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(quenlot::DBusMenuItemProperties)
Q_DECLARE_METATYPE(quenlot::DBusMenuItemKeys)
