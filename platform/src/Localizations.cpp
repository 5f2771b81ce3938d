#include "platform/Localizations.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

struct Declared {
    std::mutex mutex;
    std::vector<std::string> localizations;
};

Declared& declared() {
    static Declared instance;
    return instance;
}

std::string languageOf(const std::string& tag) {
    const auto end = tag.find_first_of("-_");
    auto language = tag.substr(0, end);
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return language;
}

} // namespace

void declareLocalizations(std::vector<std::string> tags) {
    auto& d = declared();
    std::lock_guard lock(d.mutex);
    d.localizations = std::move(tags);
}

std::vector<std::string> preferredLocalizations() {
    std::vector<std::string> available;
    {
        auto& d = declared();
        std::lock_guard lock(d.mutex);
        available = d.localizations;
    }
    std::vector<std::string> ranked;
    for (const auto& wanted : QLocale::system().uiLanguages()) {
        const auto language = languageOf(wanted.toStdString());
        for (const auto& tag : available) {
            if (languageOf(tag) == language && std::find(ranked.begin(), ranked.end(), tag) == ranked.end())
                ranked.push_back(tag);
        }
    }
    if (ranked.empty() && !available.empty()) ranked.push_back(available.front());
    return ranked;
}

} // namespace platform
