#include "Tour.h"

#include <QColor>
#include <QImage>

#include <algorithm>

namespace quenlot::journey {

int tourStepDot(const Desktop& desktop, const QRect& frame) {
    const QRect band(frame.center().x() - 60, frame.bottom() - 56, 120, 24);
    const QImage shot = desktop.grab(band);
    for (int x = 0; x < shot.width(); ++x) {
        for (int y = 0; y < shot.height(); ++y) {
            const QColor c = shot.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60) return x;
        }
    }
    return -1;
}

} // namespace quenlot::journey
