#include "windows/whatsnew/Changelog.h"

#include <QCoreApplication>

namespace quenlot::Changelog {

const std::vector<Release>& releases() {
    static const std::vector<Release> table{
        Release{
            "1.1.0",
            QT_TRANSLATE_NOOP("Changelog", "Reminders only when they help, and your day picked in the morning."),
            {
                {WhatsNewScene::reminder, QT_TRANSLATE_NOOP("Changelog", "Reminders that wait for proof"),
                 QT_TRANSLATE_NOOP("Changelog",
                                   "Only for a task you declared, once you’ve spent a while on videos or feeds. "
                                   "Messages, docs and search never count. Part of your task? One click, and it’s "
                                   "learned.")},
                {WhatsNewScene::yourDay, QT_TRANSLATE_NOOP("Changelog", "Your day, picked in the morning"),
                 QT_TRANSLATE_NOOP("Changelog",
                                   "After your morning recap, pick up to 3 tasks. Until the evening, they get "
                                   "reminders when you drift.")},
                {WhatsNewScene::week, QT_TRANSLATE_NOOP("Changelog", "Your week, on Friday"),
                 QT_TRANSLATE_NOOP("Changelog",
                                   "Time on your tasks, focus sessions and your best day, counted on your computer.")},
            },
            {
                {false, QT_TRANSLATE_NOOP("Changelog",
                                          "The command line and the session bus: start a focus session, park a "
                                          "thought, plan your day.")},
                {false, QT_TRANSLATE_NOOP("Changelog",
                                          "Do Not Disturb can turn reminders on: switch on the Quenlot filter for it.")},
                {false, QT_TRANSLATE_NOOP("Changelog",
                                          "With the on-device model, a site that serves your task doesn’t count as "
                                          "time away. It’s judged on your computer.")},
                {false, QT_TRANSLATE_NOOP("Changelog",
                                          "Settings › Reminders: your own distraction sites, what Quenlot learned, and "
                                          "how reminders went.")},
                {false, QT_TRANSLATE_NOOP("Changelog",
                                          "With several screens, the timer and the island follow the screen chosen in "
                                          "Settings › General, and you can hover the island on an external display.")},
            },
        },
    };
    return table;
}

const Release* release(std::string_view version) {
    for (const Release& candidate : releases()) {
        if (candidate.version == version) return &candidate;
    }
    return nullptr;
}

QString text(const char* key) { return QCoreApplication::translate("Changelog", key); }

} // namespace quenlot::Changelog
