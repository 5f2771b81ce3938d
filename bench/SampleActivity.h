#pragma once

// Believable activity for the benchmarks: an editor on two files of one project, a code-hosting
// page in a browser and a terminal, in turn.
#include "ContextCore/Activity.h"

namespace quenlot::bench {

inline ActivityEvent sampleEvent(int i, Date at = Date()) {
    ActivityEvent e;
    e.id = Uuid::random();
    e.timestamp = at;
    switch (i % 4) {
    case 0:
    case 1:
        e.bundleID = "code";
        e.appName = "Code";
        e.windowTitle = i % 2 ? "timeline.cpp — quenlot" : "engine.cpp — quenlot";
        e.documentURL = Url::parse(i % 2 ? "file:///home/ana/src/quenlot/src/timeline.cpp"
                                         : "file:///home/ana/src/quenlot/src/engine.cpp");
        e.project = "quenlot";
        break;
    case 2:
        e.bundleID = "org.chromium.Chromium";
        e.appName = "Chromium";
        e.windowTitle = "(3) Pull requests · ana/quenlot";
        e.tabURL = Url::parse("https://github.com/ana/quenlot/pulls?q=is%3Aopen#top");
        break;
    default:
        e.bundleID = "org.gnome.Terminal";
        e.appName = "Terminal";
        e.windowTitle = "ana@desk: ~/src/quenlot";
        e.project = "quenlot";
        break;
    }
    e.pid = 4000 + i % 4;
    return e;
}

} // namespace quenlot::bench
