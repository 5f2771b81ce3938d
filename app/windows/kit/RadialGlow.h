#pragma once

// A soft round glow: `color` at `strength` opacity at the centre, fading to clear at `radius`
// points. Painted in C++ so that it looks the same under every Qt Quick backend (the software
// one has no shader effects).
#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quenlot {

class RadialGlow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal strength READ strength WRITE setStrength NOTIFY strengthChanged)
    // The centre as fractions of the item's width and height.
    Q_PROPERTY(qreal centerX READ centerX WRITE setCenterX NOTIFY centerXChanged)
    Q_PROPERTY(qreal centerY READ centerY WRITE setCenterY NOTIFY centerYChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit RadialGlow(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    QColor color() const { return color_; }
    qreal strength() const { return strength_; }
    qreal centerX() const { return centerX_; }
    qreal centerY() const { return centerY_; }
    qreal radius() const { return radius_; }
    void setColor(const QColor& value);
    void setStrength(qreal value);
    void setCenterX(qreal value);
    void setCenterY(qreal value);
    void setRadius(qreal value);

signals:
    void colorChanged();
    void strengthChanged();
    void centerXChanged();
    void centerYChanged();
    void radiusChanged();

private:
    QColor color_ = Qt::transparent;
    qreal strength_ = 1;
    qreal centerX_ = 0.5;
    qreal centerY_ = 0.5;
    qreal radius_ = 100;
};

} // namespace quenlot
