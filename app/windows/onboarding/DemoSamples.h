#pragma once

// The sample data the onboarding and what's-new demonstrations show on their miniature notch:
// a code editor and a word processor the user has (or a stand-in), a task in each, and the
// sample notes. Made once by their owner, at the time it gives; the dates in the scripts are
// taken from that moment and do not move afterwards.
#include "ContextCore/Activity.h"
#include "ContextCore/Date.h"

#include "platform/Workspace.h"

#include <span>
#include <string>
#include <string_view>

namespace quenlot {

// An application kind for the samples: the identifiers to look for in order (the other
// platform's first, then the Linux desktop entries of the same kind), and the stand-in used
// when none of them is installed, with a name to show for it.
struct SampleApplication {
    std::span<const std::string_view> candidates;
    std::string_view standIn;
    std::string_view standInName;
};

namespace sampleApplications {
// An IDE, else a terminal.
extern const SampleApplication code;
// A word processor, else a plain text editor.
extern const SampleApplication writing;
// A design tool, else a web browser.
extern const SampleApplication design;
} // namespace sampleApplications

struct DemoSamples {
    std::string codeApp;
    std::string writingApp;
    std::string designApp;
    // "AuthGuard.ts" in the code application.
    ContextInfo sampleTask;
    // "Q3 report" in the word processor.
    ContextInfo sampleDocument;
    std::string sampleNote;
    std::string secondNote;

    static DemoSamples make(const platform::Workspace& workspace, Date now);
};

// The first installed identifier of the kind, else its stand-in.
std::string installedSample(const platform::Workspace& workspace, const SampleApplication& kind);
// The application's name as the desktop gives it, less a final ".app"; the kind's stand-in name
// for its stand-in when it is not installed; else the identifier itself.
std::string sampleAppName(const platform::Workspace& workspace, const SampleApplication& kind, const std::string& id);

} // namespace quenlot
