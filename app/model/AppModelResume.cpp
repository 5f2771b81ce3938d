// The "where were you?" loop: the question with its countdown, the note drafted by the
// language model, the answer saved with the workspace captured for it, and the note offered
// back when the user returns to the task.
#include "model/AppModel.h"

#include "ContextCore/Overloaded.h"

#include <QString>

#include <algorithm>
#include <utility>

namespace quenlot {

namespace {

constexpr Duration leavingCountdown = 20;
constexpr Duration otherQuestionCountdown = 30;
constexpr Duration offerCountdown = 15;
// The digest opens once the question's closing animation is over.
constexpr Duration digestDelay = 0.45;

ResumeRecord::Kind recordKind(const QuestionReason& reason) {
    return std::visit(Overloaded{
                          [](const questionReason::Meeting&) { return ResumeRecord::Kind::meeting; },
                          [](const questionReason::FocusEnd&) { return ResumeRecord::Kind::leaving; },
                          [](const questionReason::Leaving&) { return ResumeRecord::Kind::leaving; },
                          [](const questionReason::Evening&) { return ResumeRecord::Kind::evening; },
                      },
                      reason);
}

std::optional<Duration> questionCountdown(const QuestionReason& reason, bool userInitiated) {
    // The user's own question waits for them.
    if (userInitiated) return std::nullopt;
    return std::holds_alternative<questionReason::Leaving>(reason) ? leavingCountdown : otherQuestionCountdown;
}

// White space and line breaks at both ends go; nothing left is no note.
std::optional<std::string> trimmedNote(const std::optional<std::string>& note) {
    if (!note) return std::nullopt;
    auto kept = AppModel::keptText(*note);
    if (kept.empty()) return std::nullopt;
    return kept;
}

} // namespace

void AppModel::askWhereWereYou(const ContextInfo& context, const std::vector<std::string>& titles, bool userInitiated,
                               const QuestionReason& reason) {
    const auto& content = notch_->model().content();
    const ResumeQuestion question{context, reason};
    if (content && std::holds_alternative<ResumeOffer>(*content) && !userInitiated) {
        // The offer stays; the captured workspace still goes into a record.
        saveResumeNote(context, std::nullopt, recordKind(reason));
        // Skipped, this question takes the digest armed for it along.
        attachDigest(question);
        takeDigest(question);
        return;
    }
    // The older question ends first: the digest armed now is not its own.
    if (content && std::holds_alternative<ResumeQuestion>(*content)) answerQuestion(std::nullopt);
    attachDigest(question);

    auto& field = notch_->model();
    field.setDraft(QString());
    field.setUserHasEdited(false);
    field.setDraftIsSuggestion(false);

    platform::detach([](AppModel* model, std::shared_ptr<bool> alive, ContextInfo context,
                        std::vector<std::string> titles, bool userInitiated, QuestionReason reason) -> platform::Task<> {
        const auto countdown = questionCountdown(reason, userInitiated);
        auto presenting = model->present(ResumeQuestion{context, reason}, countdown, userInitiated);
        const bool shown = co_await std::move(presenting);
        if (!*alive) co_return;
        const ResumeQuestion question{context, reason};
        if (!shown) {
            // Withheld over a full-screen window and never retried: the workspace is kept, and
            // the digest armed for it goes with it.
            model->saveResumeNote(context, std::nullopt, recordKind(reason));
            model->takeDigest(question);
            co_return;
        }
        auto& digest = model->digest_;
        if (digest && digest->question == question) {
            digest->questionShown = true;
        }
        if (model->settings_->aiSuggestionsEnabled()) model->draftSuggestion(context, titles);
    }(this, alive_, context, titles, userInitiated, reason));
}

void AppModel::draftSuggestion(const ContextInfo& context, const std::vector<std::string>& titles) {
    suggestionTask_.reset();  // cancels the one running
    suggestionTask_.emplace();
    platform::detach([](AppModel* model, std::shared_ptr<bool> alive, platform::CancelToken cancel,
                        ContextInfo context, std::vector<std::string> titles) -> platform::Task<> {
        auto suggesting = model->suggester_->suggest(context, std::move(titles));
        const auto text = co_await std::move(suggesting);
        if (!*alive || !text || cancel.isCancelled()) co_return;
        auto& field = model->notch_->model();
        const auto& content = field.content();
        const auto* question = content ? std::get_if<ResumeQuestion>(&*content) : nullptr;
        // The card moved on or the user started typing: the draft would overwrite their intent.
        if (!question || question->context.key != context.key || field.userHasEdited()) co_return;
        field.setDraft(QString::fromStdString(*text));
        field.setDraftIsSuggestion(true);
        if (field.isInputActive()) field.setSelectAllToken(field.selectAllToken() + 1);
    }(this, alive_, suggestionTask_->token(), context, titles));
}

void AppModel::answerQuestion(std::optional<std::string> note) {
    const auto& content = notch_->model().content();
    const auto* question = content ? std::get_if<ResumeQuestion>(&*content) : nullptr;
    if (!question) return;
    // Copied: closing the notch below replaces the content it lives in.
    const auto asked = *question;
    suggestionTask_.reset();

    const auto trimmed = trimmedNote(note);
    const bool saved = saveResumeNote(asked.context, trimmed, recordKind(asked.reason));
    if (trimmed && !saved) {
        showNotSaved("Your note wasn\u2019t saved");
    } else {
        if (trimmed && notch_->hapticsEnabled) notch_->performHaptic(NotchHaptic::confirm);
        notch_->close();
    }

    // Only the question the digest belongs to lets it out.
    const auto digest = takeDigest(asked);
    if (!digest) return;
    platform::detach([](AppModel* model, std::shared_ptr<bool> alive, ParkedDigest::Moment moment,
                        Date since) -> platform::Task<> {
        // Not cancellable: the digest follows whatever happens during the wait.
        auto wait = platform::sleep(model->services_.scheduler, digestDelay);
        co_await std::move(wait);
        if (!*alive) co_return;
        model->showParkedDigest(moment, since);
    }(this, alive_, digest->moment, digest->since));
}

void AppModel::armDigestAfterQuestion(ParkedDigest::Moment moment, Date since) {
    // Assigned rather than emplaced: clang takes the nested type, with its member initializers,
    // for not default-constructible inside the model.
    digest_ = PendingDigest{};
    digest_->moment = moment;
    digest_->since = since;
}

std::optional<std::pair<ParkedDigest::Moment, Date>> AppModel::pendingDigest() const {
    if (!digest_) return std::nullopt;
    return std::pair(digest_->moment, digest_->since);
}

void AppModel::attachDigest(const ResumeQuestion& question) {
    if (!digest_ || digest_->question) return;
    digest_->question = question;
    digest_->questionShown = false;
}

std::optional<AppModel::PendingDigest> AppModel::takeDigest(const ResumeQuestion& question) {
    if (!digest_ || digest_->question != question) return std::nullopt;
    return std::exchange(digest_, std::nullopt);
}

bool AppModel::saveResumeNote(const ContextInfo& context, std::optional<std::string> note, ResumeRecord::Kind kind) {
    std::optional<PendingSnapshot> pending;
    if (const auto found = pendingSnapshots_.find(context.key); found != pendingSnapshots_.end()) {
        pending = std::move(found->second);
        pendingSnapshots_.erase(found);
    }
    if (!pending) services_.loggers.persistence.notice(LogText::noteWithoutSnapshot);

    const Date now = services_.clock.now();
    ResumeRecord record(context, std::move(note), now, pending ? pending->leftAt : now,
                        pending ? pending->snapshot : WorkspaceSnapshot::empty(), kind);
    const bool inserted = store_.insert(record);
    const bool saved = inserted && savedToDisk();
    if (inserted && !saved && record.note) {
        // The user is told the note was not saved: it must not reach the file later (the file
        // opening after all, a later save getting through). The workspace stays, as for a
        // question left unanswered.
        record.note.reset();
        store_.update(record);
    }
    engine_.setUnreturnedNotes(store_.openResumeNotes());
    // The captures still running for this key were started for this note: they land in its
    // record, and one started later waits for the next note.
    if (const auto running = captures_.find(context.key); inserted && running != captures_.end()) {
        auto& captures = running->second;
        captures.notes.insert_or_assign(captures.epoch, record);
        ++captures.epoch;
    }
    return saved;
}

void AppModel::offerResume(const ContextKey& key) {
    if (!notchShowsNothingOrBreadcrumb()) return;
    const auto record = store_.latestOpenResume(key);
    if (!record || !record->note) return;

    const auto snapshot = record->snapshot();
    ResumeOffer offer{record->context(),
                      record->note,
                      record->createdAt,
                      snapshot,
                      settings_->offerRestore() && (!snapshot.windows.empty() || !snapshot.tabs.empty()),
                      OfferReason::returned};
    platform::detach([](AppModel* model, std::shared_ptr<bool> alive, ContextKey key,
                        ResumeOffer offer) -> platform::Task<> {
        auto presenting = model->present(std::move(offer), offerCountdown, false);
        const bool shown = co_await std::move(presenting);
        // Withheld: the note stays open in the store and comes back at the next reload.
        if (!*alive || !shown) co_return;
        model->store_.markRestituted(key, model->services_.clock.now());
        model->engine_.setUnreturnedNotes(model->store_.openResumeNotes());
    }(this, alive_, key, std::move(offer)));
}

} // namespace quenlot
