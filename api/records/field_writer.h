#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvane {

// The writing side of FieldReader: the same calls, so that a record lists its
// fields once for both directions. Every field is written, whatever its value;
// numbers keep their sign kind and texts go out as UTF-8.
class FieldWriter {
public:
    explicit FieldWriter(nlohmann::json& target) : target_(target) {}

    void Int32(const char* key, int32_t value);
    void Int64(const char* key, int64_t value);
    void UInt64(const char* key, uint64_t value);
    void Bool(const char* key, bool value);
    void Text(const char* key, const std::wstring& value);
    void Enum(const char* key, int32_t value, std::span<const int32_t> /*listed*/) { Int32(key, value); }
    void EnumList(const char* key, const std::vector<int32_t>& values, std::span<const int32_t> /*listed*/);
    void TextList(const char* key, const std::vector<std::wstring>& values);

    template <typename Record>
    void Nested(const char* key, const Record& record) {
        target_[key] = Record::ToJson(record);
    }

    template <typename Record>
    void StrictList(const char* key, const std::vector<Record>& records) {
        List(key, records);
    }

    template <typename Record>
    void List(const char* key, const std::vector<Record>& records) {
        nlohmann::json array = nlohmann::json::array();
        for (const Record& record : records)
            array.push_back(Record::ToJson(record));
        target_[key] = std::move(array);
    }

private:
    nlohmann::json& target_;
};

// A record that lists its fields once for both directions declares
//   template <typename Fields, RecordOrConst<Record> Self>
//   static void RecordFields(Fields& f, Self& record);
// `Self` is the record when it is read and the const record when it is written.
template <typename Self, typename Record>
concept RecordOrConst = std::same_as<std::remove_const_t<Self>, Record>;

// The writing counterpart of ReadRecordFields, over the same RecordFields.
template <typename Record>
nlohmann::json WriteRecordFields(const Record& record) {
    nlohmann::json json;
    FieldWriter writer(json);
    RecordFields(writer, record);
    return json;
}

}  // namespace korvane
