#include "storage/Log.h"

#include "platform/Bundle.h"

namespace quenlot::Log {

std::string subsystemFor(const std::optional<std::string>& bundleIdentifier) {
    if (bundleIdentifier && !bundleIdentifier->empty()) return *bundleIdentifier;
    return std::string(fallbackSubsystem);
}

const std::string& subsystem() {
    static const std::string value = subsystemFor(platform::mainBundleIdentifier());
    return value;
}

platform::Logger make(std::string_view category) {
    return platform::Logger(subsystem(), std::string(category), platform::LogConfiguration::process());
}

// Function-local statics: each logger is opened on first use, once, even when two threads
// reach it first at the same time.
const platform::Logger& activity() {
    static const platform::Logger logger = make(LogCategory::activity);
    return logger;
}
const platform::Logger& accessibility() {
    static const platform::Logger logger = make(LogCategory::accessibility);
    return logger;
}
const platform::Logger& browsers() {
    static const platform::Logger logger = make(LogCategory::browsers);
    return logger;
}
const platform::Logger& permissions() {
    static const platform::Logger logger = make(LogCategory::permissions);
    return logger;
}
const platform::Logger& engine() {
    static const platform::Logger logger = make(LogCategory::engine);
    return logger;
}
const platform::Logger& notch() {
    static const platform::Logger logger = make(LogCategory::notch);
    return logger;
}
const platform::Logger& persistence() {
    static const platform::Logger logger = make(LogCategory::persistence);
    return logger;
}
const platform::Logger& restore() {
    static const platform::Logger logger = make(LogCategory::restore);
    return logger;
}
const platform::Logger& intelligence() {
    static const platform::Logger logger = make(LogCategory::intelligence);
    return logger;
}
const platform::Logger& updates() {
    static const platform::Logger logger = make(LogCategory::updates);
    return logger;
}

} // namespace quenlot::Log
