#include "windows/whatsnew/WhatsNewView.h"

#include <QVariantMap>

namespace quenlot {

namespace {
// A page time within this of the page's length has reached it.
constexpr double pageEndTolerance = 1e-9;
}

WhatsNewScreen::WhatsNewScreen(WhatsNewScene scene, WhatsNewScript script, std::unique_ptr<NotchModel> notch,
                               const QString& suggestion, QObject* parent)
    : QObject(parent), script_(std::move(script)), notch_(std::move(notch)) {
    notch_->onAction = nullptr;
    if (scene == WhatsNewScene::focusSession) {
        notch_->setDraft(suggestion);
        notch_->setDraftIsSuggestion(true);
    }
    apply(0);
}

WhatsNewScreen::~WhatsNewScreen() = default;

void WhatsNewScreen::setElapsed(double elapsed) {
    const std::size_t index = momentIndex(script_, elapsed);
    if (index == moment_) return;
    moment_ = index;
    apply(index);
    emit momentChanged();
}

void WhatsNewScreen::apply(std::size_t index) {
    if (index >= script_.size()) return;
    notch_->setCompact(script_[index].compact);
    notch_->setContent(script_[index].content);
}

WhatsNewView::WhatsNewView(const Changelog::Release* release, platform::Scheduler& scheduler, Services services,
                           QObject* parent)
    : QObject(parent), release_(release), scheduler_(scheduler), services_(std::move(services)) {}

WhatsNewView::~WhatsNewView() { timer_.cancel(); }

QString WhatsNewView::summary() const { return release_ ? Changelog::text(release_->summary) : QString(); }

QVariantList WhatsNewView::highlights() const {
    QVariantList list;
    if (!release_) return list;
    for (const auto& highlight : release_->highlights) {
        list.append(QVariantMap{{QStringLiteral("title"), Changelog::text(highlight.title)},
                                {QStringLiteral("detail"), Changelog::text(highlight.detail)}});
    }
    return list;
}

QVariantList WhatsNewView::notes() const {
    QVariantList list;
    if (!release_) return list;
    for (const auto& note : release_->others) {
        list.append(QVariantMap{{QStringLiteral("text"), Changelog::text(note.text)},
                                {QStringLiteral("isFix"), note.isFix}});
    }
    return list;
}

int WhatsNewView::highlightCount() const { return release_ ? static_cast<int>(release_->highlights.size()) : 0; }

void WhatsNewView::start() {
    if (!timer_.isActive()) startPage();
}

void WhatsNewView::startPage() {
    timer_.cancel();
    const bool elapsedMoved = ticks_ != 0;
    ticks_ = 0;
    if (highlightCount() == 0) {
        if (elapsedMoved) emit elapsedChanged();
        return;
    }
    const auto scene = release_->highlights[static_cast<std::size_t>(page_)].scene;
    std::unique_ptr<WhatsNewScreen> previous = std::move(screen_);
    screen_ = services_.makeScreen ? services_.makeScreen(scene) : nullptr;
    pageDuration_ = screen_ ? scriptDuration(screen_->script()) : 1;
    emit pageChanged();
    emit elapsedChanged();
    // The views let go of the old screen on pageChanged; it goes once they have.
    if (previous) previous.release()->deleteLater();
    timer_ = scheduler_.every(step, [this] { tick(); });
}

void WhatsNewView::tick() {
    if (isPaused_) return;
    ++ticks_;
    if (screen_) screen_->setElapsed(elapsed());
    emit elapsedChanged();
    if (pageDuration_ > elapsed() + pageEndTolerance) return;
    if (highlightCount() == 1) {
        // A lone page plays again from its start, on the same screen.
        ticks_ = 0;
        if (screen_) screen_->setElapsed(0);
        emit elapsedChanged();
        return;
    }
    page_ = (page_ + 1) % highlightCount();
    startPage();
}

void WhatsNewView::select(int index) {
    if (index < 0 || index >= highlightCount()) return;
    setPaused(false);
    if (index == page_) return;
    page_ = index;
    startPage();
}

void WhatsNewView::togglePause() { setPaused(!isPaused_); }

void WhatsNewView::setPaused(bool paused) {
    if (paused == isPaused_) return;
    isPaused_ = paused;
    emit isPausedChanged();
}

void WhatsNewView::close() {
    if (services_.closeWindow) services_.closeWindow();
}

} // namespace quenlot

#include "moc_WhatsNewView.cpp"
