#pragma once

// Holds the URLs that the desktop asks the application to open until the shell installs the
// handler for them: none is dropped and none is delivered twice.
#include <functional>
#include <string>
#include <vector>

namespace quenlot {

class AppDelegate {
public:
    // The shell's handler; absent until installed. The shell then replays and empties `pending`.
    std::function<void(const std::string& url)> openURL;
    // URLs that arrived while no handler was installed, in arrival order.
    std::vector<std::string> pending;

    // Each URL in order goes to the handler when there is one, else waits in `pending`.
    void deliver(const std::vector<std::string>& urls);
};

} // namespace quenlot
