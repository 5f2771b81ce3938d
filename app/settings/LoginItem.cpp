#include "settings/LoginItem.h"

#include "platform/BoundedFile.h"

#include <QObject>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>
#include <system_error>

namespace quenlot {

namespace {

bool isReserved(char c) {
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    return reserved.find(c) != std::string_view::npos;
}

std::string quotedArgument(const std::string& argument) {
    bool needsQuotes = argument.empty();
    for (const char c : argument) needsQuotes = needsQuotes || isReserved(c);
    std::string out;
    if (needsQuotes) out.push_back('"');
    for (const char c : argument) {
        if (c == '%') {
            out += "%%";
        } else if (needsQuotes && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            out.push_back('\\');
            out.push_back(c);
        } else {
            out.push_back(c);
        }
    }
    if (needsQuotes) out.push_back('"');
    return out;
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

std::string errnoText(int error) { return std::error_code(error, std::system_category()).message(); }

} // namespace

LoginItem::Environment LoginItem::Environment::current(std::string entryID, std::string displayName) {
    Environment environment;
    environment.entryID = std::move(entryID);
    environment.displayName = std::move(displayName);
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (configHome && configHome[0] == '/') {
        environment.autostartFolder = std::filesystem::path(configHome) / "autostart";
    } else if (home && home[0] == '/') {
        environment.autostartFolder = std::filesystem::path(home) / ".config" / "autostart";
    }
    // An AppImage runs from a mount that is gone at the next login; the image itself is what
    // to start.
    if (const char* image = std::getenv("APPIMAGE"); image && image[0] == '/') {
        environment.executable = std::filesystem::path(image);
    } else {
        std::error_code error;
        auto self = std::filesystem::read_symlink("/proc/self/exe", error);
        if (!error && self.is_absolute() && !self.string().ends_with(" (deleted)")) environment.executable = self;
    }
    environment.sandboxed = ::access("/.flatpak-info", F_OK) == 0;
    return environment;
}

std::optional<std::filesystem::path> LoginItem::entryPath() const {
    if (!environment_.autostartFolder) return std::nullopt;
    return *environment_.autostartFolder / (environment_.entryID + ".desktop");
}

LoginItem::Status LoginItem::status() const {
    if (!environment_.executable) return Status::notFound;
    if (environment_.sandboxed) return Status::requiresApproval;
    const auto path = entryPath();
    if (!path) return Status::notFound;
    // The autostart folder is the desktop's, where other programs write too: only a regular file
    // of a bounded size is read, without blocking on a named pipe. Anything else starts nothing.
    const auto read = platform::readBoundedFile(*path, platform::largestDesktopEntry);
    if (!read) return Status::notRegistered;
    std::istringstream file(read.bytes);
    // The desktop turns an entry off with Hidden=true or its own switch; both read as off.
    bool inEntryGroup = false;
    std::string line;
    while (std::getline(file, line)) {
        const std::string text = trimmed(line);
        if (text.empty() || text.front() == '#') continue;
        if (text.front() == '[') {
            inEntryGroup = text == "[Desktop Entry]";
            continue;
        }
        if (!inEntryGroup) continue;
        const auto equals = text.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = trimmed(std::string_view(text).substr(0, equals));
        const std::string value = trimmed(std::string_view(text).substr(equals + 1));
        if (key == "Hidden" && value == "true") return Status::notRegistered;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return Status::notRegistered;
    }
    return Status::enabled;
}

std::string LoginItem::escapedStringValue(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::string LoginItem::execValue(const std::vector<std::string>& arguments) {
    std::string line;
    for (const auto& argument : arguments) {
        if (!line.empty()) line.push_back(' ');
        line += quotedArgument(argument);
    }
    return escapedStringValue(line);
}

std::optional<std::string> LoginItem::registerItem() {
    const auto status = this->status();
    if (status == Status::notFound) return QObject::tr("Quenlot could not find its own program file.").toStdString();
    if (status == Status::requiresApproval) {
        return QObject::tr("In a sandbox, your desktop has to allow Quenlot to run in the background.").toStdString();
    }
    const auto path = *entryPath();
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return error.message();

    std::ostringstream entry;
    entry << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Name=" << escapedStringValue(environment_.displayName) << "\n"
          << "Exec=" << execValue({environment_.executable->string()}) << "\n"
          << "Terminal=false\n"
          << "X-GNOME-Autostart-enabled=true\n";
    const std::string text = entry.str();

    auto temporary = path;
    temporary += ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errnoText(errno);
    std::size_t written = 0;
    while (written < text.size()) {
        const auto n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int failure = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            return errnoText(failure);
        }
        written += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    const int syncFailure = errno;
    if (::close(fd) != 0 || !synced) {
        const int failure = synced ? errno : syncFailure;
        ::unlink(temporary.c_str());
        return errnoText(failure);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int failure = errno;
        ::unlink(temporary.c_str());
        return errnoText(failure);
    }
    return std::nullopt;
}

std::optional<std::string> LoginItem::unregisterItem() {
    const auto path = entryPath();
    if (!path) return std::nullopt;
    if (::unlink(path->c_str()) != 0 && errno != ENOENT) return errnoText(errno);
    return std::nullopt;
}

} // namespace quenlot
