// The file-backed user defaults. Durability comes from the classic sequence: write a
// temporary file in the same folder, fsync it, rename it over the file, fsync the folder.
#include "platform/FileUserDefaults.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace platform {

namespace {

// The failures the user may need to know about. The file's path holds the user's name and the
// reasons may quote the file, so they carry no mark and stay redacted by default.
constexpr std::string_view unreadableText = "Préférences illisibles, mises de côté sous %{public}s : %s";
constexpr std::string_view cannotMoveAsideText = "Préférences illisibles et impossibles à mettre de côté : %s";
constexpr std::string_view cannotWriteText = "Écriture des préférences impossible : %s";
// The folder could not be searched at start (its mode, a link loop), or the file there could not
// be opened or read (its mode, its owner): what the file holds is out of reach, so the session
// runs on the defaults and nothing is written there. The reason is the system's, without the path.
constexpr std::string_view folderUnreadableText =
    "Dossier des préférences illisible (%{public}s) : réglages par défaut pour cette session, rien n'y est écrit";
constexpr std::string_view fileUnreadableText =
    "Fichier des préférences illisible (%{public}s) : réglages par défaut pour cette session, rien n'y est écrit";
// The key is the application's own or a newer version's; the value is not shown. What becomes
// of the entry in the file: kept as written, or null where no copy could be kept.
constexpr std::string_view entryUnreadableText = "Préférence %{public}s illisible, conservée telle quelle : %s";
constexpr std::string_view entryReplacedText = "Préférence %{public}s illisible, remplacée par null dans le fichier : %s";
// An entry whose name is no text: it cannot be named in the log, nor written back.
constexpr std::string_view entryLeftOutText = "Préférence au nom illisible, retirée du fichier : %s";

// A write through a link failed and the store's own file took the link's place.
constexpr std::string_view linkReplacedText =
    "Écriture impossible à travers le lien des préférences, le lien est remplacé par le fichier : %s";

// What each write names its temporary file: the writer's process id, then mkostemp's six
// characters. In a folder other programs use (beside a linked file, or behind a linked folder),
// only such a file whose writer is gone is ours to sweep.
constexpr std::string_view temporaryPrefix = "defaults.json.quenlot-";
// What earlier versions named theirs, with no writer in the name: swept in the store's own
// folder only.
constexpr std::string_view earlierTemporaryPrefix = "defaults.json.tmp-";

std::string systemError(int code) { return std::system_category().message(code); }

// Closes a descriptor on every path out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Where a link that leads nowhere yet points: the end of a chain of such links (a dotfile
// manager's link made before the folder it names), or `path` itself when it is no such link.
std::filesystem::path danglingTarget(std::filesystem::path path) {
    std::error_code error;
    // As many links as the system follows in one path.
    for (int links = 0; links < 40 && std::filesystem::is_symlink(path, error) &&
                        !std::filesystem::exists(path, error);
         ++links) {
        auto target = std::filesystem::read_symlink(path, error);
        if (error) break;
        // "dotfiles/quenlot/" names the folder "quenlot".
        if (!target.has_filename()) target = target.parent_path();
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// Makes the folder owner-only when it makes it, as it makes the folder a link to a folder not
// yet made names; an existing folder keeps the mode its owner gave it (made read-only, it then
// refuses the write, which is logged).
void ensurePrivateFolder(const std::filesystem::path& path) {
    const auto folder = danglingTarget(path);
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) == 0) return;
    if (errno != EEXIST) throw std::system_error(errno, std::system_category(), "mkdir");
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) throw std::system_error(errno, std::system_category(), "stat");
    if (!S_ISDIR(info.st_mode)) throw std::system_error(ENOTDIR, std::system_category(), "folder");
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::system_error(errno, std::system_category(), "write");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Replaces the file at `target` with one of `bytes` and `mode`, whole or not at all.
void replaceFile(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
    std::string temporary =
        (target.parent_path() / (std::string(temporaryPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) throw std::system_error(errno, std::system_category(), "mkostemp");
    try {
        if (::fchmod(file.get(), mode) != 0) throw std::system_error(errno, std::system_category(), "fchmod");
        writeAll(file.get(), bytes);
        if (::fsync(file.get()) != 0) throw std::system_error(errno, std::system_category(), "fsync");
        if (::close(file.release()) != 0) throw std::system_error(errno, std::system_category(), "close");
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            throw std::system_error(errno, std::system_category(), "rename");
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // The rename is durable only once the folder's entry is on disk.
    Descriptor directory(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0 || ::fsync(directory.get()) != 0)
        throw std::system_error(errno, std::system_category(), "fsync folder");
}

// Whether `name` is a temporary file of this program's writes whose writer has ended: a crash
// left it. One whose writer runs (this process among them) may be about to be renamed.
bool isLeftTemporary(std::string_view name) {
    if (!name.starts_with(temporaryPrefix)) return false;
    name.remove_prefix(temporaryPrefix.size());
    pid_t writer = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), writer);
    const std::string_view rest(end, static_cast<std::size_t>(name.data() + name.size() - end));
    if (error != std::errc() || writer <= 0 || rest.size() != 7 || rest[0] != '-') return false;
    if (!std::all_of(rest.begin() + 1, rest.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        return false;
    return ::kill(writer, 0) != 0 && errno == ESRCH;
}

// Removes what unfinished writes left in `folder`: this program's own temporary files, and in
// the store's own folder what earlier versions named theirs. Files only, never through a link.
void sweepTemporaries(const std::filesystem::path& folder, bool ownFolder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const auto name = entry.path().filename().string();
        if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
        if (isLeftTemporary(name) || (ownFolder && name.starts_with(earlierTemporaryPrefix)))
            std::filesystem::remove(entry.path(), error);
    }
}

// "20240501T101500Z" for the UTC time of `date`.
std::string timestamp(quenlot::Date date) {
    const auto seconds = static_cast<std::time_t>(std::floor(date.unixSeconds()));
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    std::array<char, 32> text{};
    const auto n = std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &utc);
    return std::string(text.data(), n);
}

} // namespace

std::optional<std::filesystem::path> FileUserDefaults::standardFolder(std::string_view bundleIdentifier) {
    // The XDG base-directory rules: a relative XDG_CONFIG_HOME is invalid and ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        return std::filesystem::path(config) / bundleIdentifier;
    std::string home;
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/') {
        home = h;
    } else {
        std::array<char, 4096> buffer{};
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr && found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    if (home.empty()) return std::nullopt;
    return std::filesystem::path(home) / ".config" / bundleIdentifier;
}

FileUserDefaults::FileUserDefaults(std::filesystem::path folder, const quenlot::WallClock& clock, Logger logger)
    : folder_(std::move(folder)), clock_(clock), logger_(std::move(logger)) {
    load();
}

std::optional<DefaultsValue> FileUserDefaults::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto it = file_.values.find(key);
    if (it == file_.values.end()) return std::nullopt;
    return it->second;
}

DefaultsWrite FileUserDefaults::set(std::string_view key, DefaultsValue value) {
    std::lock_guard lock(mutex_);
    auto before = takeEntry(key);
    file_.values.emplace(std::string(key), std::move(value));
    auto written = save();
    if (!written.saved()) {
        file_.values.erase(file_.values.find(key));
        putBack(std::move(before));
    }
    return written;
}

DefaultsWrite FileUserDefaults::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto before = takeEntry(key);
    auto written = save();
    if (!written.saved()) putBack(std::move(before));
    return written;
}

FileUserDefaults::Entry FileUserDefaults::takeEntry(std::string_view key) {
    Entry entry;
    if (const auto it = file_.values.find(key); it != file_.values.end()) entry.value = file_.values.extract(it);
    if (const auto it = file_.unreadable.find(key); it != file_.unreadable.end())
        entry.unreadable = file_.unreadable.extract(it);
    return entry;
}

void FileUserDefaults::putBack(Entry entry) {
    if (entry.value) file_.values.insert(std::move(entry.value));
    if (entry.unreadable) file_.unreadable.insert(std::move(entry.unreadable));
}

// A folder that is a link leads where other programs may keep their files too (a dotfile
// manager's shared folder): it is not the store's own.
bool FileUserDefaults::ownsFolder() const {
    std::error_code error;
    return !std::filesystem::is_symlink(folder_, error);
}

void FileUserDefaults::load() {
    // Temporary files are only ever renamed into place whole; one still lying here, or beside
    // the file a link leads to, was left by a write that never finished, and is never read.
    sweepTemporaries(folder_, ownsFolder());
    if (const auto linked = writtenPath().parent_path(); linked != folder_) sweepTemporaries(linked, false);

    // Only a regular file is read, through a link when it is one (dotfile managers link these
    // files): a named pipe would block the open until someone writes to it, a device may do
    // anything when opened. Looked at before opening, and again once open, without blocking,
    // in case it was swapped in between.
    const auto path = filePath();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // Absent: the store starts empty. Any other failure means the path cannot be followed
        // (a folder on it that cannot be searched, a link loop): the file may well be there, and
        // neither moving it aside nor writing over it can be right. Looking up "." in the folder
        // needs what looking up the file does: where that works, the file's own link failed.
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR) return;
        struct stat folder {};
        if (::stat((folder_ / ".").c_str(), &folder) == 0) {
            cannotRead("file", path, code);
        } else {
            cannotRead("folder", folder_, code);
        }
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        moveAside("not a regular file");
        return;
    }
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // A file there that cannot be opened or read (its mode, another user's) holds the user's
    // settings all the same: it is left as it is.
    if (file.get() < 0) {
        if (errno != ENOENT && errno != ENOTDIR) cannotRead("file", path, errno);
        return;
    }
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        moveAside("not a regular file");
        return;
    }
    std::string text;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            cannotRead("file", path, errno);
            return;
        }
        if (n == 0) break;
        text.append(buffer.data(), static_cast<std::size_t>(n));
        // Not ours: read no further, and keep it aside.
        if (text.size() > maximumDefaultsFileBytes) {
            moveAside("the file is too large");
            return;
        }
    }
    try {
        file_ = decodeDefaults(text);
    } catch (const std::exception& e) {
        file_ = DefaultsFile();
        moveAside(e.what());
        return;
    }
    for (std::size_t i = 0; i < file_.namelessEntries; ++i)
        logger_.notice(entryLeftOutText, StaticText("a name is not valid UTF-8 text"));
    for (const auto& [key, entry] : file_.unreadable) {
        if (entry.keptAsWritten) {
            logger_.notice(entryUnreadableText, key, entry.reason);
        } else {
            logger_.notice(entryReplacedText, key, entry.reason);
        }
    }
}

void FileUserDefaults::cannotRead(std::string_view what, std::filesystem::path path, int code) {
    unreadable_ = Unreadable{what, std::move(path), systemError(code)};
    refusal_ = "the settings " + std::string(what) + " could not be read at start: " + unreadable_->reason;
    if (what == "folder") {
        logger_.error(folderUnreadableText, unreadable_->reason);
    } else {
        logger_.error(fileUnreadableText, unreadable_->reason);
    }
    // Said once: the writes refused for the same reason are not logged again.
    loggedFailure_ = refusal_;
}

void FileUserDefaults::moveAside(const std::string& reason) {
    const std::string stem = std::string(fileName) + ".corrupt-" + timestamp(clock_.now());
    std::filesystem::path aside = folder_ / stem;
    const auto cannotMoveAside = [&](const std::string& why) {
        refusal_ = "an unreadable settings file is in the way";
        logger_.fault(cannotMoveAsideText, reason + " / " + why);
    };
    // A free name, never one that stands already: a rename would replace it.
    for (int n = 2;; ++n) {
        std::error_code error;
        const auto there = std::filesystem::symlink_status(aside, error).type();
        if (there == std::filesystem::file_type::not_found) break;
        if (there == std::filesystem::file_type::none) {
            cannotMoveAside("looking at " + aside.filename().string() + ": " + error.message());
            return;
        }
        aside = folder_ / (stem + "-" + std::to_string(n));
    }
    if (::rename(filePath().c_str(), aside.c_str()) != 0) {
        cannotMoveAside(systemError(errno));
        return;
    }
    logger_.error(unreadableText, aside.filename().string(), reason);
}

// A link to a regular file (a dotfile manager's) is written through: the new file replaces the
// one it links to, and the link stays. Anything else at the path is replaced.
std::filesystem::path FileUserDefaults::writtenPath() const {
    const auto path = filePath();
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error) || !std::filesystem::is_regular_file(path, error)) return path;
    auto target = std::filesystem::canonical(path, error);
    return error ? path : target;
}

DefaultsWrite FileUserDefaults::save() {
    // Each failure is the caller's to tell; the log hears of it once, not at every write that
    // follows (some values are written every minute).
    const auto failed = [this](std::string why, const auto& logged) {
        if (loggedFailure_ != why) logger_.error(cannotWriteText, logged);
        loggedFailure_ = why;
        return DefaultsWrite{std::move(why)};
    };
    if (refusal_) return failed(*refusal_, StaticText("le fichier illisible est toujours en place"));
    const std::string bytes = encodeDefaults(file_);
    // A file the next start would refuse to read would cost every setting: the last one
    // written stays, and this run keeps the values in memory.
    if (bytes.size() > maximumDefaultsFileBytes)
        return failed("the settings would be larger than Quenlot reads back",
                      StaticText("le fichier dépasserait la taille que le programme relit, l'ancien est gardé"));
    const auto path = filePath();
    std::optional<std::string> linkFailure;
    if (const auto target = writtenPath(); target != path) {
        // The linked file keeps the mode its owner gave it.
        struct stat info {};
        const mode_t mode = ::stat(target.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0600;
        try {
            replaceFile(target, bytes, mode);
            loggedFailure_.reset();
            return {};
        } catch (const std::exception& e) {
            // A link into a folder this program cannot write (a read-only dotfile store, a
            // package's folder) must not stop every setting persisting: the file takes the
            // link's place, as it did before links were written through.
            linkFailure = e.what();
        }
    }
    // In a folder of its own the file is the store's, owner-only; in a shared one it keeps
    // the mode it has.
    mode_t mode = 0600;
    if (struct stat info {}; !ownsFolder() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        mode = info.st_mode & 0777;
    try {
        ensurePrivateFolder(folder_);
        replaceFile(path, bytes, mode);
    } catch (const std::system_error& e) {
        return failed(e.code().message(), std::string(e.what()));
    } catch (const std::exception& e) {
        return failed(e.what(), std::string(e.what()));
    }
    // Once: from now on the path holds the file itself.
    if (linkFailure) logger_.error(linkReplacedText, *linkFailure);
    loggedFailure_.reset();
    return {};
}

} // namespace platform
