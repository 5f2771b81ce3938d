#include "DesktopEntryFile.h"

#include "ApplicationIdentity.h"
#include "PropertyText.h"

// GIO's headers name a member "signals", which Qt defines as a keyword; files compiled together
// may have Qt's definition in force here.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <memory>

namespace platform::x11 {

namespace {

struct EntryObjectDeleter {
    void operator()(gpointer object) const noexcept {
        if (object) g_object_unref(object);
    }
};
using AppInfo = std::unique_ptr<GDesktopAppInfo, EntryObjectDeleter>;

struct EntryTextDeleter {
    void operator()(gpointer p) const noexcept { g_free(p); }
};
using GText = std::unique_ptr<char, EntryTextDeleter>;

// The program an entry runs: the first word of Exec after any "env NAME=value" prefix.
std::optional<std::string> programOf(GDesktopAppInfo* info) {
    const char* commandLine = g_app_info_get_commandline(G_APP_INFO(info));
    if (!commandLine) return std::nullopt;
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(commandLine, nullptr, &argv, nullptr)) return std::nullopt;
    std::optional<std::string> program;
    std::size_t i = 0;
    if (argv[i] && std::string_view(argv[i]) == "env") {
        ++i;
        while (argv[i] && std::string_view(argv[i]).find('=') != std::string_view::npos) ++i;
    }
    if (argv[i]) program = executableName(argv[i]);
    g_strfreev(argv);
    if (program && program->empty()) return std::nullopt;
    return program;
}

} // namespace

std::optional<EntryFacts> readEntry(std::string_view bytes) {
    GKeyFile* keyFile = g_key_file_new();
    AppInfo info;
    if (g_key_file_load_from_data(keyFile, bytes.data(), bytes.size(), G_KEY_FILE_NONE, nullptr)) {
        info.reset(g_desktop_app_info_new_from_keyfile(keyFile));
    }
    g_key_file_unref(keyFile);
    if (!info) return std::nullopt;
    EntryFacts facts;
    facts.shown = g_app_info_should_show(G_APP_INFO(info.get()));
    if (const char* wmClass = g_desktop_app_info_get_startup_wm_class(info.get()); wmClass && *wmClass) {
        facts.wmClass = wmClass;
    }
    facts.program = programOf(info.get());
    if (const char* name = g_app_info_get_name(G_APP_INFO(info.get())); name && *name) facts.name = normalizedText(name);
    if (GIcon* icon = g_app_info_get_icon(G_APP_INFO(info.get()))) {
        GText text(g_icon_to_string(icon));
        if (text && *text) facts.icon = std::string(text.get());
    }
    return facts;
}

} // namespace platform::x11
