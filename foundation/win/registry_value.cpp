#include "foundation/win/registry_value.h"

#include <cstring>

namespace utility {

namespace {

// The query carries roots as 32-bit values; predefined keys are sign-extended
// handle values, so 0x80000001 must become 0xFFFFFFFF80000001 in 64-bit code.
HKEY rootKeyOf(uint32_t root) {
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(root))));
}

// The characters of a string value, bounded by the bytes read when the stored
// value lacks its terminator (an odd last byte is not looked at).
std::wstring charactersOf(const std::vector<uint8_t>& data) {
    std::wstring characters(data.size() / sizeof(wchar_t), L'\0');
    if (!characters.empty()) std::memcpy(characters.data(), data.data(), characters.size() * sizeof(wchar_t));
    return characters;
}

std::wstring expandEnvironment(const std::wstring& text) {
    const DWORD needed = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (needed == 0) return text;
    std::wstring expanded(needed, L'\0');
    const DWORD written = ::ExpandEnvironmentStringsW(text.c_str(), expanded.data(), needed);
    if (written == 0 || written > needed) return text;
    expanded.resize(written - 1);
    return expanded;
}

RegistryValue textValue(const std::vector<uint8_t>& data, bool expand) {
    if (data.size() <= 1) return RegistryValue();
    const std::wstring characters = charactersOf(data);
    std::wstring text = characters.substr(0, characters.find(L'\0'));
    return RegistryValue(expand ? expandEnvironment(text) : text);
}

RegistryValue textListValue(const std::vector<uint8_t>& data) {
    const std::wstring characters = charactersOf(data);
    std::vector<std::wstring> texts;
    size_t start = 0;
    while (start < characters.size()) {
        size_t end = characters.find(L'\0', start);
        if (end == std::wstring::npos) end = characters.size();
        if (end == start) break;
        texts.push_back(characters.substr(start, end - start));
        start = end + 1;
    }
    return RegistryValue(texts);
}

}  // namespace

bool openRegistryKey(HKEY root, const std::wstring& path, UniqueRegKey& key, REGSAM access) {
    if (::RegOpenKeyExW(root, path.c_str(), 0, access, key.receive()) == ERROR_SUCCESS) return true;
    if (root != HKEY_LOCAL_MACHINE) return false;
    return ::RegOpenKeyExW(root, path.c_str(), 0, access | KEY_WOW64_64KEY, key.receive()) == ERROR_SUCCESS;
}

RegistryValue readRegistryValue(const RegistryQuery& query) {
    if (query.root == 0) return RegistryValue();
    UniqueRegKey key;
    if (!openRegistryKey(rootKeyOf(query.root), query.path, key, KEY_READ)) return RegistryValue();
    const wchar_t* name = query.valueName.empty() ? nullptr : query.valueName.c_str();
    DWORD type = REG_NONE;
    DWORD size = query.maxBytes;
    // A bounded read is one query into a buffer of the bound, which a longer value fails.
    if (size == 0 && ::RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return RegistryValue();
    }
    std::vector<uint8_t> data(size == 0 ? 1 : size);
    DWORD read = static_cast<DWORD>(data.size());
    if (::RegQueryValueExW(key.get(), name, nullptr, &type, data.data(), &read) != ERROR_SUCCESS) {
        return RegistryValue();
    }
    data.resize(read);

    switch (type) {
        case REG_SZ:
            return textValue(data, false);
        case REG_EXPAND_SZ:
            return textValue(data, query.expandEnvironment);
        case REG_MULTI_SZ:
            return textListValue(data);
        case REG_DWORD:
            if (data.size() < sizeof(uint32_t)) return RegistryValue();
            {
                uint32_t number = 0;
                std::memcpy(&number, data.data(), sizeof(number));
                return RegistryValue(number);
            }
        case REG_QWORD:
            if (data.size() < sizeof(int64_t)) return RegistryValue();
            {
                int64_t number = 0;
                std::memcpy(&number, data.data(), sizeof(number));
                return RegistryValue(number);
            }
        case REG_BINARY:
            return RegistryValue(data);
        default:
            return RegistryValue();
    }
}

}  // namespace utility
