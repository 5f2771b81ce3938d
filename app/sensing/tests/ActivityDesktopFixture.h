#pragma once

// The sensing services on the real X11 backend and AT-SPI, under the headless desktop.
#include "storage/Log.h"

#include "sensing/ActivityMonitor.h"

#include "platform/linux/Atspi.h"
#include "platform/linux/X11Desktop.h"
#include "platform/testing/Wait.h"

#include "FirefoxPage.h"
#include "Processes.h"
#include "TaskAnswers.h"

#include <gtest/gtest.h>

namespace quenlot::testing {

using platform::testing::waitUntil;

class ActivityDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        connection_ = platform::x11::openDisplay(logger_);
        ASSERT_TRUE(connection_) << "no X display";
        windows_ = platform::x11::makeWindowSystem(connection_);
        workspace_ = platform::x11::makeWorkspace(connection_);
        watchEntries();
        bus_ = platform::atspi::sessionAccessibilityBus(clock_);
        windows_->setDocumentSource(platform::atspi::makeDocumentSource(bus_));
        trust_ = std::make_unique<platform::atspi::DesktopAccessibilityTrust>(bus_);
        tabs_ = std::make_unique<platform::atspi::AtspiBrowserTabs>(bus_, logger_, windows_.get());
        permissions_ = std::make_unique<Permissions>(*trust_, scheduler_, logger_);
        ax_ =
            std::make_unique<AccessibilityClient>(*windows_, scheduler_, platform::SerialWorker::Mode::thread, logger_);
        browsers_ =
            std::make_unique<BrowserTabsReader>(*tabs_, scheduler_, platform::SerialWorker::Mode::thread, logger_);
        monitor_ = std::make_unique<ActivityMonitor>(*permissions_, *ax_, *browsers_, *workspace_, scheduler_, clock_,
                                                     logger_);
        ASSERT_TRUE(permissions_->isAccessibilityTrusted());
    }

    void TearDown() override {
        monitor_.reset();
        browsers_.reset();
        ax_.reset();
        permissions_.reset();
        // What the services leave ends on the event loop.
        QCoreApplication::sendPostedEvents();
    }

    // The application in front can be told once the desktop's entries are read: the workspace
    // says so when their first look lands.
    void watchEntries() {
        entriesRead_ = false;
        QObject::connect(workspace_.get(), &platform::Workspace::applicationsChanged, workspace_.get(),
                         [this] { entriesRead_ = true; });
    }
    bool waitForEntries() {
        return waitUntil([&] { return entriesRead_; });
    }
    // A workspace made now, and a monitor on it: the entries are not read until the loop turns.
    void renewWorkspace() {
        monitor_.reset();
        workspace_ = platform::x11::makeWorkspace(connection_);
        watchEntries();
        monitor_ = std::make_unique<ActivityMonitor>(*permissions_, *ax_, *browsers_, *workspace_, scheduler_, clock_,
                                                     logger_);
    }

    void startMonitor() {
        monitor_->start();
        platform::detach(collect(monitor_->events(), events_));
    }

    static platform::Task<> collect(platform::Channel<ActivityEvent>& channel, std::vector<ActivityEvent>& into) {
        while (auto event = co_await channel.next()) into.push_back(std::move(*event));
    }

    QProcess* xterm(const QString& title) {
        return programs_.start(QStringLiteral("xterm"), {QStringLiteral("-T"), title, QStringLiteral("-e"),
                                                         QStringLiteral("sleep"), QStringLiteral("600")});
    }

    platform::WindowHandle windowOf(QProcess* program) {
        const auto pid = static_cast<std::int32_t>(program->processId());
        EXPECT_TRUE(waitUntil([&] { return !windows_->windows(pid).empty(); })) << "no window for pid " << pid;
        const auto list = windows_->windows(pid);
        return list.empty() ? 0 : list.front();
    }

    static void activate(platform::WindowHandle window) {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(window)});
    }

    // The newest event of that process whose title is this, once it comes.
    bool eventFor(QProcess* program, const std::string& title) {
        const auto pid = static_cast<std::int32_t>(program->processId());
        return waitUntil(
            [&] { return !events_.empty() && events_.back().pid == pid && events_.back().windowTitle == title; });
    }

    template <class T>
    std::optional<T> finish(platform::Task<T> task) {
        std::optional<T> result;
        platform::detach(into(std::move(task), result));
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result;
    }

    std::shared_ptr<platform::RecordingLogSink> sink_ = std::make_shared<platform::RecordingLogSink>();
    platform::Logger logger_{"com.quenlot.tests", "Activity", {platform::LogLevel::debug, true, sink_}};
    platform::SystemClock clock_;
    platform::QtScheduler scheduler_{clock_};
    platform::atspi::testing::Programs programs_;
    std::shared_ptr<platform::x11::Connection> connection_;
    std::unique_ptr<platform::x11::X11WindowSystem> windows_;
    std::unique_ptr<platform::Workspace> workspace_;
    std::shared_ptr<platform::atspi::AccessibilityBus> bus_;
    std::unique_ptr<platform::atspi::DesktopAccessibilityTrust> trust_;
    std::unique_ptr<platform::atspi::AtspiBrowserTabs> tabs_;
    std::unique_ptr<Permissions> permissions_;
    std::unique_ptr<AccessibilityClient> ax_;
    std::unique_ptr<BrowserTabsReader> browsers_;
    std::unique_ptr<ActivityMonitor> monitor_;
    std::vector<ActivityEvent> events_;
    bool entriesRead_ = false;
};

} // namespace quenlot::testing
