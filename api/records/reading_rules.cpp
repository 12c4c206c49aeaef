#include "api/records/reading_rules.h"

#include <algorithm>

#include "api/records/json_value.h"

namespace korvane {
namespace {

using json = nlohmann::json;

template <typename Element, typename Convert>
void ReadScalarList(const json* value, std::vector<Element>& field, Convert convert) {
    field.clear();
    if (!value->is_array()) return;
    field.reserve(value->size());
    for (const json& item : *value)
        field.push_back(convert(item));
}

}  // namespace

void RequireRecordValue(const json& value) {
    if (value.is_null() || value.is_object()) return;
    throw json::type_error::create(306, std::string("cannot use value() with ") + value.type_name(), &value);
}

FieldReader::FieldReader(const json& record, MissingKeys missing)
    : object_(record.is_object() ? &record : nullptr), missing_(missing) {
    RequireRecordValue(record);
}

const json* FieldReader::Find(const char* key) const {
    if (!object_) return nullptr;
    auto it = object_->find(key);
    return it == object_->end() ? nullptr : &*it;
}

int32_t ReadInt32Value(const json& value) noexcept {
    int32_t result = 0;
    TryGetJsonInt(value, &result);
    return result;
}

int64_t ReadInt64Value(const json& value) noexcept {
    int64_t result = 0;
    TryGetJsonInt64(value, &result);
    return result;
}

std::wstring ReadTextValue(const json& value) noexcept {
    try {
        return WideFromJson(value);
    } catch (...) {
        return std::wstring();
    }
}

std::optional<int32_t> LowInt32Bits(const json& value) noexcept {
    const std::optional<uint64_t> bits = JsonIntegerBits(value);
    if (!bits) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(*bits));
}

bool ReadLenientBool(const json& value) noexcept {
    if (const auto* text = value.get_ptr<const json::string_t*>())
        return *text == "1" || *text == "true" || *text == "True" || *text == "TRUE";
    if (const auto* flag = value.get_ptr<const json::boolean_t*>()) return *flag;
    const std::optional<uint64_t> bits = JsonIntegerBits(value);
    return bits && *bits != 0;
}

int32_t ReadResponseCode(const json& answer, int32_t fallback) {
    if (!answer.is_object())
        throw json::type_error::create(306, "cannot use value() with " + std::string(answer.type_name()), &answer);
    const auto code = answer.find("code");
    if (code == answer.end()) return fallback;
    if (code->is_number_float()) {
        int32_t whole = 0;
        return TryGetJsonInt(*code, &whole) ? whole : fallback;
    }
    if (code->is_boolean()) return code->get<bool>() ? 1 : 0;
    if (const std::optional<int32_t> low = LowInt32Bits(*code)) return *low;
    throw json::type_error::create(302, "type must be number, but is " + std::string(code->type_name()), &*code);
}

int32_t ReadEnumValue(const json& value, std::span<const int32_t> listed) noexcept {
    const std::optional<int32_t> low = LowInt32Bits(value);
    return low && std::find(listed.begin(), listed.end(), *low) != listed.end() ? *low : 0;
}

void FieldReader::Int32(const char* key, int32_t& field) const {
    if (const json* value = Find(key))
        field = ReadInt32Value(*value);
    else
        Missing(field);
}

void FieldReader::Int64(const char* key, int64_t& field) const {
    if (const json* value = Find(key))
        field = ReadInt64Value(*value);
    else
        Missing(field);
}

void FieldReader::UInt64(const char* key, uint64_t& field) const {
    if (const json* value = Find(key))
        ReadJsonUInt64(*value, &field);
    else
        Missing(field);
}

void FieldReader::Bool(const char* key, bool& field) const {
    if (const json* value = Find(key))
        field = ReadLenientBool(*value);
    else
        Missing(field);
}

const json& FieldReader::RequireArray(const json& value) {
    if (!value.is_array())
        throw json::type_error::create(302, std::string("type must be array, but is ") + value.type_name(), &value);
    return value;
}

void FieldReader::Text(const char* key, std::wstring& field) const {
    if (const json* value = Find(key))
        field = ReadTextValue(*value);
    else
        Missing(field);
}

void FieldReader::Enum(const char* key, int32_t& field, std::span<const int32_t> listed) const {
    if (const json* value = Find(key))
        field = ReadEnumValue(*value, listed);
    else
        Missing(field);
}

void FieldReader::Int32List(const char* key, std::vector<int32_t>& field) const {
    if (const json* value = Find(key))
        ReadScalarList(value, field, &ReadInt32Value);
    else
        Missing(field);
}

void FieldReader::EnumList(const char* key, std::vector<int32_t>& field, std::span<const int32_t> listed) const {
    if (const json* value = Find(key))
        ReadScalarList(value, field, [listed](const json& item) { return ReadEnumValue(item, listed); });
    else
        Missing(field);
}

void FieldReader::TextList(const char* key, std::vector<std::wstring>& field) const {
    if (const json* value = Find(key))
        ReadScalarList(value, field, &ReadTextValue);
    else
        Missing(field);
}

}  // namespace korvane
