#pragma once

// Whether the desktop asks for less motion. The views then replace every spring of the notch by
// a short ease-out.
#include <QObject>

namespace quenlot {

class MotionPreference : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool reduceMotion() const { return reduceMotion_; }
    // Notifies only a change.
    void setReduceMotion(bool value);

signals:
    void reduceMotionChanged();

private:
    bool reduceMotion_ = false;
};

} // namespace quenlot
