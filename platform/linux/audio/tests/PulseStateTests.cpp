#include "platform/linux/PulseAudioInput.h"

#include <gtest/gtest.h>

namespace platform::pulse {
namespace {

SourceOutputDescription recorder(std::uint32_t source) { return {.index = 40 + source, .source = source, .corked = false, .resampleMethod = {}, .properties = {}}; }

TEST(PulseState, OnlyARunningRecorderOnARealSourceCountsAsInUse) {
    // Source 1 is the microphone, source 0 the monitor of the speakers.
    const std::vector<SourceDescription> sources{{0, "speakers.monitor", true}, {1, "mic", false}};
    auto corked = recorder(1);
    corked.corked = true;
    auto pulseMeter = recorder(1);
    pulseMeter.resampleMethod = "peaks";
    auto pipewireMeter = recorder(1);
    pipewireMeter.resampleMethod = "PipeWire";
    pipewireMeter.properties = {{"stream.monitor", "true"}};
    auto peaksMeter = recorder(1);
    peaksMeter.properties = {{"resample.peaks", "true"}};
    auto notAMeter = recorder(1);
    notAMeter.resampleMethod = "speex-float-1";
    notAMeter.properties = {{"stream.monitor", "false"}, {"resample.peaks", "false"}};

    struct Case {
        std::string name;
        std::vector<SourceOutputDescription> outputs;
        AudioDevice device;
        std::optional<bool> inUse;
    };
    const std::vector<Case> cases{
        {"nothing records", {}, deviceFor(1), false},
        {"a recorder", {recorder(1)}, deviceFor(1), true},
        {"a paused recorder", {corked}, deviceFor(1), false},
        {"a PulseAudio level meter", {pulseMeter}, deviceFor(1), false},
        {"a PipeWire level meter", {pipewireMeter}, deviceFor(1), false},
        {"a peaks-resampling stream", {peaksMeter}, deviceFor(1), false},
        {"properties that say no", {notAMeter}, deviceFor(1), true},
        {"meters beside a recorder", {pulseMeter, corked, recorder(1)}, deviceFor(1), true},
        {"a recorder of another source", {recorder(0)}, deviceFor(1), false},
        {"a recorder of a monitor source", {recorder(0)}, deviceFor(0), false},
        {"no device", {recorder(1)}, 0, std::nullopt},
        {"a device the server does not list", {recorder(1)}, deviceFor(7), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ServerState state{"mic", sources, c.outputs};
        EXPECT_EQ(isInUse(state, c.device), c.inUse);
    }
}

TEST(PulseState, TheDefaultDeviceIsTheNamedSourceWhenListed) {
    const std::vector<SourceDescription> sources{{0, "speakers.monitor", true}, {4, "mic", false}};
    EXPECT_EQ(defaultDevice({"mic", sources, {}}), 5u);
    EXPECT_EQ(defaultDevice({"speakers.monitor", sources, {}}), 1u);
    EXPECT_EQ(defaultDevice({"", sources, {}}), 0u);
    EXPECT_EQ(defaultDevice({"headset", sources, {}}), 0u);
}

} // namespace
} // namespace platform::pulse
