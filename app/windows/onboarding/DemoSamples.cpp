#include "windows/onboarding/DemoSamples.h"

#include "ContextCore/Uuid.h"

#include <QCoreApplication>

#include <array>

namespace quenlot {

namespace {

constexpr std::array<std::string_view, 9> codeCandidates{
    "com.apple.dt.Xcode", "code", "com.visualstudio.code", "org.gnome.Builder", "org.kde.kdevelop",
    "jetbrains-idea-ce", "org.kde.kate", "com.apple.Terminal", "org.gnome.Terminal",
};
constexpr std::array<std::string_view, 6> writingCandidates{
    "com.apple.iWork.Pages", "libreoffice-writer", "org.kde.calligrawords", "abiword",
    "com.apple.TextEdit", "org.gnome.TextEditor",
};
constexpr std::array<std::string_view, 5> designCandidates{
    "com.figma.Desktop", "org.inkscape.Inkscape", "com.apple.Safari", "firefox-esr", "firefox",
};

std::string translated(const char* key) { return QCoreApplication::translate("DemoSamples", key).toStdString(); }

ContextInfo sampleContext(const platform::Workspace& workspace, const SampleApplication& kind, const std::string& app,
                          Date now, std::string title) {
    ActivityEvent event;
    event.id = Uuid::random();
    event.timestamp = now;
    event.bundleID = app;
    event.appName = sampleAppName(workspace, kind, app);
    event.pid = 0;
    event.windowTitle = std::move(title);
    return ContextInfo(event);
}

} // namespace

namespace sampleApplications {
const SampleApplication code{codeCandidates, "org.gnome.Terminal", "Terminal"};
const SampleApplication writing{writingCandidates, "org.gnome.TextEditor", "Text Editor"};
const SampleApplication design{designCandidates, "firefox-esr", "Firefox"};
} // namespace sampleApplications

std::string installedSample(const platform::Workspace& workspace, const SampleApplication& kind) {
    for (std::string_view id : kind.candidates) {
        const std::string candidate(id);
        if (workspace.hasApplication(candidate)) return candidate;
    }
    return std::string(kind.standIn);
}

std::string sampleAppName(const platform::Workspace& workspace, const SampleApplication& kind, const std::string& id) {
    if (auto name = workspace.applicationName(id)) {
        if (name->ends_with(".app")) name->resize(name->size() - 4);
        return *name;
    }
    if (id == kind.standIn) return std::string(kind.standInName);
    return id;
}

DemoSamples DemoSamples::make(const platform::Workspace& workspace, Date now) {
    DemoSamples samples;
    samples.codeApp = installedSample(workspace, sampleApplications::code);
    samples.writingApp = installedSample(workspace, sampleApplications::writing);
    samples.designApp = installedSample(workspace, sampleApplications::design);
    samples.sampleTask = sampleContext(workspace, sampleApplications::code, samples.codeApp, now, "AuthGuard.ts");
    samples.sampleDocument =
        sampleContext(workspace, sampleApplications::writing, samples.writingApp, now, translated("Q3 report"));
    samples.sampleNote = translated("Guard refactor done, e2e tests left");
    samples.secondNote = translated("Hero copy v2 sent, waiting for feedback");
    return samples;
}

} // namespace quenlot
