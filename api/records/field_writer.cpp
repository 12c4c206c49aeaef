#include "api/records/field_writer.h"

#include "api/records/json_value.h"

namespace korvane {

using json = nlohmann::json;

void FieldWriter::Int32(const char* key, int32_t value) {
    target_[key] = JsonFromInt32(value);
}

void FieldWriter::Int64(const char* key, int64_t value) {
    target_[key] = JsonFromInt64(value);
}

void FieldWriter::UInt64(const char* key, uint64_t value) {
    target_[key] = JsonFromUInt64(value);
}

void FieldWriter::Bool(const char* key, bool value) {
    target_[key] = value;
}

void FieldWriter::Text(const char* key, const std::wstring& value) {
    target_[key] = JsonFromWide(value);
}

void FieldWriter::EnumList(const char* key, const std::vector<int32_t>& values, std::span<const int32_t> /*listed*/) {
    json array = json::array();
    for (int32_t value : values)
        array.push_back(JsonFromInt32(value));
    target_[key] = std::move(array);
}

void FieldWriter::TextList(const char* key, const std::vector<std::wstring>& values) {
    json array = json::array();
    for (const std::wstring& value : values)
        array.push_back(JsonFromWide(value));
    target_[key] = std::move(array);
}

}  // namespace korvane
