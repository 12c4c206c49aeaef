#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/win/registry_query.h"
#include "foundation/win/win_handle.h"

namespace utility {

// A typed registry value. Each constructor sets its kind and that kind's field
// only; kind None means the value was missing or unreadable.
struct RegistryValue {
    enum Kind : int32_t { None = 0, Text = 1, Number32 = 2, Number64 = 3, Bytes = 4, TextList = 5 };

    RegistryValue() = default;
    explicit RegistryValue(const std::wstring& value) : kind(Text), text(value) {}
    explicit RegistryValue(uint32_t value) : kind(Number32), number(value) {}
    explicit RegistryValue(int64_t value) : kind(Number64), number(value) {}
    explicit RegistryValue(const std::vector<uint8_t>& value) : kind(Bytes), bytes(value) {}
    explicit RegistryValue(const std::vector<std::wstring>& value) : kind(TextList), texts(value) {}

    Kind kind = None;
    std::wstring text;
    int64_t number = 0;
    std::vector<uint8_t> bytes;
    std::vector<std::wstring> texts;
};

// Opens the key; under HKEY_LOCAL_MACHINE a failed open is retried in the 64-bit view.
bool openRegistryKey(HKEY root, const std::wstring& path, UniqueRegKey& key, REGSAM access);

// Reads the value the query names, by the type the registry reports; one longer than the
// query's bound reads as missing, as a query into a buffer of that size fails.
RegistryValue readRegistryValue(const RegistryQuery& query);

}  // namespace utility
