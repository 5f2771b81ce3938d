#include "model/LoggingNotchController.h"

namespace quenlot {

namespace {

std::string_view compactName(const CompactActivity& activity) {
    if (std::holds_alternative<compactActivity::Focus>(activity)) return "focus";
    if (std::holds_alternative<compactActivity::Meeting>(activity)) return "meeting";
    return "drift";
}

} // namespace

LoggingNotchController::LoggingNotchController(platform::Scheduler& scheduler, platform::Screens& screens,
                                               platform::Logger logger)
    : scheduler_(scheduler), logger_(std::move(logger)), model_(scheduler.clock()), hoverSensor_(screens) {}

void LoggingNotchController::show(NotchContent content, std::optional<NotchScreen>, bool, bool,
                                  std::optional<Duration> countdown) {
    logger_.info(LogText::cardShown, caseName(content), static_cast<long>(countdown.value_or(0)));
    model_.setContent(std::move(content));
    timeout_ = scheduler_.after(countdown.value_or(unansweredCardTime), [this] { model_.send(action::TimedOut{}); });
}

void LoggingNotchController::close() {
    timeout_.cancel();
    if (model_.content()) logger_.info(LogText::cardClosed);
    model_.setContent(std::nullopt);
}

void LoggingNotchController::setCompact(std::optional<CompactActivity> activity, std::optional<NotchScreen>, bool,
                                        bool) {
    if (compactKnown_ && activity == compact_) return;
    compactKnown_ = true;
    logger_.info(LogText::compactShown, activity ? compactName(*activity) : LogText::noCompact);
    compact_ = std::move(activity);
}

} // namespace quenlot
