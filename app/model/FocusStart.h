#pragma once

namespace quenlot {

// What asking for a focus session came to: the island shows it, and a command tells its caller.
enum class FocusStart { started, alreadyRunning, noTask, meetingTooClose };

} // namespace quenlot
