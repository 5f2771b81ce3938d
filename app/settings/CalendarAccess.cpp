#include "settings/CalendarAccess.h"

#include <QLocale>
#include <QObject>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <queue>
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

bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

QString shownName(const fs::path& path) {
    const auto name = path.filename();
    return QString::fromStdString(name.empty() ? path.string() : name.string());
}

std::string cannotRead(const fs::path& folder, const std::error_code& error) {
    return QObject::tr("Couldn’t read “%1”: %2.")
        .arg(shownName(folder), QString::fromStdString(error.message()))
        .toStdString();
}

// The calendar files in or below a folder: the first ones by path, and how many in all.
struct FolderCalendars {
    std::vector<fs::path> first;
    std::size_t total = 0;
};

// Walks `folder` and what is below it, passing over the folders it may not enter and not
// following links to folders; an error that ended the walk early is returned.
std::error_code collectCalendars(const fs::path& folder, std::size_t limit, const std::atomic<bool>* stop,
                                 FolderCalendars& found) {
    // The first `limit` by path met so far, the last of them on top: a folder of any size costs
    // memory for `limit` paths only.
    std::priority_queue<fs::path> first;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && it != end && !stopped(stop); it.increment(error)) {
        std::error_code kind;
        if (!isCalendarFile(it->path()) || !it->is_regular_file(kind)) continue;
        ++found.total;
        if (first.size() < limit) {
            first.push(it->path());
        } else if (limit > 0 && it->path() < first.top()) {
            first.pop();
            first.push(it->path());
        }
    }
    found.first.resize(first.size());
    for (auto slot = found.first.rbegin(); slot != found.first.rend(); ++slot) {
        *slot = first.top();
        first.pop();
    }
    return error;
}

} // namespace

CalendarLinkResult linkCalendars(const fs::path& folder, const std::vector<fs::path>& chosen,
                                 std::size_t maxFilesPerFolder, const std::atomic<bool>* stop) {
    CalendarLinkResult result;
    result.limitPerFolder = maxFilesPerFolder;
    std::vector<fs::path> files;
    for (const auto& item : chosen) {
        std::error_code error;
        const auto status = fs::status(item, error);
        if (error && status.type() != fs::file_type::not_found) {
            // A link loop, or a folder on its way that may not be entered.
            result.failures.push_back(cannotRead(item, error));
        } else if (fs::is_directory(status)) {
            // The walk passes over folders it may not enter; the chosen one itself is told.
            if (fs::directory_iterator probe(item, error); error) {
                result.failures.push_back(cannotRead(item, error));
                continue;
            }
            FolderCalendars found;
            if (const auto walkError = collectCalendars(item, maxFilesPerFolder, stop, found)) {
                result.failures.push_back(cannotRead(item, walkError));
            }
            result.folderRead = true;
            result.foundInFolders += found.total;
            result.leftOut += found.total - found.first.size();
            files.insert(files.end(), found.first.begin(), found.first.end());
        } else if (isCalendarFile(item) && fs::is_regular_file(status)) {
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
        if (stopped(stop)) break;
        const auto target = canonicalOr(file);
        if (isInside(target, folder) || linkedTargets.contains(target)) {
            ++result.alreadyAdded;
            continue;
        }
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

std::string linkSummary(const CalendarLinkResult& result) {
    const QLocale locale;
    const auto number = [&](std::size_t n) { return locale.toString(static_cast<qulonglong>(n)); };
    QStringList sentences;
    if (result.linked > 0) {
        sentences << (result.linked == 1 ? QObject::tr("Added 1 calendar.")
                                         : QObject::tr("Added %1 calendars.").arg(number(result.linked)));
    } else if (result.alreadyAdded > 0 && !result.folderRead) {
        sentences << QObject::tr("No new calendars: every calendar chosen is already added.");
    } else if (result.alreadyAdded > 0 && result.leftOut == 0) {
        sentences << QObject::tr("No new calendars: every calendar in this folder is already added.");
    } else if (result.alreadyAdded > 0) {
        sentences << QObject::tr("No new calendars: the first %1 in this folder are already added.")
                         .arg(number(result.limitPerFolder));
    } else if (result.folderRead && result.foundInFolders == 0) {
        sentences << QObject::tr("No calendars in this folder: it holds no .ics files.");
    }
    const QString limit = number(result.limitPerFolder);
    if (result.leftOut == 1) {
        sentences << QObject::tr("1 more in this folder was left out: one folder adds at most %1, the first by name.")
                         .arg(limit);
    } else if (result.leftOut > 1) {
        sentences << QObject::tr("%1 more in this folder were left out: one folder adds at most %2, the first by name.")
                         .arg(number(result.leftOut), limit);
    }
    return sentences.join(u' ').toStdString();
}

} // namespace quenlot
