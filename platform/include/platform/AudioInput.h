#pragma once

// The default audio input and whether some program records from it. Never opens the device.
#include <QObject>

#include <cstdint>
#include <optional>

namespace platform {

using AudioDevice = std::uint32_t;  // 0 is no device

struct DefaultInput {
    int status = 0;          // 0 when the default device could be read, else an error code
    AudioDevice device = 0;  // 0 when there is none
    friend bool operator==(const DefaultInput&, const DefaultInput&) = default;
};

class AudioInput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual DefaultInput defaultInput() const = 0;
    // None when it cannot be read.
    virtual std::optional<bool> isRunningSomewhere(AudioDevice device) const = 0;
    // runningChanged is emitted for watched devices only.
    virtual void watchRunning(AudioDevice device) = 0;
    virtual void unwatchRunning(AudioDevice device) = 0;

signals:
    // Emitted on the GUI thread.
    void defaultInputChanged();
    void runningChanged(quint32 device);
};

} // namespace platform
