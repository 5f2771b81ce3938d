#pragma once

// The installed applications from their desktop entries (GIO reads them). The entries are
// scanned once and again only when a lookup misses and an applications folder has changed
// since, so a newly installed application is found without a rescan per lookup. An entry's
// name and icon are kept with the file's stamp (modification time, size, inode) and the
// user's language: reading an entry makes GIO search PATH for its program, so it is read again
// only when one of those has changed.
#include "ApplicationIdentity.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform::x11 {

class DesktopEntries final : public ApplicationCatalog {
public:
    // The folders searched are the XDG data folders' "applications", the user's first.
    DesktopEntries();

    bool has(const std::string& id) const override;
    std::optional<std::string> withStartupWMClass(const std::string& wmClass) const override;
    std::optional<std::string> withExecutable(const std::string& name) const override;
    std::optional<std::string> name(const std::string& id) const override;
    std::optional<std::string> icon(const std::string& id) const override;

    // Entries whose name and icon are kept; the one used longest ago makes room.
    static constexpr std::size_t mostKept = 64;

private:
    struct Stamp {
        std::int64_t modifiedNs = 0;
        std::uintmax_t size = 0;
        std::uintmax_t inode = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    struct Facts {
        Stamp stamp;
        std::string language;
        std::optional<std::string> name;
        std::optional<std::string> icon;
        std::uint64_t lastUse = 0;
    };
    struct Index {
        std::map<std::string, std::filesystem::path> files;  // id → file
        std::map<std::string, std::string> wmClasses;       // StartupWMClass → id
        std::map<std::string, std::string> executables;     // program file name → id
        std::vector<std::pair<std::filesystem::path, std::filesystem::file_time_type>> stamps;
    };
    // Looks `key` up with `find`, rescanning once when it misses and the folders changed.
    template <class Find>
    auto lookUp(Find find) const -> decltype(find(std::declval<const Index&>()));
    std::optional<std::filesystem::path> fileOf(const std::string& id) const;
    // The entry's name and icon, read again only when its file or the language changed.
    std::optional<Facts> factsOf(const std::string& id) const;
    bool isStale() const;
    void rescan() const;

    std::vector<std::filesystem::path> folders_;
    mutable std::mutex mutex_;
    mutable Index index_;
    mutable bool scanned_ = false;
    mutable std::map<std::filesystem::path, Facts> kept_;
    mutable std::uint64_t uses_ = 0;
};

} // namespace platform::x11
