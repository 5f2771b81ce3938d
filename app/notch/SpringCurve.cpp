#include "notch/SpringCurve.h"

#include <QMutex>

#include <array>
#include <optional>
#include <utility>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quenlot {

SpringCurve::SpringCurve(double response, double damping, double tolerance)
    : response_(response),
      damping_(std::max(damping, 1e-3)),
      omega_(2 * std::numbers::pi / std::max(response, 1e-3)) {
    // The last moment the spring is farther than the tolerance from rest, found on a fine grid
    // long enough for the lightest damping to have died down.
    const double horizon = 12 / (damping_ * omega_) + 1 / omega_;
    const int steps = 4000;
    for (int i = steps; i >= 0; --i) {
        const double t = horizon * i / steps;
        if (std::abs(valueAt(t) - 1) > tolerance) {
            settlingTime_ = horizon * std::min(i + 1, steps) / steps;
            break;
        }
    }
}

double SpringCurve::valueAt(double t) const {
    const double w = omega_;
    const double z = damping_;
    if (z < 1) {
        const double wd = w * std::sqrt(1 - z * z);
        return 1 - std::exp(-z * w * t) * (std::cos(wd * t) + z * w / wd * std::sin(wd * t));
    }
    if (z == 1) return 1 - std::exp(-w * t) * (1 + w * t);
    const double root = w * std::sqrt(z * z - 1);
    const double r1 = -z * w + root;
    const double r2 = -z * w - root;
    return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

namespace {

// A custom easing curve is a plain function of the progress, so each distinct spring gets one of
// a fixed set of functions, bound to it on first use. Views use a handful of springs.
constexpr std::size_t slotCount = 32;

struct Slot {
    double response = 0;
    double damping = 0;
    std::optional<SpringCurve> spring;
};

std::array<Slot, slotCount>& springSlots() {
    static std::array<Slot, slotCount> s;
    return s;
}

template <std::size_t I>
qreal ease(qreal progress) {
    if (progress >= 1) return 1;
    if (progress <= 0) return 0;
    const SpringCurve& spring = *springSlots()[I].spring;
    return spring.valueAt(progress * spring.settlingTime());
}

template <std::size_t... I>
constexpr std::array<QEasingCurve::EasingFunction, slotCount> functions(std::index_sequence<I...>) {
    return {&ease<I>...};
}

} // namespace

QEasingCurve SpringCurve::easingCurve() const {
    static constexpr auto eases = functions(std::make_index_sequence<slotCount>());
    static QMutex lock;
    const QMutexLocker locker(&lock);
    auto& table = springSlots();
    std::size_t i = 0;
    for (; i < slotCount && table[i].spring; ++i)
        if (table[i].response == response_ && table[i].damping == damping_) break;
    if (i == slotCount) return QEasingCurve(QEasingCurve::OutCubic);  // more springs than any view uses
    if (!table[i].spring) table[i] = Slot{response_, damping_, *this};
    QEasingCurve curve;
    curve.setCustomType(eases[i]);
    return curve;
}

} // namespace quenlot
