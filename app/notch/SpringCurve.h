#pragma once

// A spring given as the views' animations name it (response: the period of the undamped
// spring, in seconds; damping fraction: 1 for critical damping, below 1 for a bounce), made into
// an easing curve over the time the spring takes to settle. Qt's own spring animation takes
// other parameters and has no fixed duration, so the root view animates with this curve.
#include <QEasingCurve>

namespace quenlot {

class SpringCurve {
public:
    // Settled once it stays within `tolerance` of its target.
    SpringCurve(double response, double damping, double tolerance = 0.001);

    // The position of a unit step at `seconds`: 0 at the start, 1 at rest.
    double valueAt(double seconds) const;
    // When it has settled; the duration of the animation.
    double settlingTime() const { return settlingTime_; }
    // The curve over its settling time: exactly 0 at the start and 1 at the end.
    QEasingCurve easingCurve() const;

private:
    double response_;
    double damping_;
    double omega_;    // the undamped angular frequency
    double settlingTime_ = 0;
};

} // namespace quenlot
