#include "sensing/Permissions.h"

namespace quenlot {

Permissions::Permissions(platform::AccessibilityTrust& trust, platform::Scheduler& scheduler, platform::Logger logger,
                         QObject* parent)
    : QObject(parent), trust_(trust), scheduler_(scheduler), logger_(std::move(logger)), trusted_(trust.isTrusted()) {}

Permissions::~Permissions() {
    alive_.reset();
    stop_.cancel();
}

void Permissions::start() {
    if (started_) return;
    started_ = true;
    connect(&trust_, &platform::AccessibilityTrust::accessibilityChanged, this, [this] {
        // A burst of notifications is one round of re-checks, and one that comes during a round
        // is one more round after it: a name that comes and goes a thousand times a second costs
        // two checks every 1.8 s.
        if (rechecking_) {
            recheckAgain_ = true;
            return;
        }
        rechecking_ = true;
        platform::detach(recheckAfterNotification());
    });
    platform::detach(poll());
}

void Permissions::refresh() {
    const bool trusted = trust_.isTrusted();
    if (trusted == trusted_) return;
    if (trusted) {
        logger_.info(LogText::accessibilityChanged, LogText::accessibilityGranted);
    } else {
        logger_.info(LogText::accessibilityChanged, LogText::accessibilityRevoked);
    }
    publish(trusted);
}

void Permissions::prompt() { publish(trust_.promptForTrust()); }

void Permissions::openSettings(platform::AccessibilityTrust& trust) { trust.openSettings(); }

void Permissions::publish(bool trusted) {
    if (trusted == trusted_) return;
    trusted_ = trusted;
    emit isAccessibilityTrustedChanged(trusted);
}

platform::Task<> Permissions::poll() {
    const std::weak_ptr<bool> alive = alive_;
    const auto token = stop_.token();
    auto& scheduler = scheduler_;
    while (!token.isCancelled()) {
        const auto interval = !alive.expired() && trusted_ ? trustedPollInterval : untrustedPollInterval;
        // A sleep cut short is not waited out again: the loop only ends with the watcher.
        co_await platform::sleep(scheduler, interval, token);
        if (alive.expired()) co_return;
        refresh();
    }
}

platform::Task<> Permissions::recheckAfterNotification() {
    const std::weak_ptr<bool> alive = alive_;
    const auto token = stop_.token();
    auto& scheduler = scheduler_;
    do {
        recheckAgain_ = false;
        co_await platform::sleep(scheduler, firstRecheck, token);
        if (alive.expired()) co_return;
        refresh();
        co_await platform::sleep(scheduler, secondRecheck, token);
        if (alive.expired()) co_return;
        refresh();
    } while (recheckAgain_ && !token.isCancelled());
    rechecking_ = false;
}

} // namespace quenlot

#include "moc_Permissions.cpp"
