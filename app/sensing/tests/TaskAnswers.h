#pragma once

// Operations the tests start and let run on the event loop: where their answer lands.
#include "platform/Async.h"

#include <optional>

namespace quenlot::testing {

template <class T>
platform::Task<> keepAnswer(platform::Task<T> task, std::optional<T>& answer) {
    answer = co_await std::move(task);
}

inline platform::Task<> markDone(platform::Task<> task, bool& done) {
    co_await std::move(task);
    done = true;
}

} // namespace quenlot::testing
