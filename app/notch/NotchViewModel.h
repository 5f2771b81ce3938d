#pragma once

// The notch model as the QML views read it: the content, the card being shown (also while it
// folds away), the compact activity and the countdown as plain JavaScript values, the surface's
// measures for the current look and state, the curve of the running change, and one way to send
// every action. It holds nothing of its own beyond what it derives from the model, and writes
// back only hover, the surface's frame and what the cards send.
#ifndef Q_MOC_RUN
#include "notch/NotchMetrics.h"
#endif
#include "notch/NotchModel.h"

#include <QEasingCurve>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quenlot {

class NotchViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The NotchModel it shows.
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

    // "" without content, else the case's name: "breadcrumb", "question", "resumeOffer", "toast",
    // "switcher", "morning", "park", "parked", "dayPlan", "week", "gentleSuggestion".
    Q_PROPERTY(QString contentCase READ contentCase NOTIFY contentChanged)
    Q_PROPERTY(QVariantMap content READ content NOTIFY contentChanged)
    Q_PROPERTY(bool isExpanded READ isExpanded NOTIFY contentChanged)
    // The card the notch and island draw: the content, or while closing the last content.
    Q_PROPERTY(QString shownCase READ shownCase NOTIFY shownChanged)
    Q_PROPERTY(QVariantMap shown READ shown NOTIFY shownChanged)

    // "" without one, else "focus", "meeting" or "drift"; `compact` holds its fields.
    Q_PROPERTY(QString compactKind READ compactKind NOTIFY compactChanged)
    Q_PROPERTY(QVariantMap compact READ compact NOTIFY compactChanged)

    // "notch", "pill", "island" or "glassIsland".
    Q_PROPERTY(QString style READ style NOTIFY surfaceChanged)
    // The surface's measures for the look and state (see metrics::Surface).
    Q_PROPERTY(QVariantMap surface READ surface NOTIFY surfaceChanged)

    // The curve and length of the change under way, for the surface's behaviours.
    Q_PROPERTY(QEasingCurve easing READ easing NOTIFY motionChanged)
    Q_PROPERTY(int duration READ duration NOTIFY motionChanged)

    // A countdown runs and the user is not typing.
    Q_PROPERTY(bool showsCountdownBar READ showsCountdownBar NOTIFY countdownChanged)
    Q_PROPERTY(bool countdownPaused READ countdownPaused NOTIFY countdownChanged)

public:
    explicit NotchViewModel(QObject* parent = nullptr);

    NotchModel* model() const { return model_; }
    void setModel(NotchModel* model);
    QObject* modelObject() const { return model_; }
    void setModelObject(QObject* model) { setModel(qobject_cast<NotchModel*>(model)); }
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool value);

    QString contentCase() const;
    QVariantMap content() const;
    bool isExpanded() const;
    QString shownCase() const;
    QVariantMap shown() const;
    QString compactKind() const;
    QVariantMap compact() const;
    QString style() const;
    QVariantMap surface() const;
    metrics::Surface surfaceMetrics() const;
    QEasingCurve easing() const { return easing_; }
    int duration() const { return duration_; }
    metrics::Motion motion() const { return motion_; }
    bool showsCountdownBar() const;
    bool countdownPaused() const;

    // The time on the model's clock, seconds since 2001-01-01.
    Q_INVOKABLE double now() const;
    // The share of the countdown left now (at its pause while paused); 0 without one.
    Q_INVOKABLE double countdownFraction() const;
    // The compact activity's ring now: {minutes, progress}; null for a drift or without one.
    Q_INVOKABLE QVariant ring() const;

    // Sends the named action with its argument through the model; false (and nothing sent) when
    // the name or the argument is not one of an action.
    Q_INVOKABLE bool send(const QString& name, const QVariant& argument = QVariant()) const;

    // What the root view reports.
    Q_INVOKABLE void setHovering(bool hovering);
    Q_INVOKABLE void reportSurfaceFrame(const QRectF& frame);

signals:
    void modelChanged();
    void reduceMotionChanged();
    void contentChanged();
    void shownChanged();
    void compactChanged();
    void surfaceChanged();
    void motionChanged();
    void countdownChanged();
    // A right click on the island, at a point of the screen: where the desktop has no tray, the
    // program opens its menu there.
    void menuRequested(QPointF screenPosition);

private:
    void setMotion(metrics::Motion motion);
    void onContent();
    void onCompact();

    QPointer<NotchModel> model_;
    bool reduceMotion_ = false;
    metrics::Motion motion_;
    QEasingCurve easing_;
    int duration_ = 0;
    QString shownCase_;
};

} // namespace quenlot
