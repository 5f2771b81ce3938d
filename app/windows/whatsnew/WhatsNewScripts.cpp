#include "windows/whatsnew/WhatsNewScripts.h"

#include "ContextCore/WeekSummary.h"
#include "ContextCore/WorkspaceSnapshot.h"

#include <QCoreApplication>

namespace quenlot {

namespace {

std::string tr(const char* key) { return QCoreApplication::translate("WhatsNewScreen", key).toStdString(); }

// Sums of tenths of seconds meet page times made of 0.05 s steps: a time within this of a
// moment's end has reached it.
constexpr double tolerance = 1e-9;

TaskSwitcher sampleSwitcher(const DemoSamples& samples, bool pinned) {
    TaskSwitcher s;
    s.current = SwitcherTask{samples.sampleTask, samples.sampleNote, std::nullopt, 2520, false};
    s.currentProject = "quenlot";
    s.projects = {SwitcherProject{"acme-site", "acme-site", samples.sampleTask, samples.secondNote, 3300, true}};
    s.focusMinutes = 50;
    s.isPinned = pinned;
    return s;
}

DayPlan sampleDay(const DemoSamples& samples, bool pickA, bool pickC) {
    const auto quoted = [](const std::string& text) { return "“" + text + "”"; };
    DayPlan plan;
    plan.items = {
        {"project:quenlot", "quenlot", quoted(samples.sampleNote), std::nullopt, pickA},
        {"project:acme-site", "acme-site", quoted(samples.secondNote), std::nullopt, false},
        {"site:figma.com", "Landing", "Figma", samples.designApp, pickC},
    };
    return plan;
}

} // namespace

WhatsNewScript whatsNewScript(WhatsNewScene scene, const DemoSamples& samples, Date now) {
    const ContextInfo& sample = samples.sampleTask;
    switch (scene) {
    case WhatsNewScene::pin:
        return {
            {sampleSwitcher(samples, false), std::nullopt, 4.0},
            {std::nullopt, std::nullopt, 0.7},
            {NotchToast{"pin.fill", tr("Pinned as your task"), sample.title}, std::nullopt, 2.8},
            {std::nullopt, std::nullopt, 0.7},
            {sampleSwitcher(samples, true), std::nullopt, 5.0},
        };
    case WhatsNewScene::focusSession:
        return {
            {std::nullopt, std::nullopt, 1.2},
            {std::nullopt, compactActivity::Focus{now - 1080, now + 1920, sample.bundleID}, 4.0},
            {ResumeQuestion{sample, questionReason::FocusEnd{18}}, std::nullopt, 6.0},
        };
    case WhatsNewScene::timeOnTasks:
        return {
            {std::nullopt, std::nullopt, 1.2},
            {MorningRecap{now - 86400, sample, samples.sampleNote,
                          tr("3 h 10 on your tasks yesterday, mostly on AuthGuard.ts."), false,
                          WorkspaceSnapshot::empty(), true},
             std::nullopt, 9.0},
        };
    case WhatsNewScene::reminder: {
        const CompactActivity focus = compactActivity::Focus{now - 1680, now + 1320, sample.bundleID};
        return {
            {std::nullopt, focus, 3.5},
            {Breadcrumb{sample, now - 150, now + 1320, true}, focus, 7.5},
        };
    }
    case WhatsNewScene::yourDay:
        return {
            {sampleDay(samples, false, false), std::nullopt, 3.5},
            {sampleDay(samples, true, false), std::nullopt, 1.6},
            {sampleDay(samples, true, true), std::nullopt, 2.6},
            {std::nullopt, std::nullopt, 0.7},
            {NotchToast{"sun.max.fill", tr("Your day is set"), tr("Reminders are on for these tasks until tonight.")},
             std::nullopt, 3.5},
        };
    case WhatsNewScene::week: {
        WeekSummary week;
        week.totalFocus = 51480;
        week.sessions = 6;
        week.sessionTime = 14400;
        week.bestDay = WeekSummary::DayTime{now - 48 * 3600, 15120};
        week.returns = 11;
        return {
            {std::nullopt, std::nullopt, 1.2},
            {week, std::nullopt, 9.5},
        };
    }
    }
    return {};
}

double scriptDuration(const WhatsNewScript& script) {
    double total = 0;
    for (const auto& moment : script) total += moment.seconds;
    return total;
}

std::size_t momentIndex(const WhatsNewScript& script, double elapsed) {
    double sum = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
        sum += script[i].seconds;
        if (elapsed < sum - tolerance) return i;
    }
    return script.empty() ? 0 : script.size() - 1;
}

} // namespace quenlot
