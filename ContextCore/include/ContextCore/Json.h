#pragma once

// The keyed JSON forms of the engine's values, on nlohmann's ordered_json so keys keep their
// declaration order. Each value type provides `to_json` / `from_json` beside its definition;
// callers decode through `decode`, which turns every failure into a `DecodeError` value.
#include "ContextCore/Date.h"
#include "ContextCore/JsonFwd.h"
#include "ContextCore/Url.h"
#include "ContextCore/Uuid.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quenlot {

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A decoded value or the reason it could not be decoded.
template <class T>
class Decoded {
public:
    Decoded(T value) : state_(std::move(value)) {}
    Decoded(DecodeError error) : state_(std::move(error)) {}

    bool hasValue() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return hasValue(); }
    T& operator*() { return std::get<T>(state_); }
    const T& operator*() const { return std::get<T>(state_); }
    T* operator->() { return &std::get<T>(state_); }
    const T* operator->() const { return &std::get<T>(state_); }
    const DecodeError& error() const { return std::get<DecodeError>(state_); }
    T valueOr(T fallback) && { return hasValue() ? std::move(std::get<T>(state_)) : std::move(fallback); }
    std::optional<T> toOptional() && {
        return hasValue() ? std::optional<T>(std::move(std::get<T>(state_))) : std::nullopt;
    }

private:
    std::variant<T, DecodeError> state_;
};

namespace json {

// Reads the required key `key`; a missing key or a wrong type throws DecodeError.
template <class T>
T required(const Json& object, std::string_view key);
// Reads an optional key; missing or null reads as absent, a wrong type throws DecodeError.
template <class T>
std::optional<T> optional(const Json& object, std::string_view key);
// Writes the key only when the value is present.
template <class T>
void putOptional(Json& object, std::string_view key, const std::optional<T>& value) {
    if (value) object[std::string(key)] = *value;
}

// Strict readers for the leaves (nlohmann would silently truncate or convert).
double readNumber(const Json& j);
std::int64_t readInteger(const Json& j);  // an integral number; 3.5 is refused
bool readBool(const Json& j);
const std::string& readString(const Json& j);

template <class T>
T read(const Json& j);

} // namespace json

// Decodes a value of T, never throwing.
template <class T>
Decoded<T> decode(const Json& j) noexcept {
    try {
        return json::read<T>(j);
    } catch (const DecodeError& e) {
        return e;
    } catch (const nlohmann::json::exception& e) {
        return DecodeError(e.what());
    } catch (const std::exception& e) {
        return DecodeError(e.what());
    }
}

template <class T>
Decoded<T> decodeText(std::string_view text) noexcept {
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return DecodeError("not valid JSON");
    return decode<T>(j);
}

template <class T>
Json encode(const T& value) {
    return Json(value);
}

// JSON text; strings that are not UTF-8 (a title read from another application) have their
// bad bytes replaced rather than making the whole value unwritable.
inline std::string toText(const Json& j, int indent = -1) {
    return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// ---- leaf codecs ----------------------------------------------------------------------

inline void to_json(Json& j, const Date& d) { j = d.seconds; }
inline void from_json(const Json& j, Date& d) { d = Date(json::readNumber(j)); }
inline void to_json(Json& j, const Uuid& u) { j = u.string(); }
void from_json(const Json& j, Uuid& u);

namespace json {

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class V, class C, class A>
struct IsStringMap<std::map<std::string, V, C, A>> : std::true_type {};
} // namespace detail

template <class T>
T read(const Json& j) {
    if constexpr (std::is_same_v<T, double>) {
        return readNumber(j);
    } else if constexpr (std::is_same_v<T, bool>) {
        return readBool(j);
    } else if constexpr (std::is_integral_v<T>) {
        auto v = readInteger(j);
        if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
            throw DecodeError("number out of range");
        return static_cast<T>(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return readString(j);
    } else if constexpr (detail::IsVector<T>::value) {
        if (!j.is_array()) throw DecodeError("expected an array");
        T out;
        out.reserve(j.size());
        for (const auto& element : j) out.push_back(read<typename T::value_type>(element));
        return out;
    } else if constexpr (detail::IsStringMap<T>::value) {
        if (!j.is_object()) throw DecodeError("expected an object");
        T out;
        for (const auto& [key, element] : j.items()) out.emplace(key, read<typename T::mapped_type>(element));
        return out;
    } else {
        return j.template get<T>();
    }
}

template <class T>
T required(const Json& object, std::string_view key) {
    if (!object.is_object()) throw DecodeError("expected an object");
    auto it = object.find(key);
    if (it == object.end()) throw DecodeError("missing key \"" + std::string(key) + "\"");
    try {
        return read<T>(*it);
    } catch (const DecodeError& e) {
        throw DecodeError("\"" + std::string(key) + "\": " + e.what());
    } catch (const nlohmann::json::exception& e) {
        throw DecodeError("\"" + std::string(key) + "\": " + e.what());
    }
}

template <class T>
std::optional<T> optional(const Json& object, std::string_view key) {
    if (!object.is_object()) throw DecodeError("expected an object");
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return required<T>(object, key);
}

} // namespace json
} // namespace quenlot

// Url has no empty value, so it decodes through a serializer rather than from_json.
template <>
struct nlohmann::adl_serializer<quenlot::Url> {
    static quenlot::Url from_json(const quenlot::Json& j);
    static void to_json(quenlot::Json& j, const quenlot::Url& u) { j = u.absoluteString(); }
};
