#pragma once

// Feedback the user feels (a trackpad's click patterns). Linux desktops offer nothing of the
// kind, so the Linux implementation does nothing; tests record the patterns asked for.
namespace platform {

enum class HapticPattern { levelChange, generic, alignment };

class HapticFeedback {
public:
    virtual ~HapticFeedback() = default;
    // Plays the pattern now.
    virtual void perform(HapticPattern pattern) = 0;
};

class NoHapticFeedback final : public HapticFeedback {
public:
    void perform(HapticPattern) override {}
};

} // namespace platform
