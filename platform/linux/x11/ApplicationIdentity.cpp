#include "ApplicationIdentity.h"

namespace platform::x11 {

namespace {

constexpr std::string_view desktopSuffix = ".desktop";
constexpr std::string_view deletedSuffix = " (deleted)";

std::string_view fileName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool nonEmpty(const std::optional<std::string>& s) { return s && !s->empty(); }

} // namespace

std::string entryIdFromHint(std::string_view hint) {
    hint = fileName(hint);
    if (hint.ends_with(desktopSuffix)) hint.remove_suffix(desktopSuffix.size());
    return std::string(hint);
}

std::string executableName(std::string_view path) {
    if (path.ends_with(deletedSuffix)) path.remove_suffix(deletedSuffix.size());
    return std::string(fileName(path));
}

std::optional<std::string> resolveApplicationId(const WindowClues& clues, const ApplicationCatalog& catalog) {
    for (const auto* hint : {&clues.gtkApplicationId, &clues.kdeDesktopFile}) {
        if (!nonEmpty(*hint)) continue;
        auto id = entryIdFromHint(**hint);
        if (!id.empty() && catalog.has(id)) return id;
    }
    // Browsers started with a profile of their own change their class, so a miss here is usual
    // for them; the executable below still finds them.
    for (const auto* name : {&clues.wmClass, &clues.wmInstance}) {
        if (!nonEmpty(*name)) continue;
        if (auto id = catalog.withStartupWMClass(**name)) return id;
    }
    std::string program = clues.executable ? executableName(*clues.executable) : std::string();
    if (!program.empty()) {
        if (auto id = catalog.withExecutable(program)) return id;
        return program;
    }
    for (const auto* hint : {&clues.gtkApplicationId, &clues.kdeDesktopFile}) {
        if (nonEmpty(*hint)) return entryIdFromHint(**hint);
    }
    if (nonEmpty(clues.wmClass)) return clues.wmClass;
    if (nonEmpty(clues.wmInstance)) return clues.wmInstance;
    return std::nullopt;
}

} // namespace platform::x11
