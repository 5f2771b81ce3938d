#include "platform/Log.h"

namespace platform {

void RecordingLogSink::write(const LogRecord& record) {
    std::lock_guard lock(mutex_);
    entries_.push_back(
        Entry{record.level, std::string(record.subsystem), std::string(record.category), std::string(record.message)});
}

std::vector<RecordingLogSink::Entry> RecordingLogSink::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

} // namespace platform
