#pragma once

#include <windows.h>

#include <string>

// The registry calls behind the auto-start value. A seam: Wine's HKEY_LOCAL_MACHINE is
// writable, so tests refuse calls through a fake, and keep real writes under a key of
// their own. Any thread; no state besides the key path.
// What a write came to: the key's open, then, only once it opened, the set.
struct RunKeyWrite {
    LONG opened = ERROR_SUCCESS;
    LONG set = ERROR_SUCCESS;
};

class RunKeyRegistry {
public:
    virtual ~RunKeyRegistry() = default;

    // Opens the key with the access and stores the text as REG_SZ with its terminator.
    virtual RunKeyWrite WriteText(HKEY root, REGSAM access, const std::wstring& name, const std::wstring& text) = 0;
    // Opens the key with the access and removes the value; a value that was not there
    // counts as removed. The status of the step that failed, or ERROR_SUCCESS.
    virtual LONG DeleteValue(HKEY root, REGSAM access, const std::wstring& name) = 0;
    // The value's data as text up to its first NUL, whatever type it was stored as;
    // false when the key or the value cannot be read or the value is empty.
    virtual bool ReadText(HKEY root, REGSAM access, const std::wstring& name, std::wstring& text) = 0;
};

// The real registry, under one key path of whichever root a call names.
class WindowsRunKeyRegistry : public RunKeyRegistry {
public:
    static constexpr wchar_t kRunKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

    explicit WindowsRunKeyRegistry(std::wstring keyPath = kRunKeyPath);

    RunKeyWrite WriteText(HKEY root, REGSAM access, const std::wstring& name, const std::wstring& text) override;
    LONG DeleteValue(HKEY root, REGSAM access, const std::wstring& name) override;
    bool ReadText(HKEY root, REGSAM access, const std::wstring& name, std::wstring& text) override;

private:
    const std::wstring keyPath_;
};
