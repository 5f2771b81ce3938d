#pragma once

// The notch as the program has it until the notch is drawn: it keeps the notch model as the
// real controller would and writes every card and compact activity to the log. A card times
// out after its countdown, and one without a countdown after a minute, since nobody can answer
// it; the time-out comes back through the model's action callback, as from the real notch.
#ifndef Q_MOC_RUN
#include "notch/AbstractNotchController.h"
#include "storage/Log.h"

#include "platform/Scheduler.h"
#endif

#include <optional>

namespace quenlot {

class LoggingNotchController final : public AbstractNotchController {
public:
    // How long a card without a countdown stays.
    static constexpr Duration unansweredCardTime = 60;

    LoggingNotchController(platform::Scheduler& scheduler, platform::Screens& screens,
                           platform::Logger logger = Log::notch());

    NotchModel& model() override { return model_; }
    NotchHoverSensor& hoverSensor() override { return hoverSensor_; }

    void show(NotchContent content, std::optional<NotchScreen> screen, bool forcePill, bool haptics,
              std::optional<Duration> countdown) override;
    void close() override;
    void activateInput() override {}
    void setCompact(std::optional<CompactActivity> activity, std::optional<NotchScreen> screen, bool forcePill,
                    bool showIsland) override;
    void updateHoverMonitoring() override {}
    void performHaptic(NotchHaptic) override {}

private:
    platform::Scheduler& scheduler_;
    platform::Logger logger_;
    NotchModel model_;
    NotchHoverSensor hoverSensor_;
    platform::Timer timeout_;
    std::optional<CompactActivity> compact_;
    bool compactKnown_ = false;
};

} // namespace quenlot
