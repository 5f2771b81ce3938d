// quenlot-replay [--json] [--tick-every SECONDS] [--time-zone ZONE] [FILE]
// Replays recorded activity (JSON Lines, from FILE or standard input) through the engine and
// prints its decisions, with the calls that the microphone readings make beside them.
#include "Command.h"

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return quenlot::replay::runCommand(arguments, STDIN_FILENO, std::cout, std::cerr);
}
