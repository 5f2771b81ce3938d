#include "settings/CalendarAccess.h"

#include <QObject>

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>

namespace quenlot {

namespace fs = std::filesystem;

CalendarRowContent calendarRowContent(platform::CalendarAuthorization status) {
    switch (status) {
    case platform::CalendarAuthorization::fullAccess: return CalendarRowContent::granted;
    case platform::CalendarAuthorization::notDetermined: return CalendarRowContent::allowAccess;
    case platform::CalendarAuthorization::restricted:
    case platform::CalendarAuthorization::denied:
    case platform::CalendarAuthorization::writeOnly: return CalendarRowContent::showFolder;
    }
    return CalendarRowContent::showFolder;
}

namespace {

bool isCalendarFile(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".ics";
}

fs::path canonicalOr(const fs::path& path) {
    std::error_code error;
    auto canonical = fs::weakly_canonical(path, error);
    return error ? path : canonical;
}

bool isInside(const fs::path& path, const fs::path& folder) {
    const auto relative = canonicalOr(path).lexically_relative(canonicalOr(folder));
    return !relative.empty() && *relative.begin() != "..";
}

fs::path freeName(const fs::path& folder, const fs::path& file) {
    const std::string stem = file.stem().string();
    const std::string extension = file.extension().string();
    fs::path candidate = folder / file.filename();
    std::error_code error;
    for (int n = 2; fs::symlink_status(candidate, error).type() != fs::file_type::not_found; ++n) {
        candidate = folder / (stem + " " + std::to_string(n) + extension);
    }
    return candidate;
}

} // namespace

CalendarLinkResult linkCalendars(const fs::path& folder, const std::vector<fs::path>& chosen,
                                 std::size_t maxFilesPerFolder) {
    CalendarLinkResult result;
    std::vector<fs::path> files;
    for (const auto& item : chosen) {
        std::error_code error;
        if (fs::is_directory(item, error)) {
            std::size_t found = 0;
            for (fs::recursive_directory_iterator it(item, fs::directory_options::skip_permission_denied, error), end;
                 !error && it != end && found < maxFilesPerFolder; it.increment(error)) {
                if (isCalendarFile(it->path()) && it->is_regular_file(error)) {
                    files.push_back(it->path());
                    ++found;
                }
            }
        } else if (isCalendarFile(item) && fs::is_regular_file(item, error)) {
            files.push_back(item);
        } else {
            result.failures.push_back(
                QObject::tr("%1 is not a calendar file (.ics).").arg(QString::fromStdString(item.filename().string()))
                    .toStdString());
        }
    }

    // What the folder already links to, so that choosing a calendar twice links it once.
    std::set<fs::path> linkedTargets;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_symlink(error)) linkedTargets.insert(canonicalOr(it->path()));
    }

    for (const auto& file : files) {
        const auto target = canonicalOr(file);
        if (isInside(target, folder) || linkedTargets.contains(target)) continue;
        const auto link = freeName(folder, file);
        std::error_code linkError;
        fs::create_symlink(target, link, linkError);
        if (linkError) {
            result.failures.push_back(QObject::tr("%1: %2")
                                          .arg(QString::fromStdString(file.filename().string()),
                                               QString::fromStdString(linkError.message()))
                                          .toStdString());
            continue;
        }
        linkedTargets.insert(target);
        ++result.linked;
    }
    return result;
}

} // namespace quenlot
