// Time as the user lived it: the visit in progress kept in the journal, day by day, so that
// the day's figures hold the task the user is on or stopped on; and time the program did not
// see pass (a suspend no signal told of, a stopped process, a clock stepped forward or back)
// taken as time away for every duration, the way an idle period is, and said once in the log.
#include "model/AppModel.h"

#include <algorithm>
#include <cmath>

namespace quenlot {

namespace {

long wholeSeconds(Duration seconds) { return std::lround(seconds); }

} // namespace

void AppModel::noticeUnseenTime() {
    const auto gap = unseenTime_.look(services_.clock.now(), services_.clock.monotonic());
    if (!gap) return;
    const long away = gap->away ? wholeSeconds(gap->away->duration()) : 0;
    const auto& logger = services_.loggers.engine;
    if (gap->shift != 0) {
        logger.notice(LogText::clockStepped, LogText::clockBack, wholeSeconds(-gap->shift), away);
    } else if (gap->ahead > 0) {
        logger.notice(LogText::clockStepped, LogText::clockAhead, wholeSeconds(gap->ahead), away);
    } else {
        logger.notice(LogText::timeStalled, away);
    }
    if (gap->shift != 0) shiftDates(gap->shift);
    engine_.timeUnseen(*gap);
}

void AppModel::shiftDates(Duration by) {
    // A line moves onto the clock's new scale with the dates it is counted from, but never onto
    // the day before its own: a clock set back across midnight leaves the day's line on its day.
    const auto sameDay = [this, by](Date date) { return std::max(date + by, calendar_.startOfDay(date)); };
    if (focusSession_) {
        // The session keeps the minutes it had left; its line moves with it.
        auto session = *focusSession_;
        session.start += by;
        session.end += by;
        session.entry.date = sameDay(session.entry.date);
        setFocusSession(std::move(session));
    }
    if (openVisit_) {
        openVisit_->sessionStart += by;
        openVisit_->partStart += by;
    }
    if (anchorSince_) setAnchorSince(*anchorSince_ + by);
}

void AppModel::followOpenVisit(bool force) {
    noticeUnseenTime();
    const auto& session = engine_.tracker.session;
    const bool counts = session && session->isAnchor && engine_.isTaskCandidate(session->context);
    const bool same = counts && openVisit_ && openVisit_->sessionStart == session->start &&
                      openVisit_->key == session->context.key;
    if (openVisit_ && !same) {
        // The session went without a visit of its own (it no longer counts as a task): the
        // line of its current day goes; the days before stay as they were lived.
        if (openVisit_->entry) {
            store_.remove(*openVisit_->entry);
            store_.save();
        }
        openVisit_.reset();
    }
    if (!counts) return;
    if (!openVisit_) {
        const Date start = session->start;
        openVisit_ = OpenVisit{start, session->context.key, start, calendar_.startOfDay(start), std::nullopt};
    }

    auto& visit = *openVisit_;
    // Up to the moment the user left: the trip away, else now (an idle stretch counts nothing).
    const auto leftAt = engine_.tracker.interruptedAt();
    const Date end = leftAt ? *leftAt : services_.clock.now();
    const auto& timeline = engine_.timeline;
    const bool settled = leftAt || timeline.isIdle();
    for (Date nextDay = calendar_.addingDays(1, visit.day); nextDay <= end;
         nextDay = calendar_.addingDays(1, visit.day)) {
        // Another day began during the visit: the day's line is final, the next day's starts.
        writeOpenVisitLine(visit, session->context, timeline.activeDuration(visit.partStart, nextDay), true);
        visit.entry.reset();
        // Days spent away hold nothing: straight on to the day the user is back, however far
        // a clock jumped.
        Date back = timeline.firstActive(nextDay);
        if (timeline.idleSince && *timeline.idleSince <= back) back = end;
        visit.partStart = std::max(nextDay, calendar_.startOfDay(std::min(back, end)));
        visit.day = calendar_.startOfDay(visit.partStart);
    }
    writeOpenVisitLine(visit, session->context, timeline.activeDuration(visit.partStart, end), force || settled);
}

void AppModel::writeOpenVisitLine(OpenVisit& visit, const ContextInfo& context, Duration active, bool force) {
    // After a clock set back the part is counted from before its day began: its line stays on
    // its day.
    const auto lineDate = [&visit] { return std::max(visit.partStart, visit.day); };
    if (!visit.entry) {
        // A day the user did not come back to the visit in gets no line; one they did starts
        // when they came back, as does a visit whose window changed while they were away.
        if (!(active > 0)) return;
        visit.partStart = engine_.timeline.firstActive(visit.partStart);
        JournalEntry line(JournalEntry::Kind::anchor, context, lineDate(), active);
        store_.insert(line);
        store_.save();
        visit.entry = std::move(line);
        return;
    }
    JournalEntry line(JournalEntry::Kind::anchor, context, lineDate(), active);
    line.id = visit.entry->id;
    line.stored = visit.entry->stored;
    if (line == *visit.entry) return;
    if (!force && line.date == visit.entry->date && active - visit.entry->duration < openVisitWriteStep) return;
    visit.entry = std::move(line);
    store_.update(*visit.entry);
    store_.save();
}

void AppModel::finishOpenVisit(const ContextInfo& context, Date start, Duration activeDuration) {
    if (!openVisit_ || openVisit_->sessionStart != start || openVisit_->key != context.key) {
        writeJournal(JournalEntry::Kind::anchor, context, engine_.timeline.firstActive(start), activeDuration);
        return;
    }
    auto visit = std::move(*openVisit_);
    openVisit_.reset();
    // The days before hold their part already.
    const Duration before = engine_.timeline.activeDuration(visit.sessionStart, visit.partStart);
    writeOpenVisitLine(visit, context, std::max(0.0, activeDuration - before), true);
}

} // namespace quenlot
