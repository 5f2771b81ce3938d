#include "settings/SettingsWindow.h"

#include "settings/AboutPaneModel.h"
#include "settings/BackgroundPortal.h"
#include "settings/CalendarAccessModel.h"
#include "settings/DayPaneModel.h"
#include "settings/FileChoosers.h"
#include "settings/GeneralPaneModel.h"
#include "settings/NotesPaneModel.h"
#include "settings/PrivacyPaneModel.h"
#include "settings/RemindersPaneModel.h"
#include "settings/SettingsPane.h"

#include "model/AppModel.h"
#include "notch/AppIcons.h"
#include "notch/Kit.h"
#include "shortcuts/ShortcutRecorderField.h"
#include "windows/kit/WindowKit.h"

#include <QIcon>
#include <QProcess>
#include <QStandardPaths>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickWindow>

namespace quenlot {

namespace {

// Application icons for the views by theme name or file path ("image://appicon/<name>", a path
// with its leading slash): a file that is none we read shows nothing.
class AppIconProvider final : public QQuickImageProvider {
public:
    AppIconProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}
    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requested) override {
        const QSize wanted = requested.isValid() ? requested : QSize(64, 64);
        const QIcon icon = id.startsWith(QLatin1Char('/')) ? AppIcons::fileIcon(id) : QIcon::fromTheme(id);
        QPixmap pixmap = icon.isNull() ? QPixmap() : icon.pixmap(wanted);
        if (size) *size = pixmap.size();
        return pixmap;
    }
};

} // namespace

SettingsWindow::SettingsWindow(AppModel& model, Services services, QObject* parent)
    : QObject(parent), model_(model), services_(std::move(services)) {
    general_ = new GeneralPaneModel(LoginItem(services_.loginItem), services_.anyScreenHasNotch, this);
    {
        auto* portal = new BackgroundPortal(services_.portalBus, this);
        portal_ = portal;
        std::function<QString(const QString&)> find = services_.findProgram;
        if (!find) find = [](const QString& name) { return QStandardPaths::findExecutable(name); };
        std::function<void(const std::vector<QString>&)> launch = services_.launchProgram;
        // Started directly, without a shell.
        if (!launch) {
            launch = [](const std::vector<QString>& command) {
                QProcess::startDetached(command.front(), QStringList(command.begin() + 1, command.end()));
            };
        }
        general_->setApproval(portal, startupSettingsCommand(find), std::move(launch));
    }
    notes_ = new NotesPaneModel(model_.suggester(), this);
    day_ = new DayPaneModel(*model_.settings(), this);
    // The row's choosers are asked for only from the window, once its engine is made.
    calendar_ = new CalendarAccessModel(
        model_.calendarMonitor(), services_.workspace, services_.calendarFolder,
        {model_.scheduler(), model_.workerMode()}, [this] { return engine_ && quickChoosersLoad(*engine_); }, this);
    auto applications = services_.installedApplications;
    if (!applications) {
        applications = [&workspace = services_.workspace] { return installedApplications(workspace); };
    }
    reminders_ = new RemindersPaneModel(model_, services_.workspace, std::move(applications), this);
    privacy_ = new PrivacyPaneModel({model_.permissions(), services_.trust, services_.workspace, services_.dataFolder,
                                     services_.eraseAllData, &model_.store()},
                                    this);

    AboutPaneModel::Services about;
    about.appDisplayName = services_.appDisplayName;
    about.version = services_.shortVersion;
    about.websiteURL = services_.websiteURL;
    about.supportAddress = services_.supportAddress;
    about.updater = services_.updater;
    about.openURL = [&workspace = services_.workspace](const QString& url) {
        platform::detach([](platform::Workspace& workspace, std::string url) -> platform::Task<> {
            auto opening = workspace.openURL(url);
            co_await std::move(opening);
        }(workspace, url.toStdString()));
    };
    about.openWindow = services_.openWindow;
    about.now = [&model] { return model.clock().now(); };
    about_ = new AboutPaneModel(std::move(about), this);

    connect(&model_, &AppModel::settingsPaneChanged, this, &SettingsWindow::selectedPaneChanged);
}

SettingsWindow::~SettingsWindow() {
    delete window_.data();
}

QQuickWindow* SettingsWindow::window() const { return qobject_cast<QQuickWindow*>(window_.data()); }

QString SettingsWindow::selectedPane() const {
    const auto raw = rawValue(model_.settingsPane().value_or(SettingsPane::general));
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

void SettingsWindow::moveToBus(const QDBusConnection& bus) { portal_->moveToBus(bus); }

void SettingsWindow::setSelectedPane(const QString& raw) {
    if (const auto pane = settingsPaneFromRawValue(raw.toStdString())) model_.setSettingsPane(*pane);
}

QVariantList SettingsWindow::panes() const {
    QVariantList list;
    const auto text = [](std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); };
    for (const auto& pane : settingsPanes()) {
        QString heading;
        if (pane.pane == SettingsPane::reminders) heading = tr("Features");
        // The application's name, as given, not looked up in the string table.
        if (pane.pane == SettingsPane::privacy) heading = services_.appDisplayName;
        list.append(QVariantMap{{QStringLiteral("raw"), text(rawValue(pane.pane))},
                                {QStringLiteral("title"), tr(std::string(pane.title).c_str())},
                                {QStringLiteral("symbol"), text(pane.symbol)},
                                {QStringLiteral("color"), text(pane.color)},
                                {QStringLiteral("heading"), heading}});
    }
    return list;
}

void SettingsWindow::show() {
    if (!window_) {
        if (!engine_) {
            engine_ = std::make_unique<QQmlEngine>();
            registerWindowKit(*engine_);
            // The panes draw the notch's symbols and tiles, and the global shortcuts' recorders.
            Kit::prepareEngine(*engine_);
            registerShortcutsQmlModule(*engine_);
            engine_->addImageProvider(QStringLiteral("appicon"), new AppIconProvider);
        }
        QQmlComponent component(engine_.get(), QUrl(QStringLiteral("qrc:/qt/qml/Quenlot/Settings/SettingsWindowView.qml")));
        // Qt 6.4 crashes on creating a component that failed to load: report it instead.
        if (!component.isReady()) {
            qWarning("Settings window: %s", qPrintable(component.errorString()));
            return;
        }
        QObject* object = component.createWithInitialProperties({
            {QStringLiteral("window"), QVariant::fromValue<QObject*>(this)},
            {QStringLiteral("settings"), QVariant::fromValue<QObject*>(model_.settings())},
            {QStringLiteral("general"), QVariant::fromValue<QObject*>(general_)},
            {QStringLiteral("notes"), QVariant::fromValue<QObject*>(notes_)},
            {QStringLiteral("day"), QVariant::fromValue<QObject*>(day_)},
            {QStringLiteral("calendar"), QVariant::fromValue<QObject*>(calendar_)},
            {QStringLiteral("reminders"), QVariant::fromValue<QObject*>(reminders_)},
            {QStringLiteral("privacy"), QVariant::fromValue<QObject*>(privacy_)},
            {QStringLiteral("about"), QVariant::fromValue<QObject*>(about_)},
        });
        window_ = qobject_cast<QQuickWindow*>(object);
        if (!window_) {
            qWarning("Settings window: %s", qPrintable(component.errorString()));
            delete object;
            return;
        }
    } else {
        // Shown again: the panes' rows read the system's state afresh.
        general_->refresh();
        notes_->refresh();
        calendar_->refresh();
    }
    window_->show();
    window_->raise();
    window_->requestActivate();
}

} // namespace quenlot

#include "moc_SettingsWindow.cpp"
