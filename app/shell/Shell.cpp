#include "shell/Shell.h"

#include "model/AppModel.h"

namespace quenlot {

Shell::Shell(QDBusConnection bus, platform::UserDefaults& defaults, Options options, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), options_(std::move(options)), doNotDisturb_(bus_),
      ownedFilter_(std::make_unique<DriftFocusFilter>(defaults, doNotDisturb_)), filter_(ownedFilter_.get()),
      ownedRouter_(std::make_unique<WindowRequestRouter>()), router_(ownedRouter_.get()) {}

Shell::~Shell() { stop(); }

std::unique_ptr<FocusFilter> Shell::takeFocusFilter() { return std::move(ownedFilter_); }

std::unique_ptr<WindowOpener> Shell::takeWindowOpener() { return std::move(ownedRouter_); }

void Shell::start(AppModel& model, const ShellCommand& command) {
    if (model_) return;
    model_ = &model;
    actions_ = std::make_unique<ShellActions>(model, windows_, options_.hooks);

    intentsBus_ = std::make_unique<IntentsBus>(*actions_);
    applicationBus_ = std::make_unique<ApplicationBus>(*actions_);
    focusFilterBus_ = std::make_unique<FocusFilterBus>(*filter_);
    if (bus_.isConnected()) registerIntents(bus_, *intentsBus_, *applicationBus_, *focusFilterBus_);
    // The switch or the desktop's do-not-disturb changed: the model follows.
    connect(filter_, &DriftFocusFilter::declaresChanged, &model,
            [&model](bool declares) { model.setFocusModeDeclares(declares); });
    // The desktop may have answered only after the model's own read at its start.
    if (model.engine().focusModeDeclares != filter_->declares()) model.setFocusModeDeclares(filter_->declares());

    tray_ = std::make_unique<TrayMenu>(model, *actions_, options_.menu);
    hasTray_ = tray_->show();

    router_->attach(windows_, model.windowRequest());
    windows_.openAtLaunch(model.hasCompletedOnboarding(), model.opensWhatsNewAtLaunch());
    performCommand(*actions_, command, filter_);
}

void Shell::stop() {
    if (!model_) return;
    if (bus_.isConnected()) {
        bus_.unregisterObject(QString::fromLatin1(intents::intentsPath));
        bus_.unregisterObject(QString::fromLatin1(intents::applicationPath));
        bus_.unregisterObject(QString::fromLatin1(intents::focusFilterPath));
    }
    if (filter_) disconnect(filter_, nullptr, model_, nullptr);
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
