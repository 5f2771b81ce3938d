#pragma once

// Operations the tests start and let run: where their answer lands.
#include "platform/Async.h"

#include <optional>

namespace quenlot::testing {

template <class T>
platform::Task<> into(platform::Task<T> task, std::optional<T>& result) {
    result = co_await std::move(task);
}

inline platform::Task<> into(platform::Task<> task, bool& done) {
    co_await std::move(task);
    done = true;
}

} // namespace quenlot::testing
