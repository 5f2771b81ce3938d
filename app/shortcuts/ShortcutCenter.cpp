#include "shortcuts/ShortcutCenter.h"

namespace quenlot {

namespace {
ShortcutCenter* sharedCenter = nullptr;
}

std::string ShortcutCenter::defaultsKey(std::string_view name) { return "shortcut." + std::string(name); }

ShortcutCenter::ShortcutCenter(platform::HotKeys* keys, platform::UserDefaults& defaults, platform::Logger logger,
                               QObject* parent)
    : QObject(parent), keys_(keys), defaults_(defaults), logger_(std::move(logger)) {}

ShortcutCenter::~ShortcutCenter() {
    if (sharedCenter == this) sharedCenter = nullptr;
    if (!keys_) return;
    for (auto& [name, entry] : entries_) {
        if (entry.id) keys_->unbind(entry.id);
    }
    for (int i = 0; i < recordings_; ++i) keys_->resume();
}

ShortcutCenter* ShortcutCenter::shared() { return sharedCenter; }
void ShortcutCenter::setShared(ShortcutCenter* center) { sharedCenter = center; }

std::optional<std::string_view> ShortcutCenter::defaultOf(std::string_view name) const {
    for (const auto& known : Shortcuts::all) {
        if (known.name == name) return known.defaultKeys;
    }
    return std::nullopt;
}

void ShortcutCenter::onKeyUp(const ShortcutName& name, std::function<void()> handler) {
    entries_[std::string(name.name)].handler = std::move(handler);
    rebind(std::string(name.name));
}

std::optional<platform::KeyShortcut> ShortcutCenter::shortcut(std::string_view name) const {
    if (const auto stored = defaults_.value(defaultsKey(name)); stored && stored->string()) {
        if (stored->string()->empty()) return std::nullopt;  // removed by the user
        if (auto recorded = platform::KeyShortcut::parse(*stored->string())) return recorded;
    }
    if (const auto fallback = defaultOf(name)) return platform::KeyShortcut::parse(*fallback);
    return std::nullopt;
}

ShortcutCenter::Status ShortcutCenter::status(std::string_view name) const {
    const auto found = entries_.find(name);
    if (found != entries_.end()) return found->second.status;
    return shortcut(name) ? Status::unavailable : Status::unset;
}

void ShortcutCenter::setShortcut(std::string_view name, const std::optional<platform::KeyShortcut>& shortcut) {
    defaults_.set(defaultsKey(name), shortcut ? shortcut->text() : std::string());
    rebind(std::string(name));
}

void ShortcutCenter::resetShortcut(std::string_view name) {
    defaults_.remove(defaultsKey(name));
    rebind(std::string(name));
}

void ShortcutCenter::beginRecording() {
    if (recordings_++ == 0 && keys_) keys_->suspend();
}

void ShortcutCenter::endRecording() {
    if (recordings_ == 0) return;
    if (--recordings_ == 0 && keys_) {
        keys_->resume();
        // A grab refused at the resumption shows on the next bind; rebinding tells at once.
        for (auto& [name, entry] : entries_) rebind(name);
    }
}

void ShortcutCenter::rebind(const std::string& name) {
    auto& entry = entries_[name];
    if (keys_ && entry.id) keys_->unbind(entry.id);
    entry.id = 0;
    const auto combination = shortcut(name);
    if (!combination) {
        entry.status = Status::unset;
    } else if (!keys_) {
        entry.status = Status::unavailable;
    } else if (!entry.handler) {
        // Nobody listens yet: nothing is taken until a handler comes.
        entry.status = Status::unavailable;
    } else {
        // The handler may be replaced later; the grab calls whichever is current.
        const auto binding = keys_->bind(*combination, [this, name] {
            const auto found = entries_.find(name);
            if (found == entries_.end() || !found->second.handler) return;
            auto handler = found->second.handler;
            handler();
        });
        entry.id = binding.id;
        switch (binding.outcome) {
        case platform::HotKeys::Outcome::bound: entry.status = Status::bound; break;
        case platform::HotKeys::Outcome::heldElsewhere: entry.status = Status::heldElsewhere; break;
        default: entry.status = Status::unavailable; break;
        }
        if (entry.status == Status::bound) {
            logger_.info("Shortcut %{public}s is %{public}s", name, combination->text());
        }
    }
    emit shortcutChanged(QString::fromStdString(name));
}

} // namespace quenlot

#include "moc_ShortcutCenter.cpp"
