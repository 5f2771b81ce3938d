#pragma once

// Whether this process may read other applications' windows and move them: an observable flag
// kept current by the system's notification (re-checked 0.3 s and 1.8 s after it, a burst of
// them once, and once more after for those that came during the re-checks) and by
// polling (every 30 s while trusted, every 2 s while not), a prompt that leads the user to grant
// it, and the desktop's settings page for it.
// The loggers first, since Qt's keyword macros would clash with their names; moc cannot read
// them and does not need them.
#ifndef Q_MOC_RUN
#include "storage/Log.h"

#include "platform/Async.h"
#endif

#include "platform/AccessibilityTrust.h"

#include <QObject>

#include <memory>

namespace quenlot {

class Permissions final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAccessibilityTrusted READ isAccessibilityTrusted NOTIFY isAccessibilityTrustedChanged)

public:
    static constexpr platform::Duration trustedPollInterval = 30;
    static constexpr platform::Duration untrustedPollInterval = 2;
    static constexpr platform::Duration firstRecheck = 0.3;
    static constexpr platform::Duration secondRecheck = 1.5; // after the first

    // The flag starts as the trust check says now.
    Permissions(platform::AccessibilityTrust& trust, platform::Scheduler& scheduler,
                platform::Logger logger = Log::permissions(), QObject* parent = nullptr);
    ~Permissions() override;

    bool isAccessibilityTrusted() const { return trusted_; }

    // Starts listening and polling; a second call does nothing.
    void start();
    // Checks again and publishes a change (logged).
    void refresh();
    // Checks again through the prompt and publishes the result (not logged).
    void prompt();
    // Opens the desktop's page where access is granted; needs no watcher.
    static void openSettings(platform::AccessibilityTrust& trust);

signals:
    void isAccessibilityTrustedChanged(bool trusted);

private:
    void publish(bool trusted);
    platform::Task<> poll();
    platform::Task<> recheckAfterNotification();

    platform::AccessibilityTrust& trust_;
    platform::Scheduler& scheduler_;
    platform::Logger logger_;
    bool trusted_ = false;
    bool started_ = false;
    // A round of re-checks runs; a notification came during it.
    bool rechecking_ = false;
    bool recheckAgain_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Ends the poll and the pending re-checks when the watcher goes away.
    platform::CancelSource stop_;
};

} // namespace quenlot
