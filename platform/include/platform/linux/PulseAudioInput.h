#pragma once

// The default audio input on Linux, through the PulseAudio client library (PipeWire's pulse
// server answers it too). A device is a source; it is in use while a real recorder records
// from it: a stream that is not paused (corked) and is no level meter, on a source that is no
// sink's monitor. Level meters are what desktop volume applets open; PulseAudio marks them
// with the resample method "peaks", PipeWire with the stream properties stream.monitor or
// resample.peaks.
//
// The library runs its own thread; what it learns reaches the GUI thread by queued calls, and
// the signals are emitted there, only on change. A lost server is logged once per outage and
// reconnected with a growing delay (1 s, doubling up to five minutes, back to 1 s once it
// answers again); meanwhile the default device reads as unreadable and no device is in use.
#include "platform/AudioInput.h"
#ifndef Q_MOC_RUN
#include "platform/Log.h"
#include "platform/Scheduler.h"
#endif

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {

namespace pulse {

// What the server tells of one source.
struct SourceDescription {
    std::uint32_t index = 0;
    std::string name;
    bool isMonitor = false;  // the monitor of a sink: what is played, not a microphone
    friend bool operator==(const SourceDescription&, const SourceDescription&) = default;
};

// What the server tells of one recording stream (a source-output).
struct SourceOutputDescription {
    std::uint32_t index = 0;
    std::uint32_t source = 0;
    bool corked = false;
    std::string resampleMethod;
    // The stream's properties that tell a meter: stream.monitor, resample.peaks.
    std::map<std::string, std::string> properties;
    friend bool operator==(const SourceOutputDescription&, const SourceOutputDescription&) = default;
};

struct ServerState {
    std::string defaultSourceName;
    std::vector<SourceDescription> sources;
    std::vector<SourceOutputDescription> outputs;
    friend bool operator==(const ServerState&, const ServerState&) = default;
};

// A source's device number: its index plus one, so that 0 stays "no device".
AudioDevice deviceFor(std::uint32_t sourceIndex);
// The default source's device; 0 when the server names none, or one it does not list.
AudioDevice defaultDevice(const ServerState& state);
// A stream that really records: running, and no level meter.
bool isRecorder(const SourceOutputDescription& output);
// Whether a real recorder records from the device; a monitor source never counts. None when
// the device is no source the server lists.
std::optional<bool> isInUse(const ServerState& state, AudioDevice device);

} // namespace pulse

class PulseAudioInput final : public AudioInput {
    Q_OBJECT
public:
    // The delays before the attempts to reach a lost server.
    static constexpr Duration firstReconnectDelay = 1;
    static constexpr Duration longestReconnectDelay = 300;

    // `scheduler` paces the reconnections (GUI thread). `server`: none for the user's server
    // (PULSE_SERVER, else the usual socket); a sound server is never started for us.
    PulseAudioInput(Scheduler& scheduler, Logger logger, std::optional<std::string> server = std::nullopt,
                    QObject* parent = nullptr);
    ~PulseAudioInput() override;

    DefaultInput defaultInput() const override;
    std::optional<bool> isRunningSomewhere(AudioDevice device) const override;
    void watchRunning(AudioDevice device) override;
    void unwatchRunning(AudioDevice device) override;

    bool isConnected() const;

private:
    struct Connection;
    void stateArrived();
    void connectionLost(int error);
    void connectionReady();
    void reconnect();

    Scheduler& scheduler_;
    Logger logger_;
    std::unique_ptr<Connection> connection_;
    std::set<AudioDevice> watched_;
    std::map<AudioDevice, std::optional<bool>> lastRunning_;
    DefaultInput lastDefault_;
    Timer reconnectTimer_;
    Duration backoff_ = firstReconnectDelay;
    bool outageLogged_ = false;
};

} // namespace platform
