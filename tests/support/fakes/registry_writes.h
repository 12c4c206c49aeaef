#pragma once

#include <windows.h>

#include <string>

namespace tarnvex::test {

// Creates the key when it is missing and writes one value as the bytes stand; true
// when both succeed.
bool WriteRegistryValue(HKEY root,
                        const std::wstring& path,
                        const wchar_t* name,
                        DWORD type,
                        const void* data,
                        DWORD bytes);
// The same for text, written with its terminator.
bool WriteRegistryText(HKEY root,
                       const std::wstring& path,
                       const wchar_t* name,
                       const std::wstring& text,
                       DWORD type = REG_SZ);

// Registers a URL protocol under HKLM\Software\Classes (Wine's shell reads no other
// place) with its open command, and removes it again. Programs that use it share the
// registry place: their tests take the lock "discovery_fixed_registry_keys".
class ScopedUrlProtocol {
public:
    ScopedUrlProtocol(const std::wstring& name, const std::wstring& command);
    ~ScopedUrlProtocol();
    ScopedUrlProtocol(const ScopedUrlProtocol&) = delete;
    ScopedUrlProtocol& operator=(const ScopedUrlProtocol&) = delete;
    // Replaces the open command; a failed write fails the test.
    void Set(const std::wstring& command);

private:
    std::wstring key_;
};

}  // namespace tarnvex::test
