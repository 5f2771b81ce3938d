#include "update/window/UpdateView.h"

#include <QCoreApplication>

namespace quenlot::update {

UpdateView::UpdateView(Updater& updater, QString runningVersion, QObject* parent)
    : QObject(parent), updater_(&updater), runningVersion_(std::move(runningVersion)),
      shownKind_(updater.phase().kind) {
    connect(&updater, &Updater::phaseChanged, this, &UpdateView::phaseChanged);
    connect(&updater, &Updater::pendingVersionChanged, this, &UpdateView::changed);
}

QString UpdateView::statusText(const UpdatePhase& phase, const QString& runningVersion) {
    using Kind = UpdatePhase::Kind;
    const auto tr = [](const char* text) { return QCoreApplication::translate("UpdateView", text); };
    switch (phase.kind) {
    case Kind::available:
        return tr("A new version is ready. You have %1: the update takes a few seconds, then Quenlot restarts.")
            .arg(runningVersion);
    case Kind::downloading: return tr("Downloading the update…");
    case Kind::extracting: return tr("Preparing the update…");
    case Kind::failed: return tr("The update didn’t go through: %1").arg(QString::fromStdString(phase.text));
    case Kind::idle: return tr("Quenlot is up to date.");
    case Kind::checking: return tr("Checking for updates…");
    case Kind::installing: return tr("Installing. Quenlot restarts by itself.");
    case Kind::upToDate: return tr("Quenlot is up to date.");
    }
    return {};
}

UpdateView::ActionArea UpdateView::actionArea(UpdatePhase::Kind kind) {
    using Kind = UpdatePhase::Kind;
    switch (kind) {
    case Kind::available: return ActionArea::answer;
    case Kind::downloading: return ActionArea::download;
    case Kind::extracting: return ActionArea::extraction;
    case Kind::checking:
    case Kind::installing: return ActionArea::spinner;
    case Kind::failed:
    case Kind::idle:
    case Kind::upToDate: return ActionArea::close;
    }
    return ActionArea::close;
}

bool UpdateView::returnPressesDefault(UpdatePhase::Kind kind) {
    const auto area = actionArea(kind);
    return area == ActionArea::answer || area == ActionArea::close;
}

QString UpdateView::statusText() const {
    return updater_ ? statusText(updater_->phase(), runningVersion_) : QString();
}

QString UpdateView::actionAreaName() const {
    switch (actionArea(updater_ ? updater_->phase().kind : UpdatePhase::Kind::idle)) {
    case ActionArea::answer: return QStringLiteral("answer");
    case ActionArea::download: return QStringLiteral("download");
    case ActionArea::extraction: return QStringLiteral("extraction");
    case ActionArea::spinner: return QStringLiteral("spinner");
    case ActionArea::close: return QStringLiteral("close");
    }
    return {};
}

QString UpdateView::versionText() const {
    if (!updater_ || !updater_->pendingVersion()) return {};
    return QStringLiteral("v") + QString::fromStdString(*updater_->pendingVersion());
}

double UpdateView::progress() const { return updater_ ? updater_->phase().progress.value_or(-1.0) : -1.0; }

void UpdateView::later() {
    if (updater_) updater_->answer(UserChoice::dismiss);
    emit closeRequested();
}

void UpdateView::updateNow() {
    if (updater_) updater_->answer(UserChoice::install);
}

void UpdateView::cancel() {
    if (updater_) updater_->cancel();
}

void UpdateView::close() { emit closeRequested(); }

void UpdateView::pressDefault() {
    if (!updater_) return;
    switch (actionArea(updater_->phase().kind)) {
    case ActionArea::answer: updateNow(); break;
    case ActionArea::close: close(); break;
    default: break;
    }
}

void UpdateView::windowClosed() {
    // Only an offered update waits for an answer; a download goes on.
    if (updater_ && updater_->phase().kind == UpdatePhase::Kind::available) updater_->answer(UserChoice::dismiss);
}

void UpdateView::phaseChanged() {
    const auto kind = updater_ ? updater_->phase().kind : UpdatePhase::Kind::idle;
    const bool changedKind = kind != shownKind_;
    shownKind_ = kind;
    emit changed();
    // Only a change closes the window, never the phase it opened with.
    if (changedKind && (kind == UpdatePhase::Kind::idle || kind == UpdatePhase::Kind::upToDate)) emit closeRequested();
}

} // namespace quenlot::update

#include "moc_UpdateView.cpp"
