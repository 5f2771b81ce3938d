#pragma once

// quenlot-replay's command line: its arguments, its input and its refusals. The program's main
// only hands over its own; tests run it here with theirs.
#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>

namespace quenlot::replay {

// The longest line a recording may hold. Real lines take a few hundred bytes, a long title and
// address included, and reading one costs many times its length: a longer line is refused as
// soon as it passes this, and what follows of it is never read.
inline constexpr std::size_t maximumLineLength = 1 << 20;

// Runs the replay with `arguments` (the program's name left out): lines from the file they name,
// else from `standardInput`; decisions to `out`, refusals to `err`. Returns the exit status: 0,
// 1 for a file or a line it cannot take, 2 for arguments it cannot take.
int runCommand(std::span<const std::string> arguments, int standardInput, std::ostream& out, std::ostream& err);

} // namespace quenlot::replay
