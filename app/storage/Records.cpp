#include "storage/Records.h"

#include "ContextCore/Text.h"

#include <array>
#include <utility>

namespace quenlot {

namespace {

constexpr std::array<std::string_view, 3> resumeKindNames{"leaving", "meeting", "evening"};
constexpr std::array<std::string_view, 4> journalKindNames{"anchor", "focus", "drift", "returned"};

std::optional<Url> withoutCredentials(const std::optional<Url>& url) {
    if (!url) return std::nullopt;
    return url->withoutUserInfo();
}

// The stored bytes of a snapshot whose documents and tabs carry no user information.
std::string storedSnapshotData(WorkspaceSnapshot snapshot) {
    for (auto& window : snapshot.windows) window.documentURL = withoutCredentials(window.documentURL);
    for (auto& browser : snapshot.tabs) {
        for (auto& url : browser.urls) url = url.withoutUserInfo();
    }
    return snapshotData(snapshot);
}

// Both rebuilders go through an ActivityEvent so that the key and the display title follow
// exactly the rules of live events. The event's id is dropped by ContextInfo, so it is left nil.
ContextInfo rebuiltContext(Date timestamp, const std::string& bundleID, const std::string& appName,
                           const std::optional<std::string>& windowTitle, const std::optional<Url>& documentURL,
                           const std::optional<Url>& tabURL) {
    ActivityEvent event;
    event.timestamp = timestamp;
    event.bundleID = bundleID;
    event.appName = appName;
    event.pid = 0;
    event.windowTitle = windowTitle;
    event.documentURL = documentURL;
    event.tabURL = tabURL;
    return ContextInfo(event);
}

} // namespace

// ---- ResumeRecord ------------------------------------------------------------------------

ResumeRecord::ResumeRecord(const ContextInfo& context, std::optional<std::string> note, Date createdAt, Date leftAt,
                           const WorkspaceSnapshot& snapshot, Kind kind)
    : contextKey(context.key.rawValue()),
      bundleID(context.bundleID),
      appName(context.appName),
      title(context.title),
      windowTitle(context.windowTitle),
      documentURL(withoutCredentials(context.documentURL)),
      tabURL(withoutCredentials(context.tabURL)),
      note(std::move(note)),
      createdAt(createdAt),
      leftAt(leftAt),
      snapshotData(storedSnapshotData(snapshot)),
      kindRaw(std::string(rawValue(kind))) {}

std::string_view ResumeRecord::rawValue(Kind kind) { return resumeKindNames.at(static_cast<std::size_t>(kind)); }

std::optional<ResumeRecord::Kind> ResumeRecord::kindFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < resumeKindNames.size(); ++i) {
        if (resumeKindNames[i] == raw) return static_cast<Kind>(i);
    }
    return std::nullopt;
}

std::optional<ResumeRecord::Kind> ResumeRecord::kind() const {
    if (!kindRaw) return std::nullopt;
    return kindFromRaw(*kindRaw);
}

WorkspaceSnapshot ResumeRecord::snapshot() const { return snapshotFromData(snapshotData); }

ContextInfo ResumeRecord::context() const {
    return rebuiltContext(createdAt, bundleID, appName, windowTitle, documentURL, tabURL);
}

// ---- ActivityRecord ----------------------------------------------------------------------

ActivityRecord::ActivityRecord(const ActivityEvent& event)
    : timestamp(event.timestamp),
      bundleID(event.bundleID),
      appName(event.appName),
      windowTitle(event.windowTitle),
      documentURL(withoutCredentials(event.documentURL)),
      tabURL(withoutCredentials(event.tabURL)) {}

// ---- JournalEntry ------------------------------------------------------------------------

JournalEntry::JournalEntry(Kind kind, const ContextInfo& context, Date date, Duration duration)
    : date(date),
      kindRaw(std::string(rawValue(kind))),
      title(context.title),
      appName(context.appName),
      bundleID(context.bundleID),
      duration(duration),
      windowTitle(context.windowTitle),
      documentURL(withoutCredentials(context.documentURL)),
      tabURL(withoutCredentials(context.tabURL)) {}

std::string_view JournalEntry::rawValue(Kind kind) { return journalKindNames.at(static_cast<std::size_t>(kind)); }

JournalEntry::Kind JournalEntry::kindFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < journalKindNames.size(); ++i) {
        if (journalKindNames[i] == raw) return static_cast<Kind>(i);
    }
    return Kind::anchor;
}

ContextInfo JournalEntry::context() const {
    return rebuiltContext(date, bundleID, appName, windowTitle ? windowTitle : std::optional<std::string>(title),
                          documentURL, tabURL);
}

// ---- ParkedThought -----------------------------------------------------------------------

ParkedThought::ParkedThought(std::string text, Date createdAt, const std::optional<ContextInfo>& context)
    : uuid(Uuid::random()), text(std::move(text)), createdAt(createdAt) {
    if (context) {
        taskTitle = context->title;
        bundleID = context->bundleID;
    }
}

// ---- ProjectState ------------------------------------------------------------------------

ProjectState::ProjectState(std::string name, const WorkspaceSnapshot& snapshot, Date updatedAt)
    : key(text::lowercased(name)), name(std::move(name)), snapshotData(storedSnapshotData(snapshot)),
      updatedAt(updatedAt) {}

WorkspaceSnapshot ProjectState::snapshot() const { return snapshotFromData(snapshotData); }

void ProjectState::setSnapshot(const WorkspaceSnapshot& snapshot) { snapshotData = storedSnapshotData(snapshot); }

} // namespace quenlot
