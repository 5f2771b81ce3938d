#include "ContextCore/Json.h"

namespace quenlot {

namespace json {

double readNumber(const Json& j) {
    if (!j.is_number()) throw DecodeError("expected a number");
    return j.get<double>();
}

std::int64_t readInteger(const Json& j) {
    if (j.is_number_integer()) {
        if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            throw DecodeError("number out of range");
        return j.get<std::int64_t>();
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2e18 && d <= 9.2e18) return static_cast<std::int64_t>(d);
        throw DecodeError("expected an integer");
    }
    throw DecodeError("expected an integer");
}

bool readBool(const Json& j) {
    if (!j.is_boolean()) throw DecodeError("expected a Boolean");
    return j.get<bool>();
}

const std::string& readString(const Json& j) {
    if (!j.is_string()) throw DecodeError("expected a string");
    return j.get_ref<const std::string&>();
}

} // namespace json

void from_json(const Json& j, Uuid& u) {
    auto parsed = Uuid::parse(json::readString(j));
    if (!parsed) throw DecodeError("not a UUID");
    u = *parsed;
}

} // namespace quenlot

quenlot::Url nlohmann::adl_serializer<quenlot::Url>::from_json(const quenlot::Json& j) {
    auto parsed = quenlot::Url::parse(quenlot::json::readString(j));
    if (!parsed) throw quenlot::DecodeError("not a URL");
    return *parsed;
}
