#pragma once

// The user defaults: a typed key-value store of the application's options and small state.
// Every value keeps its type, because readers decide by the stored type (a string "NO" is no
// Boolean). Keys are the names the application gives them.
#include "ContextCore/Date.h"

#include <concepts>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

class DefaultsValue {
public:
    using Data = std::vector<std::uint8_t>;
    using Array = std::vector<DefaultsValue>;
    using Dictionary = std::map<std::string, DefaultsValue, std::less<>>;
    using Storage = std::variant<bool, std::int64_t, double, std::string, Data, quenlot::Date, Array, Dictionary>;

    DefaultsValue(bool value) : storage_(value) {}
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    DefaultsValue(I value) : storage_(static_cast<std::int64_t>(value)) {}
    DefaultsValue(double value) : storage_(value) {}
    DefaultsValue(std::string value) : storage_(std::move(value)) {}
    DefaultsValue(std::string_view value) : storage_(std::string(value)) {}
    DefaultsValue(const char* value) : storage_(std::string(value)) {}
    DefaultsValue(Data value) : storage_(std::move(value)) {}
    DefaultsValue(quenlot::Date value) : storage_(value) {}
    DefaultsValue(Array value) : storage_(std::move(value)) {}
    DefaultsValue(Dictionary value) : storage_(std::move(value)) {}

    const Storage& storage() const { return storage_; }

    // The value when it has that type, else null.
    const bool* boolean() const { return std::get_if<bool>(&storage_); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&storage_); }
    const double* real() const { return std::get_if<double>(&storage_); }
    const std::string* string() const { return std::get_if<std::string>(&storage_); }
    const Data* data() const { return std::get_if<Data>(&storage_); }
    const quenlot::Date* date() const { return std::get_if<quenlot::Date>(&storage_); }
    const Array* array() const { return std::get_if<Array>(&storage_); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&storage_); }

    // The strings of an array whose every element is a string; none otherwise.
    std::optional<std::vector<std::string>> stringArray() const;

    friend bool operator==(const DefaultsValue&, const DefaultsValue&) = default;

private:
    Storage storage_;
};

// The store's own, loose reading of a Boolean: a Boolean as it is; a number, true when not
// zero; a string (blanks around it ignored, letters in any case) "yes", "true", "y" or "t" is
// true, "no", "false", "n" or "f" is false, a whole number is true when not zero. Any other
// value has no Boolean reading.
std::optional<bool> looseBoolean(const DefaultsValue& value);

// What became of a change. One that did not reach the file is undone: the store holds the value
// as it was. `failure` says in a few words, for the user, why it did not, and is none when it
// did.
struct DefaultsWrite {
    std::optional<std::string> failure;

    bool saved() const { return !failure; }
    friend bool operator==(const DefaultsWrite&, const DefaultsWrite&) = default;
};

class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // None when the key is absent.
    virtual std::optional<DefaultsValue> value(std::string_view key) const = 0;
    // Stores the value and makes it durable at once, or leaves the key as it was.
    virtual DefaultsWrite set(std::string_view key, DefaultsValue value) = 0;
    virtual DefaultsWrite remove(std::string_view key) = 0;

    // The loose Boolean reading of the key; false when absent or without one.
    bool boolValue(std::string_view key) const;
};

// Values kept in memory only: tests, and a fallback when no folder can hold the file.
class MemoryUserDefaults final : public UserDefaults {
public:
    std::optional<DefaultsValue> value(std::string_view key) const override;
    DefaultsWrite set(std::string_view key, DefaultsValue value) override;
    DefaultsWrite remove(std::string_view key) override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, DefaultsValue, std::less<>> values_;
};

} // namespace platform
