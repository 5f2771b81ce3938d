#pragma once

// Whether some program records from the default audio input, which is how a call is noticed.
// It never opens the device: it asks the audio system whether the device runs somewhere, and
// listens for a new default device and for that device's running state. Every reading is
// published, equal or not to the one before.
// moc cannot read the runtime's C++20 headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "platform/AudioInput.h"
#include "platform/Channel.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#endif

#include <QObject>

namespace quenlot {

class MicrophoneMonitor final : public QObject {
    Q_OBJECT
public:
    MicrophoneMonitor(platform::AudioInput& audio, platform::Scheduler& scheduler, platform::Logger logger);
    // Logs to the engine's category.
    MicrophoneMonitor(platform::AudioInput& audio, platform::Scheduler& scheduler);

    // Listens for default-device changes and binds to the current default device. A second
    // call does nothing.
    void start();

    // True while the bound device is in use; only the newest 8 unread readings are kept.
    platform::Channel<bool>& changes() { return changes_; }

    // The device the monitor is bound to; 0 when none.
    platform::AudioDevice device() const { return device_; }

private:
    void rebind();
    void readRunning();
    platform::AudioDevice defaultInputDevice();

    platform::AudioInput& audio_;
    platform::Logger logger_;
    platform::Channel<bool> changes_;
    platform::AudioDevice device_ = 0;
    bool watching_ = false;
    bool started_ = false;
};

} // namespace quenlot
