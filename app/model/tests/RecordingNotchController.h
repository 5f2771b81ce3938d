#pragma once

// A notch controller that draws nothing and records what the model asked of it. Showing a card
// puts it into the notch model and closing takes it out, so the model's checks of what is on
// screen see what they would see with the real controller.
#include "notch/AbstractNotchController.h"

#include <optional>
#include <string>
#include <vector>

namespace quenlot::testing {

class RecordingNotchController final : public AbstractNotchController {
public:
    struct Shown {
        NotchContent content;
        std::optional<NotchScreen> screen;
        bool forcePill = false;
        bool haptics = false;
        std::optional<Duration> countdown;
    };
    struct Compact {
        std::optional<CompactActivity> activity;
        std::optional<NotchScreen> screen;
        bool forcePill = false;
        bool showIsland = false;
    };

    RecordingNotchController(const platform::Clock& clock, platform::Screens& screens)
        : model_(clock), hoverSensor_(screens) {}

    NotchModel& model() override { return model_; }
    NotchHoverSensor& hoverSensor() override { return hoverSensor_; }

    void show(NotchContent content, std::optional<NotchScreen> screen, bool forcePill, bool haptics,
              std::optional<Duration> countdown) override {
        model_.setContent(content);
        shown.push_back(Shown{std::move(content), std::move(screen), forcePill, haptics, countdown});
    }
    void close() override {
        model_.setContent(std::nullopt);
        ++closes;
    }
    void activateInput() override { ++inputActivations; }
    void setCompact(std::optional<CompactActivity> activity, std::optional<NotchScreen> screen, bool forcePill,
                    bool showIsland) override {
        compact.push_back(Compact{std::move(activity), std::move(screen), forcePill, showIsland});
    }
    void updateHoverMonitoring() override { ++hoverUpdates; }
    void performHaptic(NotchHaptic haptic) override { haptics.push_back(haptic); }

    // The case names of the cards shown, in order.
    std::vector<std::string> shownCases() const {
        std::vector<std::string> names;
        for (const auto& s : shown) names.emplace_back(caseName(s.content));
        return names;
    }
    // The latest compact activity set, if any was.
    std::optional<CompactActivity> lastCompact() const {
        return compact.empty() ? std::nullopt : compact.back().activity;
    }

    std::vector<Shown> shown;
    std::vector<Compact> compact;
    std::vector<NotchHaptic> haptics;
    int closes = 0;
    int inputActivations = 0;
    int hoverUpdates = 0;

private:
    NotchModel model_;
    NotchHoverSensor hoverSensor_;
};

} // namespace quenlot::testing
