#pragma once

// The installed applications from their desktop entries (GIO reads them). The entries are
// scanned once and again only when a lookup misses and an applications folder has changed
// since, so a newly installed application is found without a rescan per lookup.
#include "ApplicationIdentity.h"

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

private:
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
    bool isStale() const;
    void rescan() const;

    std::vector<std::filesystem::path> folders_;
    mutable std::mutex mutex_;
    mutable Index index_;
    mutable bool scanned_ = false;
};

} // namespace platform::x11
