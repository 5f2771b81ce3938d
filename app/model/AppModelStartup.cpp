// Construction and start-up: every service made in a fixed order, the state restored from the
// user defaults, then the services, shortcuts, callbacks and loops started.
#include "model/AppModel.h"

#include "ContextCore/Json.h"

#include <QPointer>

#include <set>
#include <utility>

namespace quenlot {

namespace {

// The engine shares its clock; the model's clock outlives the engine, so nothing is owned.
std::shared_ptr<const WallClock> unowned(const WallClock& clock) {
    return std::shared_ptr<const WallClock>(std::shared_ptr<const WallClock>(), &clock);
}

} // namespace

AppModel::AppModel(Store& store, AppServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      store_(store),
      calendar_(services_.clock.calendar()),
      updater_(std::move(services_.updater)),
      notch_(std::move(services_.notch)),
      suggester_(std::make_unique<ResumeSuggester>(services_.languageModel, services_.scheduler,
                                                   services_.loggers.intelligence)),
      calendarMonitor_(std::make_unique<CalendarMonitor>(services_.calendarStore)),
      microphone_(std::make_unique<MicrophoneMonitor>(services_.audioInput, services_.scheduler,
                                                      services_.loggers.engine)),
      summarizer_(std::make_unique<DaySummarizer>(services_.languageModel, services_.scheduler,
                                                  services_.loggers.intelligence)),
      relatedClassifier_(std::make_unique<RelatedClassifier>(services_.languageModel, services_.scheduler,
                                                             services_.loggers.intelligence)),
      permissions_(std::make_unique<Permissions>(services_.trust, services_.scheduler, services_.loggers.permissions)),
      settings_(std::make_unique<AppSettings>(services_.defaults, services_.clock, calendar_,
                                              services_.bundleIdentifier, services_.loggers.persistence)),
      ax_(std::make_unique<AccessibilityClient>(services_.windows, services_.scheduler, services_.workerMode,
                                                services_.loggers.accessibility)),
      browsers_(std::make_unique<BrowserTabsReader>(services_.browserTabs, services_.scheduler, services_.workerMode,
                                                    services_.loggers.browsers)),
      monitor_(std::make_unique<ActivityMonitor>(*permissions_, *ax_, *browsers_, services_.workspace,
                                                 services_.scheduler, services_.clock, services_.loggers.activity)),
      idle_(std::make_unique<IdleMonitor>(services_.idleSession, services_.scheduler,
                                          settings_->thresholds().idleThreshold, services_.loggers.engine)),
      projectRoots_(std::make_unique<ProjectRoots>(services_.files, services_.scheduler, services_.workerMode)),
      engine_(unowned(services_.clock), settings_->thresholds(), settings_->effectiveIgnoredBundleIDs(), calendar_) {
    // A setting the file refused (a full disk) is written once it takes writes again.
    settings_->retryWith(services_.scheduler);
    restoreState();
    dayPlanNotBefore_ = services_.clock.now() + dayPlanDelayAtLaunch;

    // A working set that does not decode leaves the engine's empty one; it is overwritten at
    // the next save.
    if (const auto value = services_.defaults.value(Keys::workingSet); value && value->data()) {
        const auto& data = *value->data();
        const auto decoded =
            decodeText<WorkingSet>(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        if (decoded) {
            engine_.workingSet = *decoded;
            savedWorkingSet_ = *decoded;
            setLearnedLinks(savedWorkingSet_.linkedMembers());
        }
    }

    notch_->model().onAction = [self = QPointer<AppModel>(this)](const NotchAction& action) {
        if (self) self->handle(action);
    };

    // The tray icon dims while paused or without the window permission.
    lastIsInactive_ = isInactive();
    connect(this, &AppModel::pausedUntilChanged, this, &AppModel::updateIsInactive);
    connect(permissions_.get(), &Permissions::isAccessibilityTrustedChanged, this, &AppModel::updateIsInactive);
}

AppModel::~AppModel() {
    // The time since the last write of each line counts, whatever the moment of the quit: not
    // the session's last 15 s mark, nor a row for a session of seconds. Time the process stood
    // still before the quit (stopped, then ended) is away, as at any look.
    noticeUnseenTime();
    if (focusSession_) finishFocusLine(*focusSession_, services_.clock.now());
    if (openVisit_) followOpenVisit(true);
    // Loops and tasks that resume while the members go away must not touch them.
    *alive_ = false;
    tickTimer_.cancel();
    if (storeMoveObserver_ != 0) store_.removeChangeObserver(storeMoveObserver_);
    // Flows waiting on the blocking services (a capture, going back, a restore) hold several of
    // them at once: they end here, while every member still exists, so the order in which the
    // members go does not matter.
    // The readers a flow turns to after the window reads close first, so that a capture ended
    // here reads no tabs on its way out.
    browsers_->shutDown();
    projectRoots_->shutDown();
    ax_->shutDown();
}

void AppModel::start() {
    if (started_) return;
    started_ = true;
    const QPointer<AppModel> self(this);

    // The focus filter's switch, as it is now; later changes arrive through setFocusModeDeclares.
    platform::detach([](AppModel* model, std::shared_ptr<bool> alive) -> platform::Task<> {
        auto read = model->services_.focusFilter->remindsWhenDrifting();
        const auto declares = co_await std::move(read);
        if (!*alive) co_return;
        model->setFocusModeDeclares(declares.value_or(false));
    }(this, alive_));

    // The shell opens what the model asks for.
    connect(this, &AppModel::windowRequestChanged, this, [this] {
        if (windowRequest_) services_.windowOpener->open(*windowRequest_);
    });
    updater_->onShowWindow = [self] {
        if (self) self->requestWindow("update");
    };

    updater_->start();
    permissions_->start();
    monitor_->start();
    idle_->start();

    engine_.setUnreturnedNotes(store_.openResumeNotes());
    // A store that could only start in memory brings the notes its file holds once it moves there.
    if (store_.fellBackToMemory()) {
        storeMoveObserver_ = store_.addChangeObserver([this] {
            if (store_.isInMemory()) return;
            store_.removeChangeObserver(std::exchange(storeMoveObserver_, 0));
            refreshUnreturnedNotes();
        });
    }

    services_.shortcuts->onKeyUp(Shortcuts::askResumeNote, [self] {
        if (self) self->askResumeNoteNow();
    });
    services_.shortcuts->onKeyUp(Shortcuts::parkThought, [self] {
        if (self) self->openParkPrompt();
    });
    services_.shortcuts->onKeyUp(Shortcuts::toggleFocus, [self] {
        if (self) self->toggleFocusSession();
    });

    notch_->hoverSensor().onHover = [self](const NotchScreen& screen) {
        if (self) self->showTaskSwitcher(screen);
    };
    monitor_->onFocusedWindowFrame = [self](std::optional<platform::Rect> frame) {
        if (self) self->trackActiveScreen(frame);
    };
    notch_->hoverSensor().refreshNotchZones();
    connect(&services_.screens, &platform::Screens::screensChanged, this, &AppModel::screensDidChange);

    microphone_->start();

    platform::detach(runEventLoop());
    platform::detach(runIdleLoop());
    platform::detach(runMicrophoneLoop());
    // The first tick right after start-up, then one second after each tick's work.
    tickTimer_ = services_.scheduler.after(0, [this] {
        tick();
        scheduleTick();
    });
}

void AppModel::setFocusModeDeclares(bool declares) {
    engine_.focusModeDeclares = declares;
    services_.loggers.engine.info(LogText::focusDeclared, declares);
}

void AppModel::requestWindow(const std::string& id) { setWindowRequest(WindowRequest{id, Uuid::random()}); }

void AppModel::trackActiveScreen(const std::optional<platform::Rect>& frame) {
    focusedFrame_ = frame;
    const auto desktop = NotchDesktop::read(services_.screens);
    std::optional<platform::Rect> windowFrame;
    if (frame) windowFrame = desktop.coordinates.windowFrame(*frame);
    const auto screen =
        NotchGeometry::screenForTarget(windowFrame, AppSettings::DisplayTarget::activeWindow, desktop);
    if (screen && !screen->id.empty()) {
        activeScreenID_ = screen->id;
    } else {
        activeScreenID_.reset();
    }
}

void AppModel::screensDidChange() {
    // The focused window is where it was on the desktop, and the screens under it changed: a
    // screen back under another name, or gone, is seen now rather than at the next sample, which
    // nothing would ask for. The window manager may have moved the window too: a fresh sample
    // follows.
    if (focusedFrame_) trackActiveScreen(*focusedFrame_);
    monitor_->sampleAgain();
    checkScreenChange(services_.clock.now());
}

void AppModel::refreshCalendar() {
    auto current = services_.clock.calendar();
    if (current.timeZoneID() == calendar_.timeZoneID()) return;
    // The system's time zone changed: days, dismissals and picks follow the user's day.
    calendar_ = current;
    engine_.calendar = std::move(current);
}

} // namespace quenlot
