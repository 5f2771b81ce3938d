#pragma once

// What Quenlot takes from the bytes of one desktop entry, as GIO reads them: whether it is an
// application GIO would start, whether menus show it, the class its windows say, the program it
// runs, its name in the user's language and its icon. The bytes come from a file other programs
// put there: any bytes read, in bounded time. Any thread; no Qt.
#include <optional>
#include <string>
#include <string_view>

namespace platform::x11 {

struct EntryFacts {
    bool shown = false;
    std::optional<std::string> wmClass;  // StartupWMClass
    std::optional<std::string> program;  // the file name of what Exec runs, past "env NAME=value"
    std::optional<std::string> name;     // in NFC
    std::optional<std::string> icon;     // a theme icon name or an absolute path
    friend bool operator==(const EntryFacts&, const EntryFacts&) = default;
};

// None when the bytes are no application entry GIO would start (its program not found, another
// type, not a key file).
std::optional<EntryFacts> readEntry(std::string_view bytes);

} // namespace platform::x11
