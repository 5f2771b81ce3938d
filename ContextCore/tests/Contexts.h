#pragma once

// Contexts for tests, built as the application builds them: from an activity event.
#include "ContextCore/Activity.h"

#include <string>

namespace quenlot::test {

inline ActivityEvent eventOf(std::string bundleID, std::string title) {
    ActivityEvent event;
    event.appName = bundleID;
    event.bundleID = std::move(bundleID);
    event.pid = 1;
    event.windowTitle = std::move(title);
    return event;
}

// An application window known only by its title.
inline ContextInfo window(std::string bundleID, std::string title = "window") {
    return ContextInfo(eventOf(std::move(bundleID), std::move(title)));
}

// A browser tab.
inline ContextInfo tab(const std::string& url, std::string title = "page") {
    ActivityEvent event = eventOf("org.example.browser", std::move(title));
    event.tabURL = Url::parse(url);
    return ContextInfo(event);
}

// A window of a document: the key follows the document, the title the window.
inline ContextInfo document(const std::string& path, std::string title) {
    ActivityEvent event = eventOf("org.example.editor", std::move(title));
    event.documentURL = Url::fileUrl(path);
    return ContextInfo(event);
}

} // namespace quenlot::test
