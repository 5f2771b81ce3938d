#pragma once

// The six scripted scenes of the what's-new window: each a list of moments (what the miniature
// notch shows expanded, what beside the closed notch, and for how long), and how a page's
// elapsed time picks the moment on show.
#include "windows/whatsnew/Changelog.h"
#include "windows/onboarding/DemoSamples.h"

#include "notch/NotchContent.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace quenlot {

struct WhatsNewMoment {
    std::optional<NotchContent> content;
    std::optional<CompactActivity> compact;
    double seconds = 0;
};

using WhatsNewScript = std::vector<WhatsNewMoment>;

// The scene's script, its dates taken from `now`.
WhatsNewScript whatsNewScript(WhatsNewScene scene, const DemoSamples& samples, Date now);
// The sum of the moments' seconds.
double scriptDuration(const WhatsNewScript& script);
// The first moment whose running sum of seconds is above `elapsed`; the last once `elapsed`
// has reached the total; 0 for an empty script.
std::size_t momentIndex(const WhatsNewScript& script, double elapsed);

} // namespace quenlot
