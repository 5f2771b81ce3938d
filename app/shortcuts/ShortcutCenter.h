#pragma once

// The global shortcuts of the application by name: what the user recorded for each (kept in
// the user defaults), else the name's default, taken system-wide through the platform's hot
// keys. The model registers its handlers here; the settings window's recorders read, record
// and clear the combinations and suspend the grabs while they listen to the keyboard.
//
// Stored form: the key "shortcut.<name>" ("shortcut.askResumeNote", "shortcut.parkThought",
// "shortcut.toggleFocus") holds the combination's stored text ("Alt+Super+J"); an empty string
// means the user removed the shortcut; no key (or a value that does not read back) means the
// name's default.
#ifndef Q_MOC_RUN
#include "model/ShellServices.h"

#include "platform/HotKeys.h"
#include "platform/KeyShortcut.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#endif

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quenlot {

class ShortcutCenter final : public QObject, public GlobalShortcuts {
    Q_OBJECT

public:
    enum class Status {
        unset,          // no combination: none recorded and no default, or removed
        bound,          // taken system-wide
        heldElsewhere,  // another application holds the combination
        unavailable,    // no desktop to take keys from, or the keyboard lacks the key
    };
    Q_ENUM(Status)

    // The user-defaults key of a shortcut name.
    static std::string defaultsKey(std::string_view name);

    // `keys` may be none (no desktop): every shortcut is then unavailable.
    ShortcutCenter(platform::HotKeys* keys, platform::UserDefaults& defaults, platform::Logger logger,
                   QObject* parent = nullptr);
    ~ShortcutCenter() override;

    // The center the recorders of the windows use; set by the program.
    static ShortcutCenter* shared();
    static void setShared(ShortcutCenter* center);

    // GlobalShortcuts: `handler` runs on each release of the name's combination.
    void onKeyUp(const ShortcutName& name, std::function<void()> handler) override;

    // The combination in force for a name (recorded, else default); none when unset.
    std::optional<platform::KeyShortcut> shortcut(std::string_view name) const;
    Status status(std::string_view name) const;
    // Records (or with none, removes) the name's combination and takes it at once.
    void setShortcut(std::string_view name, const std::optional<platform::KeyShortcut>& shortcut);
    // Puts the name's default back.
    void resetShortcut(std::string_view name);

    // While a recorder listens, no combination is taken, so that every key reaches it.
    void beginRecording();
    void endRecording();
    bool isRecording() const { return recordings_ > 0; }

signals:
    // The combination or the status of `name` changed.
    void shortcutChanged(const QString& name);

private:
    struct Entry {
        std::function<void()> handler;
        platform::HotKeys::Id id = 0;
        Status status = Status::unset;
    };
    void rebind(const std::string& name);
    std::optional<std::string_view> defaultOf(std::string_view name) const;

    platform::HotKeys* keys_;
    platform::UserDefaults& defaults_;
    platform::Logger logger_;
    std::map<std::string, Entry, std::less<>> entries_;
    int recordings_ = 0;
};

} // namespace quenlot
