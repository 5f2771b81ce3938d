#pragma once

// A boolean key of a desktop setting, followed through GSettings. Only where its schema and key
// are installed: GSettings aborts the process on a missing schema. Changes arrive through GLib's
// main context, which Qt's event loop runs. Header-only; the user links gio-2.0.
// GIO's headers name a member "signals", which Qt defines as a keyword; files compiled together
// may have Qt's definition in force here.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace platform {

class GSettingsFlag {
public:
    // Nothing when the schema or the key is not installed.
    static std::unique_ptr<GSettingsFlag> follow(const char* schema, const char* key,
                                                 std::function<void(bool)> changed) {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        if (!source) return nullptr;
        GSettingsSchema* found = g_settings_schema_source_lookup(source, schema, TRUE);
        if (!found) return nullptr;
        const bool hasKey = g_settings_schema_has_key(found, key);
        g_settings_schema_unref(found);
        if (!hasKey) return nullptr;
        return std::unique_ptr<GSettingsFlag>(new GSettingsFlag(schema, key, std::move(changed)));
    }

    ~GSettingsFlag() {
        g_signal_handler_disconnect(settings_, handler_);
        g_object_unref(settings_);
    }
    GSettingsFlag(const GSettingsFlag&) = delete;
    GSettingsFlag& operator=(const GSettingsFlag&) = delete;

    bool value() const { return g_settings_get_boolean(settings_, key_.c_str()); }

private:
    GSettingsFlag(const char* schema, const char* key, std::function<void(bool)> changed)
        : key_(key), changed_(std::move(changed)), settings_(g_settings_new(schema)) {
        const std::string signal = "changed::" + key_;
        handler_ = g_signal_connect(settings_, signal.c_str(), G_CALLBACK(+[](GSettings*, gchar*, gpointer self) {
                                        auto* flag = static_cast<GSettingsFlag*>(self);
                                        flag->changed_(flag->value());
                                    }),
                                    this);
    }

    std::string key_;
    std::function<void(bool)> changed_;
    GSettings* settings_;
    gulong handler_ = 0;
};

} // namespace platform
