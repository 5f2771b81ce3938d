// quenlot-replay [--json] [--tick-every SECONDS] [--time-zone ZONE] [FILE]
// Replays recorded activity (JSON Lines, from FILE or standard input) through the engine and
// prints its decisions, with the calls that the microphone readings make beside them.
#include "Replay.h"

#include "ContextCore/Json.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

using namespace quenlot;

namespace {
int usage() {
    std::cerr << "usage: quenlot-replay [--json] [--tick-every SECONDS] [--time-zone ZONE] [FILE]\n";
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    replay::Options options;
    bool asJson = false;
    std::optional<std::string> path, zone;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--json") {
            asJson = true;
        } else if (arg == "--tick-every" && i + 1 < argc) {
            char* end = nullptr;
            options.tickEvery = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(options.tickEvery >= 0)) return usage();
        } else if (arg == "--time-zone" && i + 1 < argc) {
            zone = argv[++i];
        } else if (!arg.starts_with("-") && !path) {
            path = arg;
        } else {
            return usage();
        }
    }

    if (auto error = replay::optionsError(options); !error.empty()) {
        std::cerr << "quenlot-replay: " << error << '\n';
        return 2;
    }

    std::ifstream file;
    if (path) {
        file.open(*path);
        if (!file) {
            std::cerr << "quenlot-replay: cannot open " << *path << '\n';
            return 1;
        }
    }
    std::istream& in = path ? static_cast<std::istream&>(file) : std::cin;

    Calendar calendar = zone ? Calendar(*zone, "en_US") : Calendar::current();
    auto print = [&](const auto& emitted) {
        if (asJson) std::cout << toText(replay::jsonLine(emitted)) << '\n';
        else std::cout << replay::readableLine(emitted, calendar) << '\n';
    };
    replay::Replayer replayer(options, calendar, print, print);

    std::string line;
    for (long number = 1; std::getline(in, line); ++number) {
        if (auto error = replayer.feed(line); !error.empty()) {
            std::cout.flush();
            std::cerr << (path ? *path : "stdin") << ":" << number << ": " << error << '\n';
            return 1;
        }
    }
    return 0;
}
