#pragma once

// The tray item and its menu. The icon shows whether the program is watching; the menu is
// built from the model's state by buildMenu and brought up to date when that state changes and
// each time it opens. Where the desktop has no tray, the same menu opens from the notch's island on a
// right click (popup).
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "shell/MenuModel.h"
#include "shell/PacedLook.h"
#endif

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quenlot {

class AppModel;
class DBusMenuExporter;
class ShellActions;
class StatusNotifierItem;

class TrayMenu final : public QObject {
    Q_OBJECT
public:
    // What the menu reads outside the model.
    struct Environment {
        std::string appDisplayName = "Quenlot";
        std::string shortVersion = "1.0";
        // The version of a downloaded update waiting to be installed.
        std::function<std::optional<std::string>()> pendingVersion = [] { return std::nullopt; };
        // The keys recorded for a global shortcut name, as the user reads them; empty for none.
        std::function<QString(std::string_view name)> shortcutKeys = [](std::string_view) { return QString(); };
        // The icon of an application, by its identifier.
        std::function<QIcon(const std::string& bundleID)> appIcon = [](const std::string&) { return QIcon(); };
        MenuFormats formats = MenuFormats::system();
    };

    // How the tray is looked for: a look at most every `gap` seconds, each waiting at most
    // `deadlineMilliseconds` for the watcher's answer.
    struct Pace {
        platform::Duration gap = 1.0;
        int deadlineMilliseconds = 2000;
    };

    TrayMenu(AppModel& model, ShellActions& actions, Environment environment, QObject* parent = nullptr);
    TrayMenu(AppModel& model, ShellActions& actions, Environment environment, Pace pace, QObject* parent = nullptr);
    ~TrayMenu() override;

    // Shows the tray item where the desktop has a tray, once its watcher has answered (or the
    // deadline has passed): trayAppeared then, or noTrayFound (and a log line) where it has none.
    // Our own item and its menu go on `bus`, where the watcher of a tray is looked for. False:
    // nothing waits for the answer.
    bool show(const QDBusConnection& bus);
    // The session bus came back on a new connection: the item and its menu, which belonged to
    // the old one, are put on it, and a tray is looked for there.
    void moveToBus(const QDBusConnection& bus);
    // Opens the menu at a point of the screen: the notch's island calls it on a right click.
    void popup(QPoint globalPosition);

    MenuState state() const;
    QMenu& menu() { return *menu_; }
    // The tray item: our own on the session bus where a StatusNotifierWatcher runs, Qt's in an
    // XEmbed tray otherwise; null before a tray is there.
    StatusNotifierItem* statusNotifierItem() { return item_.get(); }
    QSystemTrayIcon* trayIcon() { return tray_.get(); }
    // Whether the icon is drawn dimmed, the text of its tooltip, and the text beside it where the
    // tray shows one (the focus minutes left).
    bool isDimmed() const;
    QString label() const;
    QString minutesLabel() const;

public slots:
    void rebuild();
    void refreshIcon();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A tray holds the item now (found at the start, or come up after it).
    void trayAppeared();
    // The start's look found no tray: the menu opens from the island only.
    void noTrayFound();

private slots:
    void trayMayHaveAppeared();

private:
    // Hears of a watcher or a host that comes to the bus later.
    void watchBus();
    void stopWatchingBus();
    void makeTrayItem();
    // One look for a tray: the watcher asked for a host, then the XEmbed selection.
    void lookForTray();
    void settle(bool hostRegistered);
    bool xembedTrayRunning() const;
    // Our own item on the session bus, with the menu beside it; false where the bus refuses them.
    bool makeStatusNotifierItem();
    void fill(QMenu& menu, const std::vector<MenuEntry>& entries);
    // Brings the actions of `menu`, filled from `shown`, to `entries` of the same shape.
    void update(QMenu& menu, const std::vector<MenuEntry>& shown, const std::vector<MenuEntry>& entries);
    QIcon iconOf(const MenuEntry& entry) const;

    AppModel& model_;
    ShellActions& actions_;
    Environment environment_;
    Pace pace_;
    QDBusConnection bus_{QString()};
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<DBusMenuExporter> dbusMenu_;
    std::unique_ptr<StatusNotifierItem> item_;
    // A tray shows the item (a host is registered with the watcher, or an XEmbed tray holds it).
    bool inTray_ = false;
    std::unique_ptr<QDBusServiceWatcher> trayWatcher_;
    std::unique_ptr<QAbstractNativeEventFilter> xembedAnnouncements_;
    std::optional<bool> shownDimmed_;
    // What the menu shows now, and the command of each of its actions.
    std::vector<MenuEntry> shown_;
    std::map<const QAction*, MenuCommand> commands_;
    std::uint64_t storeObserver_ = 0;
    PacedLook look_;
    // An answer to a look made on a bus since left tells nothing.
    int lookGeneration_ = 0;
    bool firstLook_ = false;
    std::uint32_t manager_ = 0;
    std::uint32_t selection_ = 0;
};

// The icon of a symbol name from the desktop's icon theme; a null icon where it has none.
QIcon symbolIcon(const QString& symbol);

} // namespace quenlot
