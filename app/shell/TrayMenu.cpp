#include "shell/TrayMenu.h"

#include "shell/MenuBarIcon.h"
#include "shell/ShellActions.h"

#include "model/AppModel.h"
#include "storage/Log.h"

#include <QAction>
#include <QKeySequence>
#include <QPixmap>
#include <QTimer>

#include <map>

namespace quenlot {

namespace {

// Written once when the desktop has no tray.
constexpr std::string_view noTray =
    "Pas de zone de notification : le menu s'ouvre d'un clic droit sur l'îlot de l'encoche";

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

TrayMenu::TrayMenu(AppModel& model, ShellActions& actions, Environment environment, QObject* parent)
    : QObject(parent), model_(model), actions_(actions), environment_(std::move(environment)),
      menu_(std::make_unique<QMenu>()), tray_(std::make_unique<QSystemTrayIcon>()) {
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

    tray_->setContextMenu(menu_.get());
    // A left click opens the same menu where the tray reports clicks instead of opening it.
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && !tray_->geometry().isEmpty()) {
            popup(tray_->geometry().bottomLeft());
        }
    });
    rebuild();
    refreshIcon();
}

TrayMenu::~TrayMenu() { model_.store().removeChangeObserver(storeObserver_); }

bool TrayMenu::show() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        shellLog().info(noTray);
        return false;
    }
    tray_->show();
    return true;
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
    state.anchor = model_.anchor();
    state.anchorSince = model_.anchorSince();
    state.isPinned = model_.isTaskPinned();
    state.pausedUntil = model_.pausedUntil();
    state.focusMinutesLeft = model_.focusMinutesLeft();
    state.openThoughts = model_.store().openParkedThoughts(Date::distantPast());
    state.recentNotes = model_.store().recentNotes(menuNoteLimit);
    for (const auto& shortcut : Shortcuts::all) {
        const QString keys = environment_.shortcutKeys(shortcut.name);
        if (!keys.isEmpty()) state.shortcutKeys.emplace(std::string(shortcut.name), keys);
    }
    state.shortVersion = environment_.shortVersion;
    state.appDisplayName = environment_.appDisplayName;
    return state;
}

bool TrayMenu::isDimmed() const {
    return model_.pausedUntil().has_value() || !model_.permissions().isAccessibilityTrusted();
}

QString TrayMenu::label() const {
    return MenuBarIcon::label(QString::fromStdString(environment_.appDisplayName), model_.focusMinutesLeft());
}

void TrayMenu::rebuild() {
    // Submenus are children of the menu; clear() leaves them behind.
    for (auto* submenu : menu_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) submenu->deleteLater();
    menu_->clear();
    fill(*menu_, buildMenu(state(), environment_.formats));
}

void TrayMenu::refreshIcon() {
    const bool dimmed = isDimmed();
    if (shownDimmed_ != dimmed) {
        tray_->setIcon(MenuBarIcon::icon(dimmed));
        shownDimmed_ = dimmed;
    }
    tray_->setToolTip(label());
}

void TrayMenu::fill(QMenu& menu, const std::vector<MenuEntry>& entries) {
    for (const auto& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::divider:
            menu.addSeparator();
            break;
        case MenuEntry::Kind::submenu: {
            auto* submenu = menu.addMenu(symbolIcon(entry.symbol), menuLabel(entry));
            fill(*submenu, entry.children);
            break;
        }
        case MenuEntry::Kind::text: {
            auto* action = menu.addAction(menuLabel(entry));
            action->setEnabled(false);
            break;
        }
        case MenuEntry::Kind::action: {
            QIcon icon = symbolIcon(entry.symbol);
            if (!entry.iconBundleID.empty()) {
                QPixmap pixmap = environment_.appIcon(entry.iconBundleID).pixmap(16, 16);
                if (pixmap.isNull()) {
                    pixmap = QPixmap(16, 16);
                    pixmap.fill(Qt::transparent);
                }
                icon = QIcon(pixmap);
            }
            auto* action = menu.addAction(icon, menuLabel(entry));
            if (!entry.shortcut.isEmpty()) {
                // Shown beside the text; it acts only while the menu itself has the keyboard,
                // since the global shortcut does the work everywhere else.
                action->setShortcut(QKeySequence(entry.shortcut));
                action->setShortcutContext(Qt::WidgetShortcut);
            }
            const MenuCommand command = *entry.command;
            connect(action, &QAction::triggered, this, [this, command] {
                // After the menu has closed and its action is done with.
                QTimer::singleShot(0, this, [this, command] { actions_.perform(command); });
            });
            break;
        }
        }
    }
}

} // namespace quenlot
