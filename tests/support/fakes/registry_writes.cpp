#include "tests/support/fakes/registry_writes.h"

#include <gtest/gtest.h>

#include "foundation/win/win_handle.h"

namespace tarnvex::test {

bool WriteRegistryValue(HKEY root,
                        const std::wstring& path,
                        const wchar_t* name,
                        DWORD type,
                        const void* data,
                        DWORD bytes) {
    utility::UniqueRegKey key;
    return ::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.receive(), nullptr) ==
               ERROR_SUCCESS &&
           ::RegSetValueExW(key.get(), name, 0, type, static_cast<const BYTE*>(data), bytes) == ERROR_SUCCESS;
}

bool WriteRegistryText(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& text, DWORD type) {
    return WriteRegistryValue(root, path, name, type, text.c_str(),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

ScopedUrlProtocol::ScopedUrlProtocol(const std::wstring& name, const std::wstring& command)
    : key_(L"Software\\Classes\\" + name) {
    Set(command);
}

ScopedUrlProtocol::~ScopedUrlProtocol() {
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str());
}

void ScopedUrlProtocol::Set(const std::wstring& command) {
    EXPECT_TRUE(WriteRegistryText(HKEY_LOCAL_MACHINE, key_ + L"\\shell\\open\\command", nullptr, command));
    EXPECT_TRUE(WriteRegistryText(HKEY_LOCAL_MACHINE, key_, L"URL Protocol", L""));
}

}  // namespace tarnvex::test
