#include "platform/UserDefaults.h"

#include "platform/FileUserDefaults.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace platform {

namespace {

using Json = nlohmann::ordered_json;
// The file is parsed into objects that keep their members in a std::map: the ordered form finds
// a member by looking through all the others, which made reading a file of many entries cost
// their square. What is kept of the file as written is converted to the ordered form after.
using Parsed = nlohmann::json;
using Values = std::map<std::string, DefaultsValue, std::less<>>;

// Deeper nesting than this is not something the application writes: the file is not ours.
constexpr int maximumDepth = 64;
// In the file's JSON each typed value is two levels (its object, then its array or dictionary),
// below the file's own object and its "values".
constexpr int maximumJsonDepth = 2 * (maximumDepth + 1) + 2;

// Calls `f` with `arguments`: false, to stop a walk, only where `f` returns false.
template <class F, class... Arguments>
bool goesOn(F& f, Arguments... arguments) {
    if constexpr (std::is_void_v<std::invoke_result_t<F&, Arguments...>>) {
        f(arguments...);
        return true;
    } else {
        return f(arguments...);
    }
}

// Walks the JSON text's structure without parsing, strings and their escapes skipped: `open`
// and `close` get each bracket's offset and the depth it opens or closes, `string` each string
// literal as written and the depth it stands at. The walk stops where one of them returns false.
template <class Open, class Close, class String>
void walkJsonStructure(std::string_view text, Open open, Close close, String string) {
    int depth = 0;
    bool inString = false;
    std::size_t stringStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
                if (!goesOn(string, text.substr(stringStart, i + 1 - stringStart), depth)) return;
            }
        } else if (c == '"') {
            inString = true;
            stringStart = i;
        } else if (c == '[' || c == '{') {
            if (!goesOn(open, i, ++depth)) return;
        } else if (c == ']' || c == '}') {
            if (!goesOn(close, i, depth--)) return;
        }
    }
}

// Whether the text's arrays and objects nest deeper than `limit`, stopping as soon as it is
// passed: the parser and every copy of a parsed value recurse, so a deep document must be
// refused before it is parsed.
bool nestsDeeperThan(std::string_view text, int limit) {
    bool deeper = false;
    walkJsonStructure(
        text,
        [&](std::size_t, int depth) {
            deeper = depth > limit;
            return !deeper;
        },
        [](std::size_t, int) {}, [](std::string_view, int) {});
    return deeper;
}

// Whether a JSON string literal, quotes included, is text the parser takes: UTF-8, escapes
// that are characters, no raw control character. Plain ASCII without escapes is, without asking.
bool isText(std::string_view literal) {
    const bool plain = std::all_of(literal.begin(), literal.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x80 && c != '\\';
    });
    if (plain) return true;
    return !Json::parse(literal.begin(), literal.end(), nullptr, /*allow_exceptions=*/false).is_discarded();
}

constexpr std::string_view nestedTooDeeply = "values are nested too deeply";
constexpr std::string_view notText = "a string is not valid UTF-8 text";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the JSON value that starts at `at` (blanks before it skipped) ends: past its closing
// quote or bracket, or at the end of its number or word; the text's end when it is cut short.
std::size_t valueEnd(std::string_view text, std::size_t at) {
    while (at < text.size() && isBlank(text[at])) ++at;
    if (at == text.size()) return at;
    if (text[at] != '"' && text[at] != '{' && text[at] != '[') {
        while (at < text.size() && !isBlank(text[at]) && text[at] != ',' && text[at] != '}' && text[at] != ']') ++at;
        return at;
    }
    // A string or a bracket: where the walk is back at the level it started at.
    std::size_t end = text.size();
    walkJsonStructure(
        text.substr(at), [](std::size_t, int) {},
        [&](std::size_t i, int depth) {
            if (depth == 1) end = at + i + 1;
            return depth != 1;
        },
        [&](std::string_view literal, int depth) {
            if (depth == 0) end = static_cast<std::size_t>(literal.data() + literal.size() - text.data());
            return depth != 0;
        });
    return end;
}

// A value of a member of a top-level member (an entry of "values"), or a top-level member's
// string, that cannot be parsed or copied safely: where it is in the text, the names that lead
// to it as written (quoted, escapes and all; `name` empty for a top-level member), and why.
// A member whose name is no text, at the top level or within a top-level member (an entry of
// "values"), goes whole, with one comma beside it (`removed`); `outerName` is then the name of
// the member it was within, if any.
struct UnreadableMember {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string_view outerName;
    std::string_view name;
    std::string_view reason;
    bool removed = false;
};

// The members, as above, that nest deeper than `limit`, hold a string that is no text or are
// named by one, found without parsing like nestsDeeperThan(), in the order of the text and apart
// from each other. One left open at the end of the text is not among them: the parser refuses it.
std::vector<UnreadableMember> unreadableMembers(std::string_view text, int limit) {
    std::vector<UnreadableMember> found;
    // The end of the last top-level member taken out whole: what is within it goes with it.
    std::size_t removedUpTo = 0;
    // The last string met at the first and second levels: the name of the member that follows.
    std::string_view outerName;
    std::string_view name;
    UnreadableMember member;
    int deepest = 0;
    bool holdsNoText = false;
    const auto afterBlanks = [&](std::size_t at) {
        while (at < text.size() && isBlank(text[at])) ++at;
        return at;
    };
    const auto isName = [&](std::string_view literal) {
        const auto after = afterBlanks(static_cast<std::size_t>(literal.data() + literal.size() - text.data()));
        return after < text.size() && text[after] == ':';
    };
    // A member whose name is no text, from its name to the end of its value, with the comma
    // before it, or after it when none before is left.
    const auto wholeMember = [&](std::string_view name, std::string_view within) {
        auto begin = static_cast<std::size_t>(name.data() - text.data());
        auto end = valueEnd(text, afterBlanks(begin + name.size()) + 1);
        auto before = begin;
        while (before > removedUpTo && isBlank(text[before - 1])) --before;
        if (before > removedUpTo && text[before - 1] == ',') {
            begin = before - 1;
        } else if (const auto after = afterBlanks(end); after < text.size() && text[after] == ',') {
            end = after + 1;
        }
        return UnreadableMember{begin, end, within, {}, notText, true};
    };
    walkJsonStructure(
        text,
        [&](std::size_t at, int depth) {
            if (depth == 3) member = UnreadableMember{at, at, outerName, name, {}};
            deepest = std::max(deepest, depth);
            return true;
        },
        [&](std::size_t at, int depth) {
            if (depth != 3) return;
            if (at >= removedUpTo && (deepest > limit || holdsNoText)) {
                member.end = at + 1;
                member.reason = deepest > limit ? nestedTooDeeply : notText;
                found.push_back(member);
            }
            deepest = 0;
            holdsNoText = false;
        },
        [&](std::string_view literal, int depth) {
            const auto at = static_cast<std::size_t>(literal.data() - text.data());
            if (at < removedUpTo) return;
            if (depth <= 2 && isName(literal) && !isText(literal)) {
                // No copy of it can be written, under any name: it costs that member only.
                found.push_back(wholeMember(literal, depth == 2 ? outerName : std::string_view()));
                removedUpTo = found.back().end;
            } else if (depth == 1 && isName(literal)) {
                outerName = literal;
            } else if (depth == 1 && !isText(literal)) {
                // A top-level member's value is this string itself: it costs that member only.
                found.push_back(UnreadableMember{at, at + literal.size(), outerName, {}, notText});
            } else if (depth == 2 && isName(literal)) {
                name = literal;
            } else if (depth == 2 && !isText(literal)) {
                // The member's value is this string itself.
                found.push_back(UnreadableMember{at, at + literal.size(), outerName, name, notText});
            } else if (depth >= 3 && !holdsNoText && !isText(literal)) {
                holdsNoText = true;
            }
        });
    return found;
}

// The text of a JSON string literal; none when it is not one.
std::optional<std::string> stringLiteral(std::string_view literal) {
    const Json parsed = Json::parse(literal.begin(), literal.end(), nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_string()) return std::nullopt;
    return parsed.get<std::string>();
}

// How many members of the text's top-level object are named `wanted`, however the name is
// written (escapes and all).
std::size_t topLevelMembersNamed(std::string_view text, std::string_view wanted) {
    std::size_t count = 0;
    walkJsonStructure(
        text, [](std::size_t, int) {}, [](std::size_t, int) {},
        [&](std::string_view literal, int depth) {
            if (depth != 1) return;
            auto after = static_cast<std::size_t>(literal.data() + literal.size() - text.data());
            while (after < text.size() && isBlank(text[after])) ++after;
            if (after < text.size() && text[after] == ':' && stringLiteral(literal) == wanted) ++count;
        });
    return count;
}

constexpr std::string_view base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string encodeBase64(const DefaultsValue::Data& data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const unsigned n = (unsigned{data[i]} << 16) | (unsigned{data[i + 1]} << 8) | data[i + 2];
        for (int shift : {18, 12, 6, 0}) out.push_back(base64Alphabet[(n >> shift) & 63]);
    }
    if (const auto rest = data.size() - i; rest > 0) {
        unsigned n = unsigned{data[i]} << 16;
        if (rest == 2) n |= unsigned{data[i + 1]} << 8;
        out.push_back(base64Alphabet[(n >> 18) & 63]);
        out.push_back(base64Alphabet[(n >> 12) & 63]);
        out.push_back(rest == 2 ? base64Alphabet[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

DefaultsValue::Data decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) throw std::runtime_error("data is not base64");
    DefaultsValue::Data out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::array<unsigned, 4> sextets{};
        int padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                ++padding;
                continue;
            }
            const auto at = base64Alphabet.find(c);
            if (at == std::string_view::npos || padding > 0) throw std::runtime_error("data is not base64");
            sextets[k] = static_cast<unsigned>(at);
        }
        const unsigned n = (sextets[0] << 18) | (sextets[1] << 12) | (sextets[2] << 6) | sextets[3];
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(n));
    }
    return out;
}

// The file is written as text directly, not built as a JSON value first: an ordered JSON object
// finds a key by looking through all of them, which made a write of many entries cost their
// square, and the building alone cost more than the rest of a write.

// JSON text of one value; invalid UTF-8 in a string is replaced rather than failing the write.
void appendJson(std::string& out, const Json& j) { out += j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A string as JSON; one of plain characters (every key and most values) as it is.
void appendString(std::string& out, std::string_view text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
    });
    if (!plain) return appendJson(out, Json(text));
    out += '"';
    out += text;
    out += '"';
}

// JSON has no infinities or NaN; they are written as words.
void appendReal(std::string& out, double v) {
    if (std::isnan(v)) return appendString(out, "nan");
    if (std::isinf(v)) return appendString(out, v > 0 ? "inf" : "-inf");
    appendJson(out, Json(v));
}

void appendValue(std::string& out, const DefaultsValue& value) {
    const auto type = [&out](std::string_view name) {
        out += R"({"type":")";
        out += name;
        out += R"(","value":)";
    };
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                type("boolean");
                out += v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                type("integer");
                std::array<char, 24> digits{};
                const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), v).ptr;
                out.append(digits.data(), end);
            } else if constexpr (std::is_same_v<T, double>) {
                type("double");
                appendReal(out, v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                type("string");
                appendString(out, v);
            } else if constexpr (std::is_same_v<T, DefaultsValue::Data>) {
                type("data");
                appendString(out, encodeBase64(v));
            } else if constexpr (std::is_same_v<T, quenlot::Date>) {
                type("date");
                appendReal(out, v.seconds);
            } else if constexpr (std::is_same_v<T, DefaultsValue::Array>) {
                type("array");
                out += '[';
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i > 0) out += ',';
                    appendValue(out, v[i]);
                }
                out += ']';
            } else {
                type("dictionary");
                out += '{';
                bool first = true;
                for (const auto& [key, element] : v) {
                    if (!std::exchange(first, false)) out += ',';
                    appendString(out, key);
                    out += ':';
                    appendValue(out, element);
                }
                out += '}';
            }
        },
        value.storage());
    out += '}';
}

[[noreturn]] void malformed(std::string_view what) { throw std::runtime_error(std::string(what)); }

double decodeReal(const Parsed& j) {
    if (j.is_number()) return j.get<double>();
    if (j.is_string()) {
        const auto& word = j.get_ref<const std::string&>();
        if (word == "nan") return std::numeric_limits<double>::quiet_NaN();
        if (word == "inf") return std::numeric_limits<double>::infinity();
        if (word == "-inf") return -std::numeric_limits<double>::infinity();
    }
    malformed("a number is expected");
}

DefaultsValue decodeValue(const Parsed& j, int depth) {
    if (depth > maximumDepth) malformed("values are nested too deeply");
    if (!j.is_object()) malformed("a typed value is expected");
    const auto type = j.find("type");
    const auto value = j.find("value");
    if (type == j.end() || !type->is_string() || value == j.end()) malformed("a typed value is expected");
    const auto& name = type->get_ref<const std::string&>();
    if (name == "boolean") {
        if (!value->is_boolean()) malformed("a Boolean is expected");
        return value->get<bool>();
    }
    if (name == "integer") {
        if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
        if (value->is_number_unsigned() &&
            value->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(value->get<std::uint64_t>());
        malformed("an integer is expected");
    }
    if (name == "double") return decodeReal(*value);
    if (name == "string") {
        if (!value->is_string()) malformed("a string is expected");
        return value->get<std::string>();
    }
    if (name == "data") {
        if (!value->is_string()) malformed("data is expected");
        return decodeBase64(value->get_ref<const std::string&>());
    }
    if (name == "date") return quenlot::Date(decodeReal(*value));
    if (name == "array") {
        if (!value->is_array()) malformed("an array is expected");
        DefaultsValue::Array a;
        a.reserve(value->size());
        for (const auto& element : *value) a.push_back(decodeValue(element, depth + 1));
        return a;
    }
    if (name == "dictionary") {
        if (!value->is_object()) malformed("a dictionary is expected");
        DefaultsValue::Dictionary d;
        for (const auto& [key, element] : value->items()) d.emplace(key, decodeValue(element, depth + 1));
        return d;
    }
    malformed("unknown value type");
}

constexpr int formatVersion = 1;

std::string lowerTrimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

} // namespace

std::optional<std::vector<std::string>> DefaultsValue::stringArray() const {
    const auto* elements = array();
    if (elements == nullptr) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(elements->size());
    for (const auto& element : *elements) {
        const auto* text = element.string();
        if (text == nullptr) return std::nullopt;
        out.push_back(*text);
    }
    return out;
}

std::optional<bool> looseBoolean(const DefaultsValue& value) {
    if (const auto* b = value.boolean()) return *b;
    if (const auto* i = value.integer()) return *i != 0;
    if (const auto* r = value.real()) {
        if (std::isnan(*r)) return std::nullopt;
        return *r != 0;
    }
    if (const auto* s = value.string()) {
        const auto word = lowerTrimmed(*s);
        if (word == "yes" || word == "true" || word == "y" || word == "t") return true;
        if (word == "no" || word == "false" || word == "n" || word == "f") return false;
        std::int64_t number = 0;
        const char* begin = word.data() + (word.starts_with('+') ? 1 : 0);
        const char* end = word.data() + word.size();
        auto [stop, error] = std::from_chars(begin, end, number);
        if (error == std::errc() && stop == end && begin != end) return number != 0;
        return std::nullopt;
    }
    return std::nullopt;
}

bool UserDefaults::boolValue(std::string_view key) const {
    const auto stored = value(key);
    return stored ? looseBoolean(*stored).value_or(false) : false;
}

std::string encodeDefaults(const DefaultsFile& content) {
    const auto appendName = [](std::string& out, std::string_view name) {
        appendString(out, name);
        out += ':';
    };
    std::string out = "{";
    appendName(out, "version");
    out += std::to_string(std::max<std::int64_t>(content.version, formatVersion));
    out += ',';
    appendName(out, "values");
    out += '{';
    // Both maps are sorted by key and share none; merged, the file stays in key order.
    auto readable = content.values.begin();
    auto kept = content.unreadable.begin();
    bool first = true;
    while (readable != content.values.end() || kept != content.unreadable.end()) {
        if (!std::exchange(first, false)) out += ',';
        if (kept == content.unreadable.end() || (readable != content.values.end() && readable->first < kept->first)) {
            appendName(out, readable->first);
            appendValue(out, readable->second);
            ++readable;
        } else {
            appendName(out, kept->first);
            appendJson(out, kept->second.value);
            ++kept;
        }
    }
    out += '}';
    if (content.otherMembers.is_object()) {
        for (const auto& [name, member] : content.otherMembers.items()) {
            if (name == "version" || name == "values") continue;
            out += ',';
            appendName(out, name);
            appendJson(out, member);
        }
    }
    out += "}\n";
    return out;
}

DefaultsFile decodeDefaults(std::string_view text) {
    if (text.size() > maximumDefaultsFileBytes) malformed("the file is too large");
    // An entry nested too deeply, or holding a string that is no text, costs that entry only:
    // it is read as null, so it reads as absent and is written back as null, as no copy of it
    // could be kept safely. So does another top-level member, or a member of one. An entry or a
    // top-level member whose name is no text is left out whole. Nesting that is deep anywhere
    // else is no file of ours.
    const auto unreadable = unreadableMembers(text, maximumJsonDepth);
    std::string kept;
    std::map<std::string, std::string_view, std::less<>> voidedEntries;
    std::size_t namelessEntries = 0;
    if (!unreadable.empty()) {
        std::size_t from = 0;
        for (const auto& member : unreadable) {
            kept.append(text.substr(from, member.begin - from)).append(member.removed ? "" : "null");
            from = member.end;
            const auto outer = stringLiteral(member.outerName);
            const auto name = stringLiteral(member.name);
            if (outer == "values" && name) voidedEntries.emplace(*name, member.reason);
            if (outer == "values" && member.removed) ++namelessEntries;
        }
        kept.append(text.substr(from));
        text = kept;
    }
    if (nestsDeeperThan(text, maximumJsonDepth)) malformed("values are nested too deeply");
    Parsed file = Parsed::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (file.is_discarded()) malformed("not valid JSON");
    if (!file.is_object()) malformed("not a defaults file");
    // The parser keeps the last of two members of one name: the settings of the other would be
    // gone with the first write.
    if (topLevelMembersNamed(text, "values") > 1) malformed("the file holds its values twice");
    const auto version = file.find("version");
    const auto values = file.find("values");
    if (version == file.end() || !version->is_number_integer() || version->get<std::int64_t>() < formatVersion)
        malformed("unknown defaults file version");
    if (values == file.end() || !values->is_object()) malformed("not a defaults file");
    DefaultsFile out;
    out.version = version->get<std::int64_t>();
    out.namelessEntries = namelessEntries;
    // The parsed members come in key order: each is added at the end.
    for (const auto& [key, value] : values->items()) {
        if (const auto voided = voidedEntries.find(key); value.is_null() && voided != voidedEntries.end()) {
            out.unreadable.emplace_hint(out.unreadable.end(), key,
                                        DefaultsFile::Unreadable{Json(), std::string(voided->second), false});
            continue;
        }
        try {
            out.values.emplace_hint(out.values.end(), key, decodeValue(value, 0));
        } catch (const std::exception& e) {
            out.unreadable.emplace_hint(out.unreadable.end(), key, DefaultsFile::Unreadable{Json(value), e.what()});
        }
    }
    file.erase("version");
    file.erase("values");
    out.otherMembers = Json(file);
    return out;
}

} // namespace platform
