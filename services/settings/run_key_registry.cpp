#include "services/settings/run_key_registry.h"

#include <vector>

#include "foundation/win/win_handle.h"

namespace {

LONG openKey(HKEY root, const std::wstring& path, REGSAM access, utility::UniqueRegKey& key) {
    return ::RegOpenKeyExW(root, path.c_str(), 0, access, key.receive());
}

}  // namespace

WindowsRunKeyRegistry::WindowsRunKeyRegistry(std::wstring keyPath) : keyPath_(std::move(keyPath)) {}

RunKeyWrite WindowsRunKeyRegistry::WriteText(HKEY root,
                                             REGSAM access,
                                             const std::wstring& name,
                                             const std::wstring& text) {
    utility::UniqueRegKey key;
    RunKeyWrite write;
    write.opened = openKey(root, keyPath_, access, key);
    if (write.opened != ERROR_SUCCESS) return write;
    const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    write.set =
        ::RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes);
    return write;
}

LONG WindowsRunKeyRegistry::DeleteValue(HKEY root, REGSAM access, const std::wstring& name) {
    utility::UniqueRegKey key;
    const LONG opened = openKey(root, keyPath_, access, key);
    if (opened != ERROR_SUCCESS) return opened;
    const LONG deleted = ::RegDeleteValueW(key.get(), name.c_str());
    return deleted == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : deleted;
}

bool WindowsRunKeyRegistry::ReadText(HKEY root, REGSAM access, const std::wstring& name, std::wstring& text) {
    utility::UniqueRegKey key;
    if (openKey(root, keyPath_, access, key) != ERROR_SUCCESS) return false;
    DWORD bytes = 0;
    if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS || bytes == 0)
        return false;
    // Room for a terminator the stored data may lack, and for an odd byte count.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
        ERROR_SUCCESS)
        return false;
    text.assign(buffer.data());
    return true;
}
