#include "sensing/MicrophoneMonitor.h"

#include "storage/Log.h"

namespace quenlot {

MicrophoneMonitor::MicrophoneMonitor(platform::AudioInput& audio, platform::Scheduler& scheduler,
                                     platform::Logger logger)
    : audio_(audio), logger_(std::move(logger)), changes_(scheduler, platform::Buffering::newest(8)) {}

MicrophoneMonitor::MicrophoneMonitor(platform::AudioInput& audio, platform::Scheduler& scheduler)
    : MicrophoneMonitor(audio, scheduler, Log::engine()) {}

void MicrophoneMonitor::start() {
    if (started_) return;
    started_ = true;
    // The monitor is the connections' context: once it is gone, nothing reaches it.
    connect(&audio_, &platform::AudioInput::defaultInputChanged, this, [this] { rebind(); });
    connect(&audio_, &platform::AudioInput::runningChanged, this, [this](quint32 device) {
        // Only the bound device is listened to; news of another one is not ours.
        if (watching_ && device == device_) readRunning();
    });
    rebind();
}

void MicrophoneMonitor::rebind() {
    if (device_ != 0 && watching_) {
        audio_.unwatchRunning(device_);
        watching_ = false;
    }
    device_ = defaultInputDevice();
    if (device_ == 0) {
        changes_.send(false);
        return;
    }
    // Listening before reading: a change in between is either in this reading or delivered.
    audio_.watchRunning(device_);
    watching_ = true;
    readRunning();
}

void MicrophoneMonitor::readRunning() {
    // A failed read counts as not in use.
    changes_.send(audio_.isRunningSomewhere(device_).value_or(false));
}

platform::AudioDevice MicrophoneMonitor::defaultInputDevice() {
    const auto input = audio_.defaultInput();
    if (input.status != 0) {
        logger_.notice(LogText::defaultMicrophoneUnreadable, input.status);
        return 0;
    }
    return input.device;
}

} // namespace quenlot

#include "moc_MicrophoneMonitor.cpp"
