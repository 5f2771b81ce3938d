#include "shell/Shell.h"

#include "model/AppDelegate.h"
#include "model/AppModel.h"
#include "storage/Log.h"

#include <utility>

namespace quenlot {

Shell::Shell(QDBusConnection bus, platform::UserDefaults& defaults, platform::Scheduler& scheduler, Options options,
             QObject* parent)
    : QObject(parent), bus_(std::move(bus)), options_(std::move(options)), doNotDisturb_(bus_, scheduler),
      ownedFilter_(std::make_unique<DriftFocusFilter>(defaults, doNotDisturb_)), filter_(ownedFilter_.get()),
      ownedRouter_(std::make_unique<WindowRequestRouter>()), router_(ownedRouter_.get()) {}

Shell::~Shell() { stop(); }

std::unique_ptr<FocusFilter> Shell::takeFocusFilter() { return std::move(ownedFilter_); }

std::unique_ptr<WindowOpener> Shell::takeWindowOpener() { return std::move(ownedRouter_); }

std::optional<CommandAnswer> Shell::start(AppModel& model, const ShellCommand& command) {
    if (model_) return std::nullopt;
    model_ = &model;
    auto hooks = options_.hooks;
    if (auto* delegate = options_.appDelegate) {
        hooks.openURL = [delegate](const std::string& url) { delegate->deliver({url}); };
    }
    actions_ = std::make_unique<ShellActions>(model, windows_, std::move(hooks));

    intentsBus_ = std::make_unique<IntentsBus>(*actions_);
    applicationBus_ = std::make_unique<ApplicationBus>(*actions_);
    focusFilterBus_ = std::make_unique<FocusFilterBus>(*filter_);
    if (bus_.isConnected()) registerIntents(bus_, *intentsBus_, *applicationBus_, *focusFilterBus_);
    // The bus may go and come back: the program stays, and its name and objects return with it.
    busGuard_ = std::make_unique<SessionBusGuard>(bus_, [this](QDBusConnection fresh) {
        if (!claimServiceName(fresh) || !registerIntents(fresh, *intentsBus_, *applicationBus_, *focusFilterBus_))
            return false;
        bus_ = fresh;
        if (tray_) tray_->moveToBus(fresh);
        doNotDisturb_.moveToBus(fresh);
        if (options_.busReturned) options_.busReturned(fresh);
        return true;
    });
    busGuard_->start();
    // The switch or the desktop's do-not-disturb changed: the model follows.
    connect(filter_, &DriftFocusFilter::declaresChanged, &model,
            [&model](bool declares) { model.setFocusModeDeclares(declares); });
    // The desktop may have answered only after the model's own read at its start.
    if (model.engine().focusModeDeclares != filter_->declares()) model.setFocusModeDeclares(filter_->declares());
    // A setting that reached the file writes again the switch the window gave the filter, where
    // the file did not take it: the file takes writes again.
    connect(model.settings(), &AppSettings::saved, filter_, &DriftFocusFilter::saveHeld);

    tray_ = std::make_unique<TrayMenu>(model, *actions_, options_.menu);
    // Without a tray the menu opens from the island only, which must then stay shown. The
    // tray's watcher answers in its own time.
    connect(tray_.get(), &TrayMenu::noTrayFound, this, [this] {
        if (model_) model_->setMenuOnlyOnIsland(true);
    });
    connect(tray_.get(), &TrayMenu::trayAppeared, this, [this] {
        hasTray_ = true;
        if (model_) model_->setMenuOnlyOnIsland(false);
    });
    hasTray_ = tray_->show(bus_);

    router_->attach(windows_, model.windowRequest());
    windows_.openAtLaunch(model.hasCompletedOnboarding(), model.opensWhatsNewAtLaunch());
    if (auto* delegate = options_.appDelegate) {
        delegate->openURL = [this](const std::string& url) { openURL(url); };
        // The addresses that came before the handler, in their order, once each.
        const auto waiting = std::exchange(delegate->pending, {});
        for (const auto& url : waiting) openURL(url);
    }
    return performCommand(*actions_, command, filter_);
}

void Shell::openURL(const std::string& url) {
    const auto name = windowOfURL(url);
    if (!name || !actions_) {
        Log::make("Shell").notice("Adresse ignorée : %{private}s", url);
        return;
    }
    actions_->openWindow(*name);
}

void Shell::stop() {
    if (!model_) return;
    busGuard_.reset();
    if (auto* delegate = options_.appDelegate) delegate->openURL = nullptr;
    if (bus_.isConnected()) {
        // The name goes first, and before the lock (held until the process ends): a launch from
        // now on finds no copy to call, and waits for this one to end to start in its place,
        // rather than calling objects that are gone or finding the name held with the lock free.
        bus_.unregisterService(QString::fromLatin1(intents::serviceName));
        bus_.unregisterObject(QString::fromLatin1(intents::intentsPath));
        bus_.unregisterObject(QString::fromLatin1(intents::applicationPath));
        bus_.unregisterObject(QString::fromLatin1(intents::focusFilterPath));
    }
    if (filter_) {
        disconnect(filter_, nullptr, model_, nullptr);
        disconnect(model_->settings(), nullptr, filter_, nullptr);
    }
    tray_.reset();
    hasTray_ = false;
    intentsBus_.reset();
    applicationBus_.reset();
    focusFilterBus_.reset();
    actions_.reset();
    model_ = nullptr;
}

void Shell::showMenuAt(QPoint globalPosition) {
    if (tray_) tray_->popup(globalPosition);
}

} // namespace quenlot

#include "moc_Shell.cpp"
