#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvane {

// The lenient way every business record is read from JSON. A missing or
// unusable value leaves the field at its default; only a value that is neither
// null nor an object where a whole record is expected stops the reading, with
// the library's type error 306, as its keyed lookup with a default would.
//
// A missing key leaves its field as it is, or, for a whole record read over an
// earlier one, gives the field its value-initialised default.
class FieldReader {
public:
    enum class MissingKeys { Keep, TakeDefault };

    explicit FieldReader(const nlohmann::json& record, MissingKeys missing = MissingKeys::Keep);

    void Int32(const char* key, int32_t& field) const;
    void Int64(const char* key, int64_t& field) const;
    void UInt64(const char* key, uint64_t& field) const;
    void Bool(const char* key, bool& field) const;
    void Text(const char* key, std::wstring& field) const;
    void Enum(const char* key, int32_t& field, std::span<const int32_t> listed) const;

    void Int32List(const char* key, std::vector<int32_t>& field) const;
    void EnumList(const char* key, std::vector<int32_t>& field, std::span<const int32_t> listed) const;
    void TextList(const char* key, std::vector<std::wstring>& field) const;

    // A nested record: the one field whose failure fails the enclosing record.
    template <typename Record>
    void Nested(const char* key, Record& field) const {
        if (const nlohmann::json* value = Find(key))
            Record::FromJson(*value, field);
        else
            Missing(field);
    }

    template <typename Record>
    void List(const char* key, std::vector<Record>& field) const {
        if (const nlohmann::json* value = Find(key))
            ReadRecordList(*value, field);
        else
            Missing(field);
    }

    // A list that must be an array of records (or nulls, read as default records):
    // anything else fails the enclosing record, with the library's type error 302
    // for a member that is not an array and the element's own error for an element.
    template <typename Record>
    void StrictList(const char* key, std::vector<Record>& field) const {
        const nlohmann::json* value = Find(key);
        if (!value) {
            Missing(field);
            return;
        }
        const nlohmann::json& items = RequireArray(*value);
        field.clear();
        for (const nlohmann::json& item : items) {
            Record record;
            Record::FromJson(item, record);
            field.push_back(std::move(record));
        }
    }

    // The member's value, or null when the key is absent (or the record is null).
    const nlohmann::json* Find(const char* key) const;

private:
    static const nlohmann::json& RequireArray(const nlohmann::json& value);
    template <typename Field>
    void Missing(Field& field) const {
        if (missing_ == MissingKeys::TakeDefault) field = Field();
    }

    const nlohmann::json* object_;  // null when the record itself is JSON null
    MissingKeys missing_;
};

// Reads every field of a record in turn, a missing one as its default (every record
// read this way has value-initialised defaults); a value that is not a record fails
// before any field is assigned, and a failure part-way leaves the fields after it as
// they were. `RecordFields(reader, record)`, which the record's source file declares
// beside the record's reader, names the fields in reading order (found by
// argument-dependent lookup).
template <typename Record>
void ReadRecordFields(const nlohmann::json& value, Record& out) {
    const FieldReader reader(value, FieldReader::MissingKeys::TakeDefault);
    RecordFields(reader, out);
}

// Throws the library's type error 306 for anything but null or an object.
void RequireRecordValue(const nlohmann::json& value);

// The low 32 bits of a JSON integer of either sign kind; nothing for any other value.
std::optional<int32_t> LowInt32Bits(const nlohmann::json& value) noexcept;

// The field rules, one value at a time; none of them throws.
int32_t ReadInt32Value(const nlohmann::json& value) noexcept;
int64_t ReadInt64Value(const nlohmann::json& value) noexcept;
std::wstring ReadTextValue(const nlohmann::json& value) noexcept;
int32_t ReadEnumValue(const nlohmann::json& value, std::span<const int32_t> listed) noexcept;

// True for the strings "1", "true", "True" and "TRUE", a JSON true and an integer
// other than 0; false for anything else.
bool ReadLenientBool(const nlohmann::json& value) noexcept;

// The member "code" of an answer: a boolean gives 0 or 1, an integer its low 32 bits,
// a floating-point number its whole part (the fallback when that does not fit); the
// fallback when there is no "code". Throws the library's type error 306 when the
// answer is not an object and 302 when "code" is neither a number nor a boolean.
int32_t ReadResponseCode(const nlohmann::json& answer, int32_t fallback);

// The array rule: one element per array item; an item whose reading throws
// becomes a default element; anything but an array gives an empty list. The
// library's own vector conversion is not used: it would fail on the first bad
// item.
template <typename Record>
void ReadRecordList(const nlohmann::json& value, std::vector<Record>& out) {
    out.clear();
    if (!value.is_array()) return;
    out.reserve(value.size());
    for (const nlohmann::json& item : value) {
        Record record;
        try {
            Record::FromJson(item, record);
        } catch (...) {
            record = Record();
        }
        out.push_back(std::move(record));
    }
}

}  // namespace korvane
