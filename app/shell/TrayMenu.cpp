#include "shell/TrayMenu.h"

#include "shell/DBusMenuExporter.h"
#include "shell/MenuBarIcon.h"
#include "shell/ShellActions.h"
#include "shell/StatusNotifierItem.h"

#include "model/AppModel.h"
#include "storage/Log.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QtGui/qguiapplication_platform.h>
#include <QKeySequence>
#include <QPixmap>
#include <QTimer>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace quenlot {

namespace {

// Written once when the desktop has no tray, and when one comes up later.
constexpr std::string_view noTray =
    "Pas de zone de notification : le menu s'ouvre d'un clic droit sur l'îlot de l'encoche";
constexpr std::string_view trayArrived = "Zone de notification apparue : l'icône y est placée";

const platform::Logger& shellLog() {
    static const platform::Logger logger = Log::make("Shell");
    return logger;
}

} // namespace

QIcon symbolIcon(const QString& symbol) {
    // The symbols the menu names, by the desktop's icon-theme names.
    static const std::map<QString, QString> names{
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("software-update-available-symbolic")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("pin.slash"), QStringLiteral("view-pin-symbolic")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start-symbolic")},
        {QStringLiteral("pause.fill"), QStringLiteral("media-playback-pause-symbolic")},
        {QStringLiteral("stop.circle"), QStringLiteral("media-playback-stop-symbolic")},
        {QStringLiteral("scope"), QStringLiteral("find-location-symbolic")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("tray.and.arrow.down"), QStringLiteral("document-save-symbolic")},
        {QStringLiteral("sun.max"), QStringLiteral("weather-clear-symbolic")},
        {QStringLiteral("calendar"), QStringLiteral("x-office-calendar-symbolic")},
        {QStringLiteral("tray.full"), QStringLiteral("mail-inbox-symbolic")},
        {QStringLiteral("note.text"), QStringLiteral("accessories-text-editor-symbolic")},
        {QStringLiteral("clock.arrow.trianglehead.counterclockwise.rotate.90"),
         QStringLiteral("document-open-recent-symbolic")},
    };
    const auto found = names.find(symbol);
    return found == names.end() ? QIcon() : QIcon::fromTheme(found->second);
}

TrayMenu::TrayMenu(AppModel& model, ShellActions& actions, Environment environment, Pace pace, QObject* parent)
    : QObject(parent), model_(model), actions_(actions), environment_(std::move(environment)), pace_(pace),
      menu_(std::make_unique<QMenu>()), look_(model.scheduler(), pace.gap, [this] { lookForTray(); }) {
    // Rebuilt after the change has settled: a command may change the state from inside the
    // action that is about to be replaced.
    auto* pending = new QTimer(this);
    pending->setSingleShot(true);
    pending->setInterval(0);
    connect(pending, &QTimer::timeout, this, &TrayMenu::rebuild);
    const auto later = [pending] { pending->start(); };
    connect(&model_, &AppModel::pausedUntilChanged, pending, later);
    connect(&model_, &AppModel::anchorChanged, pending, later);
    connect(&model_, &AppModel::anchorSinceChanged, pending, later);
    connect(&model_, &AppModel::isTaskPinnedChanged, pending, later);
    connect(&model_, &AppModel::focusMinutesLeftChanged, pending, later);
    connect(&model_.permissions(), &Permissions::isAccessibilityTrustedChanged, pending, later);
    storeObserver_ = model_.store().addChangeObserver([self = QPointer<QTimer>(pending)] {
        if (self) self->start();
    });
    // The elapsed times in the texts are as of the moment the menu opens.
    connect(menu_.get(), &QMenu::aboutToShow, this, &TrayMenu::rebuild);

    connect(&model_, &AppModel::pausedUntilChanged, this, &TrayMenu::refreshIcon);
    connect(&model_, &AppModel::focusMinutesLeftChanged, this, &TrayMenu::refreshIcon);
    connect(&model_.permissions(), &Permissions::isAccessibilityTrustedChanged, this, &TrayMenu::refreshIcon);
    // The template is drawn in the desktop's text colour, which a dark theme makes light: the
    // menu, a widget, hears of every change of the application's palette.
    menu_->installEventFilter(this);
    rebuild();
}

bool TrayMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menu_.get() && event->type() == QEvent::ApplicationPaletteChange) {
        shownDimmed_.reset();
        refreshIcon();
    }
    return QObject::eventFilter(watched, event);
}

TrayMenu::~TrayMenu() {
    model_.store().removeChangeObserver(storeObserver_);
    look_.cancel();
    // The bus objects read the menu: gone before it.
    item_.reset();
    dbusMenu_.reset();
}

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

xcb_connection_t* x11Connection() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* c, const QByteArray& name) {
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.constData()), nullptr);
    const xcb_atom_t value = atom ? atom->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(atom);
    return value;
}

// The selection an XEmbed tray of the default screen owns.
xcb_atom_t traySelection(xcb_connection_t* c) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return internAtom(c, "_NET_SYSTEM_TRAY_S" + QByteArray::number(x11->display() ? DefaultScreen(x11->display()) : 0));
}

// An XEmbed tray that starts says so to every client: a MANAGER message on the root window
// naming the tray selection (Qt listens to the root window for it). This hears it among the
// events Qt receives and calls back once the event is handled.
class XEmbedTrayAnnouncements final : public QAbstractNativeEventFilter {
public:
    XEmbedTrayAnnouncements(xcb_atom_t manager, xcb_atom_t selection, QObject* receiver, std::function<void()> announced)
        : manager_(manager), selection_(selection), receiver_(receiver), announced_(std::move(announced)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->format == 32 && client->type == manager_ && client->data.data32[1] == selection_) {
            QMetaObject::invokeMethod(receiver_, announced_, Qt::QueuedConnection);
        }
        return false;  // Qt's own tray tracking hears it as well
    }

private:
    xcb_atom_t manager_;
    xcb_atom_t selection_;
    QObject* receiver_;
    std::function<void()> announced_;
};

// The errors that say nobody holds the watcher's name; any other (a refusal, no answer in
// time) comes from a watcher that is there.
bool noWatcher(const QDBusError& error) {
    return error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::Disconnected ||
           error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

} // namespace

TrayMenu::TrayMenu(AppModel& model, ShellActions& actions, Environment environment, QObject* parent)
    : TrayMenu(model, actions, std::move(environment), Pace{}, parent) {}

void TrayMenu::watchBus() {
    // A tray that starts later (a panel started after us, or restarted) gets the item then.
    if (!bus_.isConnected()) return;
    bus_.connect(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService,
                 QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(trayMayHaveAppeared()));
    trayWatcher_ = std::make_unique<QDBusServiceWatcher>(watcherService, bus_, QDBusServiceWatcher::WatchForRegistration);
    connect(trayWatcher_.get(), &QDBusServiceWatcher::serviceRegistered, this, &TrayMenu::trayMayHaveAppeared);
}

void TrayMenu::stopWatchingBus() {
    if (!trayWatcher_) return;
    trayWatcher_.reset();
    bus_.disconnect(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService,
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(trayMayHaveAppeared()));
}

bool TrayMenu::show(const QDBusConnection& bus) {
    bus_ = bus;
    watchBus();
    // The older kind of tray, as lighter panels still give it: its atoms are asked once, and an
    // XEmbed tray that starts later says so.
    if (xcb_connection_t* c = x11Connection()) {
        manager_ = internAtom(c, "MANAGER");
        selection_ = traySelection(c);
        if (manager_ != XCB_ATOM_NONE && selection_ != XCB_ATOM_NONE) {
            xembedAnnouncements_ = std::make_unique<XEmbedTrayAnnouncements>(manager_, selection_, this,
                                                                             [this] { trayMayHaveAppeared(); });
        }
    }
    // The watcher is asked without waiting for it: a panel that hangs must not hold the program.
    // The first answer tells whether the program starts beside a tray.
    firstLook_ = true;
    look_.request();
    return false;
}

void TrayMenu::moveToBus(const QDBusConnection& bus) {
    stopWatchingBus();
    // What the old bus's watcher answers late tells nothing of the new one.
    look_.cancel();
    ++lookGeneration_;
    // Gone before the new ones take the same name and paths.
    item_.reset();
    dbusMenu_.reset();
    bus_ = bus;
    watchBus();
    // A watcher already on the new bus hears of the item once it answers; one that comes later, then.
    look_.request();
}

void TrayMenu::trayMayHaveAppeared() {
    if (inTray_ && (item_ || tray_)) return;
    // Merged with a look waiting or out, and paced: a watcher that says it a thousand times
    // costs a look a second.
    look_.request();
}

bool TrayMenu::xembedTrayRunning() const {
    xcb_connection_t* c = x11Connection();
    if (!c || selection_ == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

void TrayMenu::lookForTray() {
    if (inTray_ && (item_ || tray_)) {
        look_.finished();
        return;
    }
    if (!bus_.isConnected()) {
        settle(false);
        return;
    }
    // Asked of the watcher without Qt, whose own answer is kept for the life of the process
    // once given.
    QDBusMessage ask = QDBusMessage::createMethodCall(watcherService, QStringLiteral("/StatusNotifierWatcher"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(ask, pace_.deadlineMilliseconds), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, generation = lookGeneration_](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                if (generation != lookGeneration_) return;
                const QDBusPendingReply<QDBusVariant> reply = *done;
                // The item goes to the watcher as soon as there is one: its hosts read it from there.
                if (!tray_ && (!reply.isError() || !noWatcher(reply.error()))) makeStatusNotifierItem();
                settle(!reply.isError() && reply.value().variant().toBool());
            });
}

void TrayMenu::settle(bool hostRegistered) {
    const bool first = std::exchange(firstLook_, false);
    if (!inTray_ && (hostRegistered || xembedTrayRunning())) {
        xembedAnnouncements_.reset();
        // Qt picks the kind of tray the first time an item is made, so its own is made only for
        // an XEmbed tray, once one is there.
        if (!item_) makeTrayItem();
        inTray_ = true;
        if (!first) shellLog().info(trayArrived);
        emit trayAppeared();
    } else if (first && !inTray_) {
        shellLog().info(noTray);
        emit noTrayFound();
    }
    look_.finished();
}

bool TrayMenu::makeStatusNotifierItem() {
    if (item_) return true;
    const QString menuPath = QStringLiteral("/MenuBar");
    auto menu = std::make_unique<DBusMenuExporter>(*menu_);
    if (!menu->exportOn(bus_, menuPath)) {
        shellLog().error("Menu de la zone de notification non publié sur le bus de session");
        return false;
    }
    QString id = QCoreApplication::applicationName();
    if (id.isEmpty()) id = QStringLiteral("quenlot");
    auto item = std::make_unique<StatusNotifierItem>(model_.scheduler(), id,
                                                     QString::fromStdString(environment_.appDisplayName), menuPath);
    if (!item->exportOn(bus_)) {
        shellLog().error("Icône de la zone de notification non publiée sur le bus de session");
        return false;
    }
    connect(item.get(), &StatusNotifierItem::menuRequested, this, &TrayMenu::popup);
    dbusMenu_ = std::move(menu);
    item_ = std::move(item);
    shownDimmed_.reset();
    refreshIcon();
    return true;
}

void TrayMenu::makeTrayItem() {
    if (tray_) return;
    tray_ = std::make_unique<QSystemTrayIcon>();
    tray_->setContextMenu(menu_.get());
    // A left click opens the same menu where the tray reports clicks instead of opening it.
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && !tray_->geometry().isEmpty()) {
            popup(tray_->geometry().bottomLeft());
        }
    });
    shownDimmed_.reset();
    refreshIcon();
    // Shown whatever Qt thinks of the tray now: a tray that comes back later takes it up.
    tray_->show();
}

void TrayMenu::popup(QPoint globalPosition) {
    rebuild();
    menu_->popup(globalPosition);
}

MenuState TrayMenu::state() const {
    MenuState state;
    state.now = model_.clock().now();
    state.pendingVersion = environment_.pendingVersion();
    state.accessibilityTrusted = model_.permissions().isAccessibilityTrusted();
    state.storageFailing = model_.store().isFailing();
    state.anchor = model_.anchor();
    state.anchorSince = model_.anchorSince();
    state.isPinned = model_.isTaskPinned();
    state.pausedUntil = model_.pausedUntil();
    state.focusMinutesLeft = model_.focusMinutesLeft();
    // The rows the menu shows and the count over them; never every thought.
    auto open = model_.store().oldestOpenParkedThoughts(menuThoughtLimit);
    state.openThoughts = std::move(open.oldest);
    state.openThoughtCount = open.count;
    state.recentNotes = model_.store().recentNotes(menuNoteLimit);
    for (const auto& shortcut : Shortcuts::all) {
        const QString keys = environment_.shortcutKeys(shortcut.name);
        if (!keys.isEmpty()) state.shortcutKeys.emplace(std::string(shortcut.name), keys);
    }
    state.shortVersion = environment_.shortVersion;
    state.appDisplayName = environment_.appDisplayName;
    return state;
}

bool TrayMenu::isDimmed() const { return model_.isInactive(); }

QString TrayMenu::label() const {
    return MenuBarIcon::label(QString::fromStdString(environment_.appDisplayName), model_.focusMinutesLeft());
}

QString TrayMenu::minutesLabel() const { return MenuBarIcon::minutesText(model_.focusMinutesLeft()); }

namespace {

// Whether two lists of entries make the same actions in the same places: then the menu's
// actions are updated where they stand instead of being replaced.
bool sameShape(const std::vector<MenuEntry>& a, const std::vector<MenuEntry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].command.has_value() != b[i].command.has_value()) return false;
        if (!sameShape(a[i].children, b[i].children)) return false;
    }
    return true;
}

} // namespace

void TrayMenu::rebuild() {
    auto entries = buildMenu(state(), environment_.formats);
    // A desktop's tray shows the menu through its own copy and clicks its items by their ids:
    // replacing the actions on every change (the elapsed times change each minute, the store at
    // any time) would give them new ids, and a click on what the tray shows would reach nothing.
    if (!shown_.empty() && sameShape(shown_, entries)) {
        update(*menu_, shown_, entries);
    } else {
        // Submenus are children of the menu; clear() leaves them behind.
        for (auto* submenu : menu_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) submenu->deleteLater();
        commands_.clear();
        menu_->clear();
        fill(*menu_, entries);
    }
    shown_ = std::move(entries);
}

void TrayMenu::refreshIcon() {
    if (!tray_ && !item_) return;
    const bool dimmed = isDimmed();
    if (shownDimmed_ != dimmed) {
        const QIcon icon = MenuBarIcon::icon(dimmed, QGuiApplication::palette().color(QPalette::WindowText));
        if (tray_) tray_->setIcon(icon);
        if (item_) {
            // The sizes panels draw at, each drawn afresh from the drawing.
            QList<QImage> sizes;
            for (const int side : {16, 22, 24, 32, 48}) sizes << icon.pixmap(side, side).toImage();
            item_->setIcon(sizes);
        }
        shownDimmed_ = dimmed;
    }
    if (tray_) tray_->setToolTip(label());
    if (item_) {
        item_->setToolTip(label());
        const QString minutes = minutesLabel();
        // The host keeps room for the widest text of as many digits.
        QString guide = minutes;
        for (auto& c : guide) {
            if (c.isDigit()) c = QLatin1Char('8');
        }
        item_->setLabel(minutes, guide);
    }
}

QIcon TrayMenu::iconOf(const MenuEntry& entry) const {
    if (entry.iconBundleID.empty()) return symbolIcon(entry.symbol);
    QPixmap pixmap = environment_.appIcon(entry.iconBundleID).pixmap(16, 16);
    if (pixmap.isNull()) {
        pixmap = QPixmap(16, 16);
        pixmap.fill(Qt::transparent);
    }
    return QIcon(pixmap);
}

void TrayMenu::fill(QMenu& menu, const std::vector<MenuEntry>& entries) {
    for (const auto& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::divider:
            menu.addSeparator();
            break;
        case MenuEntry::Kind::submenu: {
            auto* submenu = menu.addMenu(iconOf(entry), menuLabel(entry));
            fill(*submenu, entry.children);
            break;
        }
        case MenuEntry::Kind::text: {
            auto* action = menu.addAction(menuLabel(entry));
            action->setEnabled(false);
            break;
        }
        case MenuEntry::Kind::action: {
            auto* action = menu.addAction(iconOf(entry), menuLabel(entry));
            if (!entry.shortcut.isEmpty()) action->setShortcut(QKeySequence(entry.shortcut));
            // Shown beside the text; it acts only while the menu itself has the keyboard, since
            // the global shortcut does the work everywhere else.
            action->setShortcutContext(Qt::WidgetShortcut);
            commands_.insert_or_assign(action, *entry.command);
            connect(action, &QAction::triggered, this, [this, action] {
                const auto found = commands_.find(action);
                if (found == commands_.end()) return;
                // After the menu has closed and its action is done with.
                QTimer::singleShot(0, this, [this, command = found->second] { actions_.perform(command); });
            });
            break;
        }
        }
    }
}

void TrayMenu::update(QMenu& menu, const std::vector<MenuEntry>& shown, const std::vector<MenuEntry>& entries) {
    const auto actions = menu.actions();
    for (std::size_t i = 0; i < entries.size() && i < static_cast<std::size_t>(actions.size()); ++i) {
        QAction* action = actions[static_cast<qsizetype>(i)];
        const MenuEntry& before = shown[i];
        const MenuEntry& entry = entries[i];
        if (entry.kind == MenuEntry::Kind::divider) continue;
        // Each setter leaves an unchanged value alone, so the tray hears only of real changes.
        action->setText(menuLabel(entry));
        if (entry.symbol != before.symbol || entry.iconBundleID != before.iconBundleID) action->setIcon(iconOf(entry));
        if (entry.kind == MenuEntry::Kind::submenu) {
            if (auto* submenu = action->menu()) update(*submenu, before.children, entry.children);
            continue;
        }
        if (entry.shortcut != before.shortcut) action->setShortcut(QKeySequence(entry.shortcut));
        if (entry.command) commands_.insert_or_assign(action, *entry.command);
    }
}

} // namespace quenlot

#include "moc_TrayMenu.cpp"
