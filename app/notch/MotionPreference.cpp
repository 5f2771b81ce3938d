#include "notch/MotionPreference.h"

namespace quenlot {

void MotionPreference::setReduceMotion(bool value) {
    if (reduceMotion_ == value) return;
    reduceMotion_ = value;
    emit reduceMotionChanged();
}

} // namespace quenlot
