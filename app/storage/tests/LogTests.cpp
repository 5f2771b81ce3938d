#include "storage/Log.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

using namespace quenlot;
using platform::logFormatMatches;
using platform::StaticText;

namespace {

// Each fixed text against the arguments its callers pass: a mistyped placeholder fails here,
// at compile time.
using S = std::string;
static_assert(logFormatMatches<S, S>(LogText::activityEvent));
static_assert(logFormatMatches<int>(LogText::observerCreateFailed));
static_assert(logFormatMatches<long, S>(LogText::tabReadFailed));
static_assert(logFormatMatches<S>(LogText::automationDenied));
static_assert(logFormatMatches<long, S>(LogText::tabSelectFailed));
static_assert(logFormatMatches<StaticText>(LogText::accessibilityChanged));
static_assert(logFormatMatches<bool>(LogText::focusDeclared));
static_assert(logFormatMatches<S>(LogText::decision));
static_assert(logFormatMatches<bool>(LogText::thresholdsUpdated));
static_assert(logFormatMatches<StaticText>(LogText::idleChanged));
static_assert(logFormatMatches<int>(LogText::defaultMicrophoneUnreadable));
static_assert(logFormatMatches<>(LogText::fullScreenQuiet));
static_assert(logFormatMatches<S>(LogText::notchExpanded));
static_assert(logFormatMatches<S, long>(LogText::cardShown));
static_assert(logFormatMatches<>(LogText::cardClosed));
static_assert(logFormatMatches<S>(LogText::compactShown));
static_assert(logFormatMatches<>(LogText::allDataErased));
static_assert(logFormatMatches<>(LogText::noteWithoutSnapshot));
static_assert(logFormatMatches<S>(LogText::saveFailed));
static_assert(logFormatMatches<S>(LogText::eraseFailed));
static_assert(logFormatMatches<S>(LogText::purgeFailed));
static_assert(logFormatMatches<S>(LogText::storeOpenFailed));
static_assert(logFormatMatches<S>(LogText::settingUnreadable));
static_assert(logFormatMatches<long, long>(LogText::snapshotTaken));
static_assert(logFormatMatches<S>(LogText::notRestored));
static_assert(logFormatMatches<long, long, long>(LogText::restoreSummary));
static_assert(logFormatMatches<S, S>(LogText::activationFailed));
static_assert(logFormatMatches<S, S>(LogText::openFailed));
static_assert(logFormatMatches<S, bool>(LogText::returnedTo));
static_assert(logFormatMatches<S>(LogText::loginItemNotRegistered));
static_assert(logFormatMatches<S>(LogText::relatedByModel));
static_assert(logFormatMatches<S>(LogText::daySummaryFailed));
static_assert(logFormatMatches<S>(LogText::relatednessFailed));
static_assert(logFormatMatches<>(LogText::modelUnavailable));
static_assert(logFormatMatches<S>(LogText::suggestionFailed));
static_assert(logFormatMatches<S>(LogText::updaterStartFailed));
static_assert(logFormatMatches<S>(LogText::updateFailed));

TEST(Log, SubsystemFallsBackWithoutABundleIdentifier) {
    EXPECT_EQ(Log::subsystemFor(std::nullopt), "com.quenlot.app");
    EXPECT_EQ(Log::subsystemFor(std::string()), "com.quenlot.app");
    EXPECT_EQ(Log::subsystemFor(std::string("org.example.focus")), "org.example.focus");
    // A test program declares no bundle identifier.
    EXPECT_EQ(Log::subsystem(), "com.quenlot.app");
}

TEST(Log, TenCategoriesShareOneSubsystem) {
    const std::array<const platform::Logger*, 10> loggers{
        &Log::activity(), &Log::accessibility(), &Log::browsers(), &Log::permissions(), &Log::engine(),
        &Log::notch(),    &Log::persistence(),   &Log::restore(),  &Log::intelligence(), &Log::updates()};
    const std::array<std::string_view, 10> categories{"Activity", "Accessibility", "Browsers", "Permissions",
                                                      "Engine",   "Notch",         "Persistence", "Restore",
                                                      "Intelligence", "Updates"};
    for (std::size_t i = 0; i < loggers.size(); ++i) {
        EXPECT_EQ(loggers[i]->category(), categories[i]);
        EXPECT_EQ(loggers[i]->subsystem(), Log::subsystem());
    }
}

TEST(Log, FirstTouchFromTwoThreadsMakesEachLoggerOnce) {
    const platform::Logger* fromFirst = nullptr;
    const platform::Logger* fromSecond = nullptr;
    std::thread first([&] { fromFirst = &Log::restore(); });
    std::thread second([&] { fromSecond = &Log::browsers(); });
    first.join();
    second.join();
    EXPECT_EQ(fromFirst, &Log::restore());
    EXPECT_EQ(fromSecond, &Log::browsers());
    EXPECT_EQ(fromFirst->subsystem(), fromSecond->subsystem());
}

} // namespace
