#include "windows/kit/RadialGlow.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace quenlot {

RadialGlow::RadialGlow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void RadialGlow::paint(QPainter* painter) {
    if (radius_ <= 0) return;
    const QPointF centre(centerX_ * width(), centerY_ * height());
    QRadialGradient gradient(centre, radius_);
    QColor inner = color_;
    inner.setAlphaF(std::clamp(color_.alphaF() * strength_, 0.0, 1.0));
    QColor outer = color_;
    outer.setAlphaF(0);
    gradient.setColorAt(0, inner);
    gradient.setColorAt(1, outer);
    painter->fillRect(boundingRect(), gradient);
}

#define QUENLOT_GLOW_SETTER(name, field, signal)                                                                       \
    void RadialGlow::name(decltype(field) value) {                                                                     \
        if (field == value) return;                                                                                    \
        field = value;                                                                                                 \
        emit signal();                                                                                                 \
        update();                                                                                                      \
    }

void RadialGlow::setColor(const QColor& value) {
    if (color_ == value) return;
    color_ = value;
    emit colorChanged();
    update();
}
QUENLOT_GLOW_SETTER(setStrength, strength_, strengthChanged)
QUENLOT_GLOW_SETTER(setCenterX, centerX_, centerXChanged)
QUENLOT_GLOW_SETTER(setCenterY, centerY_, centerYChanged)
QUENLOT_GLOW_SETTER(setRadius, radius_, radiusChanged)

#undef QUENLOT_GLOW_SETTER

} // namespace quenlot

#include "moc_RadialGlow.cpp"
