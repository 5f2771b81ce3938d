#include "model/AppDelegate.h"

namespace quenlot {

void AppDelegate::deliver(const std::vector<std::string>& urls) {
    for (const auto& url : urls) {
        if (openURL) {
            openURL(url);
        } else {
            pending.push_back(url);
        }
    }
}

} // namespace quenlot
