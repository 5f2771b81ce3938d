#include "PropertyText.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>

namespace platform::x11 {

namespace {

std::string nfc(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    std::string out;
    if (U_FAILURE(status)) return text.toUTF8String(out);
    const icu::UnicodeString normalized = normalizer->normalize(text, status);
    return U_FAILURE(status) ? text.toUTF8String(out) : normalized.toUTF8String(out);
}

std::string_view withoutTrailingNuls(std::string_view bytes) {
    while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
    return bytes;
}

// Whether the bytes hold more than ASCII and are well-formed UTF-8 all the same.
bool looksLikeUtf8(std::string_view bytes) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return false;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    return status != U_INVALID_CHAR_FOUND;
}

// Each byte is its own code point: no converter to open for every title read.
icu::UnicodeString fromLatin1(std::string_view bytes) {
    icu::UnicodeString text(static_cast<int32_t>(bytes.size()), UChar32(0), 0);
    for (const char c : bytes) text.append(static_cast<UChar>(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::string decodePropertyText(std::string_view bytes, PropertyEncoding encoding) {
    bytes = withoutTrailingNuls(bytes);
    const auto length = static_cast<int32_t>(bytes.size());
    switch (encoding) {
    case PropertyEncoding::utf8:
        // fromUTF8 puts U+FFFD in place of every malformed sequence.
        return nfc(icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), length)));
    case PropertyEncoding::latin1:
        // Some clients (xdotool among them) put UTF-8 under the Latin-1 type. Latin-1 text that
        // happens to be well-formed UTF-8 ("Ã©") is far rarer than that mistake.
        if (looksLikeUtf8(bytes)) return decodePropertyText(bytes, PropertyEncoding::utf8);
        return nfc(fromLatin1(bytes));
    case PropertyEncoding::compoundText:
        return nfc(icu::UnicodeString(bytes.data(), length, "COMPOUND_TEXT"));
    }
    return {};
}

std::string normalizedText(std::string_view utf8) { return decodePropertyText(utf8, PropertyEncoding::utf8); }

std::vector<std::string> decodePropertyTexts(std::string_view bytes, PropertyEncoding encoding) {
    std::vector<std::string> texts;
    bytes = withoutTrailingNuls(bytes);
    if (bytes.empty()) return texts;
    std::size_t from = 0;
    for (;;) {
        const auto nul = bytes.find('\0', from);
        texts.push_back(decodePropertyText(bytes.substr(from, nul == std::string_view::npos ? std::string_view::npos : nul - from), encoding));
        if (nul == std::string_view::npos) break;
        from = nul + 1;
    }
    return texts;
}

} // namespace platform::x11
