// Prints how the engine sees a few recorded events: their keys, titles and relations.
#include "ContextCore/Activity.h"
#include "ContextCore/Relation.h"

#include <iostream>

using namespace quenlot;

int main() {
    const char* recorded[] = {
        R"({"id":"6A3E8F1C-2B7D-4E59-9C10-3F4A5B6C7D8E","timestamp":787305600,"bundleID":"code","appName":"Code",
            "pid":4100,"windowTitle":"\u25CF engine.cpp \u2014 quenlot","documentURL":"file:///home/ana/src/quenlot/engine.cpp",
            "project":"Quenlot"})",
        R"({"id":"1B2C3D4E-5F60-4718-8A9B-0C1D2E3F4A5B","timestamp":787305720,"bundleID":"org.chromium.Chromium",
            "appName":"Chromium","pid":5200,"windowTitle":"std::variant - cppreference.com",
            "tabURL":"https://en.cppreference.com/w/cpp/utility/variant?lang=en#Example"})",
        R"({"id":"7C8D9E0F-1A2B-4C3D-8E4F-5A6B7C8D9E0F","timestamp":787305900,"bundleID":"org.chromium.Chromium",
            "appName":"Chromium","pid":5200,"windowTitle":"(3) Cats compilation - YouTube",
            "tabURL":"https://www.youtube.com/watch?v=abc"})",
        R"({"id":"2D3E4F50-6172-4839-9A4B-5C6D7E8F9A0B","timestamp":787306000,"bundleID":"org.gnome.Nautilus",
            "appName":"Files","pid":3000,"windowTitle":"Downloads"})",
    };
    for (const char* text : recorded) {
        auto event = decodeText<ActivityEvent>(text);
        if (!event) {
            std::cerr << "bad event: " << event.error().what() << '\n';
            return 1;
        }
        ContextInfo context(*event);
        Relation relation = DistractionRule::isDistraction(context, {}) ? Relation::distraction
                            : NeutralRule::isNeutral(context)           ? Relation::neutral
                                                                        : Relation::other;
        std::cout << context.title << "  (" << context.appName << ")\n"
                  << "  key:      " << context.key.rawValue() << '\n'
                  << "  task:     " << context.taskKey() << '\n'
                  << "  relation: " << name(relation) << "\n\n";
    }
}
