#pragma once

// The window "onboarding": made on show() with a fresh flow (so every opening starts at the
// welcome step), raised when shown again, destroyed when closed. A closed window is no longer
// the open one, even before it is deleted: a show right after a close builds a new window. The
// demo scripts and their samples are made the first time a demo step shows and kept for the
// life of this object (the program keeps one for the whole process), so their dates never move.
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "windows/onboarding/OnboardingFlow.h"

#include "settings/LoginItem.h"

#include "platform/AccessibilityTrust.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"
#endif

#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQmlEngine;
class QQuickWindow;
class QWindow;

namespace quenlot {

class AppModel;
class CalendarAccessModel;

class OnboardingWindow final : public QObject {
    Q_OBJECT
public:
    struct Services {
        platform::Workspace& workspace;
        platform::Screens& screens;
        platform::AccessibilityTrust& trust;
        platform::Scheduler& scheduler;
        QString appDisplayName = QStringLiteral("Quenlot");
        LoginItem::Environment loginItem = {};
        // Where the calendar monitor reads .ics files; none when unknown.
        std::optional<std::filesystem::path> calendarFolder = {};
        // Brings the application forward.
        std::function<void()> activate = {};
    };

    // `engine` loads the window; the model, the services and the engine must outlive it.
    OnboardingWindow(AppModel& model, Services services, QQmlEngine& engine, QObject* parent = nullptr);
    ~OnboardingWindow() override;

    void show();
    void close();
    // The open window; null while closed.
    QQuickWindow* window() const;
    // The open window's flow; null while closed.
    OnboardingFlow* flow() const { return flow_.get(); }

    // The scripts, made on first use.
    const std::vector<DemoScene>& scenes(OnboardingStep step);

private:
    std::unique_ptr<DemoPlayer> makeDemo(OnboardingStep step);

    AppModel& model_;
    Services services_;
    QQmlEngine& engine_;
    std::unique_ptr<CalendarAccessModel> calendar_;
    std::optional<DemoSamples> samples_;
    std::optional<std::vector<DemoScene>> intro_;
    std::optional<std::vector<DemoScene>> workday_;
    std::unique_ptr<OnboardingFlow> flow_;
    QPointer<QWindow> window_;
    // Closed windows waiting for their deletion, each with the flow its views still read; the
    // flow goes once its window is gone, and both go with this object at the latest.
    struct Closing {
        QPointer<QWindow> window;
        std::unique_ptr<OnboardingFlow> flow;
    };
    std::vector<Closing> closing_;
};

} // namespace quenlot
