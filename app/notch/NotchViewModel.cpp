#include "notch/NotchViewModel.h"

#include "notch/NotchQmlValues.h"
#include "notch/SpringCurve.h"

#include <cmath>

namespace quenlot {

NotchViewModel::NotchViewModel(QObject* parent) : QObject(parent) { setMotion(metrics::contentMotion(NotchChange::update, false)); }

void NotchViewModel::setModel(NotchModel* model) {
    if (model_ == model) return;
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (model_) {
        connect(model_, &NotchModel::contentChanged, this, &NotchViewModel::onContent);
        connect(model_, &NotchModel::lastContentChanged, this, [this] {
            emit shownChanged();
            emit surfaceChanged();
        });
        connect(model_, &NotchModel::compactChanged, this, &NotchViewModel::onCompact);
        for (auto signal : {&NotchModel::styleChanged, &NotchModel::notchSizeChanged, &NotchModel::showsIslandChanged,
                            &NotchModel::islandTopChanged, &NotchModel::menuBarHeightChanged,
                            &NotchModel::hardwareNotchWidthChanged})
            connect(model_, signal, this, &NotchViewModel::surfaceChanged);
        connect(model_, &NotchModel::countdownChanged, this, &NotchViewModel::countdownChanged);
        connect(model_, &NotchModel::isInputActiveChanged, this, &NotchViewModel::countdownChanged);
        connect(model_, &QObject::destroyed, this, [this] { setModel(nullptr); });
    }
    emit modelChanged();
    emit contentChanged();
    emit shownChanged();
    emit compactChanged();
    emit surfaceChanged();
    emit countdownChanged();
}

void NotchViewModel::setReduceMotion(bool value) {
    if (reduceMotion_ == value) return;
    reduceMotion_ = value;
    emit reduceMotionChanged();
}

// The curve is set before the values that move with it are announced, so the behaviours that
// animate them pick it up.
void NotchViewModel::onContent() {
    setMotion(metrics::contentMotion(model_->change(), reduceMotion_));
    emit contentChanged();
    emit shownChanged();
    emit surfaceChanged();
}

void NotchViewModel::onCompact() {
    setMotion(metrics::compactMotion(model_->compact().has_value(), reduceMotion_));
    emit compactChanged();
    emit surfaceChanged();
}

void NotchViewModel::setMotion(metrics::Motion motion) {
    motion_ = motion;
    if (motion.isSpring) {
        const SpringCurve spring(motion.response, motion.damping);
        easing_ = spring.easingCurve();
        duration_ = static_cast<int>(std::lround(spring.settlingTime() * 1000));
    } else {
        easing_ = QEasingCurve(QEasingCurve::OutCubic);
        duration_ = static_cast<int>(std::lround(motion.response * 1000));
    }
    emit motionChanged();
}

QString NotchViewModel::contentCase() const {
    return model_ && model_->content() ? qml::caseName(*model_->content()) : QString();
}

QVariantMap NotchViewModel::content() const {
    return model_ && model_->content() ? qml::payload(*model_->content()) : QVariantMap();
}

bool NotchViewModel::isExpanded() const { return model_ && model_->content().has_value(); }

namespace {
const std::optional<NotchContent>& shownContent(const NotchModel& m) {
    return m.content() ? m.content() : m.lastContent();
}
} // namespace

QString NotchViewModel::shownCase() const {
    if (!model_) return {};
    const auto& shown = shownContent(*model_);
    return shown ? qml::caseName(*shown) : QString();
}

QVariantMap NotchViewModel::shown() const {
    if (!model_) return {};
    const auto& shown = shownContent(*model_);
    return shown ? qml::payload(*shown) : QVariantMap();
}

QString NotchViewModel::compactKind() const {
    if (!model_ || !model_->compact()) return {};
    return qml::compactActivity(*model_->compact()).value("kind").toString();
}

QVariantMap NotchViewModel::compact() const {
    return model_ && model_->compact() ? qml::compactActivity(*model_->compact()) : QVariantMap();
}

QString NotchViewModel::style() const {
    return QString::fromUtf8(name(model_ ? model_->style() : NotchStyle::notch).data());
}

namespace {
metrics::SurfaceInput surfaceInput(const NotchModel& m) {
    metrics::SurfaceInput in;
    in.style = m.style();
    in.notchWidth = m.notchSize().width();
    in.notchHeight = m.notchSize().height();
    in.expanded = m.content().has_value();
    in.hasCompact = m.compact().has_value();
    in.showsIsland = m.showsIsland();
    in.islandTop = m.islandTop();
    in.menuBarHeight = m.menuBarHeight();
    return in;
}
} // namespace

metrics::Surface NotchViewModel::surfaceMetrics() const { return model_ ? metrics::surface(surfaceInput(*model_)) : metrics::Surface(); }

double NotchViewModel::dayPlanCardHeight() const {
    if (!model_) return 0;
    const auto& shown = shownContent(*model_);
    const auto* plan = shown ? std::get_if<DayPlan>(&*shown) : nullptr;
    return plan ? metrics::dayPlanCardHeight(plan->items.size(), surfaceInput(*model_)) : 0;
}

QVariantMap NotchViewModel::surface() const {
    const metrics::Surface s = surfaceMetrics();
    return {{"topRadius", s.topRadius},         {"bottomRadius", s.bottomRadius},   {"innerWidth", s.innerWidth},
            {"outerWidth", s.outerWidth},       {"topRowHeight", s.topRowHeight},   {"opacity", s.opacity},
            {"topPadding", s.topPadding},       {"strokeOpacity", s.strokeOpacity}, {"showsCompact", s.showsCompact},
            {"showsCard", s.showsCard},
            {"notchWidth", model_ ? model_->notchSize().width() : 0.0},
            {"notchHeight", model_ ? model_->notchSize().height() : 0.0},
            {"hardwareNotchWidth", model_ ? model_->hardwareNotchWidth() : 0.0},
            {"menuBarHeight", model_ ? model_->menuBarHeight() : 0.0},
            {"bubbleHeight", model_ ? metrics::pillBubbleHeight(model_->menuBarHeight()) : 0.0},
            {"bubbleTopPadding", model_ ? metrics::pillBubbleTopPadding(model_->menuBarHeight()) : 0.0}};
}

bool NotchViewModel::showsCountdownBar() const {
    return model_ && model_->countdown() && !model_->isInputActive();
}

bool NotchViewModel::countdownPaused() const {
    return model_ && model_->countdown() && model_->countdown()->pausedAt.has_value();
}

double NotchViewModel::now() const { return model_ ? model_->clock().now().seconds : 0; }

double NotchViewModel::countdownFraction() const {
    if (!model_ || !model_->countdown()) return 0;
    const Countdown& c = *model_->countdown();
    return c.fractionRemaining(c.pausedAt.value_or(model_->clock().now()));
}

QVariant NotchViewModel::ring() const {
    if (!model_ || !model_->compact()) return QVariant::fromValue(nullptr);
    const auto ring = metrics::compactRing(*model_->compact(), model_->clock().now());
    if (!ring) return QVariant::fromValue(nullptr);
    return QVariantMap{{"minutes", qint64(ring->minutes)}, {"progress", ring->progress}};
}

bool NotchViewModel::send(const QString& name, const QVariant& argument) const {
    const auto action = qml::action(name, argument);
    if (!action || !model_) return false;
    model_->send(*action);
    return true;
}

void NotchViewModel::setHovering(bool hovering) {
    if (model_) model_->setIsHovering(hovering);
}

void NotchViewModel::reportSurfaceFrame(const QRectF& frame) {
    if (model_) model_->setSurfaceFrame(frame);
}

} // namespace quenlot

#include "moc_NotchViewModel.cpp"
