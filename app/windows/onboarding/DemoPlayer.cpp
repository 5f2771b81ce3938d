#include "windows/onboarding/DemoPlayer.h"

#include "ContextCore/WorkspaceSnapshot.h"

#include <QCoreApplication>

namespace quenlot {

namespace {

QString demoTr(const char* key) { return QCoreApplication::translate("DemoStep", key); }
std::string trs(const char* key) { return demoTr(key).toStdString(); }

} // namespace

std::vector<DemoScene> introScenes(const DemoSamples& samples, Date now) {
    std::vector<DemoScene> scenes;
    scenes.push_back({Breadcrumb{samples.sampleTask, now - 260, std::nullopt, true}, std::nullopt, {},
                      demoTr("Pin your task. Slip off to videos or feeds, and it shows you the way back.")});
    scenes.push_back({ResumeQuestion{samples.sampleTask, questionReason::Leaving{}}, std::nullopt, samples.sampleNote,
                      demoTr("Step away from deep work, and it asks where you were, with a suggestion written on your "
                         "computer.")});
    scenes.push_back({ResumeOffer{samples.sampleTask, samples.sampleNote, now - 7200, WorkspaceSnapshot::empty(), true,
                                  OfferReason::returned},
                      std::nullopt, {}, demoTr("Come back later, and it hands you your note and your windows.")});
    return scenes;
}

std::vector<DemoScene> workdayScenes(const DemoSamples& samples, Date now) {
    TaskSwitcher switcher;
    switcher.current = SwitcherTask{samples.sampleTask, samples.sampleNote, std::nullopt, 2520, false};
    switcher.currentProject = "quenlot";
    switcher.projects = {SwitcherProject{"acme-site", "acme-site", samples.sampleDocument, samples.secondNote, 3300, true}};
    switcher.nextMeeting = TaskSwitcher::NextMeeting{trs("Weekly sync"), now + 1500};
    switcher.focusMinutes = 50;

    std::vector<DemoScene> scenes;
    scenes.push_back(
        {std::move(switcher),
         std::nullopt,
         {},
         demoTr("Hover the notch: your projects, your tasks and your next meeting, one click away. Pin the "
                "one you’re on.")});
    scenes.push_back(
        {std::nullopt,
         compactActivity::Focus{now - 1080, now + 1920, samples.codeApp},
         {},
         demoTr("Start a focus session: the timer sits by the notch, and it ends before your next meeting.")});
    scenes.push_back({ParkPrompt{samples.sampleTask}, std::nullopt, trs("Reply to Dovan about the release date"),
                      demoTr("An idea pops up? A shortcut parks it without leaving your task. It comes back after the "
                         "session.")});
    scenes.push_back({MorningRecap{now - 86400, samples.sampleTask, samples.sampleNote,
                                   trs("3 h 10 on your tasks yesterday, mostly on AuthGuard.ts."), false,
                                   WorkspaceSnapshot::empty(), true},
                      std::nullopt,
                      {},
                      demoTr("In the evening, it asks where you stopped. In the morning, it hands it back.")});
    return scenes;
}

DemoPlayer::DemoPlayer(std::vector<DemoScene> scenes, std::unique_ptr<NotchModel> notch, platform::Scheduler& scheduler,
                       QObject* parent)
    : QObject(parent), scenes_(std::move(scenes)), notch_(std::move(notch)), scheduler_(scheduler) {
    notch_->onAction = nullptr;
}

DemoPlayer::~DemoPlayer() { timer_.cancel(); }

void DemoPlayer::start() {
    if (scenes_.empty() || timer_.isActive()) return;
    apply(*notch_, scenes_[static_cast<std::size_t>(index_)]);
    timer_ = scheduler_.after(sceneInterval, [this] { step(); });
}

void DemoPlayer::stop() { timer_.cancel(); }

void DemoPlayer::step() {
    index_ = (index_ + 1) % static_cast<int>(scenes_.size());
    emit indexChanged();
    apply(*notch_, scenes_[static_cast<std::size_t>(index_)]);
    timer_ = scheduler_.after(sceneInterval, [this] { step(); });
}

QString DemoPlayer::caption() const {
    return scenes_.empty() ? QString() : scenes_[static_cast<std::size_t>(index_)].caption;
}

double DemoPlayer::scale() const {
    const bool hasContent = !scenes_.empty() && scenes_[static_cast<std::size_t>(index_)].content.has_value();
    return hasContent ? cardScale : compactOnlyScale;
}

bool DemoPlayer::isIsland() const { return notch_->style() == NotchStyle::island; }

void DemoPlayer::apply(NotchModel& notch, const DemoScene& scene) {
    notch.setDraft(QString::fromStdString(scene.draft));
    notch.setDraftIsSuggestion(scene.content && std::holds_alternative<ResumeQuestion>(*scene.content));
    notch.setCompact(scene.compact);
    notch.setContent(scene.content);
}

} // namespace quenlot

#include "moc_DemoPlayer.cpp"
