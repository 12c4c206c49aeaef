#pragma once

#include <cstdint>
#include <string>

namespace tarnvex::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    // Under another folder than the system's temporary one.
    explicit TempFolder(const std::wstring& parent);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& path() const { return path_; }
    // path() joined with a relative name by a backslash.
    std::wstring file(const std::wstring& name) const;

private:
    std::wstring path_;
};

// Whole-file helpers for assertions.
std::string ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const std::string& bytes);
// Writes the bytes in the staging folder, then moves them to the path in one step,
// so that a folder watcher never meets a half-written file.
void PlaceFileBytes(const TempFolder& staging, const std::wstring& path, const std::string& bytes);
// Moves a finished file or folder to the path, replacing a file there.
void MoveInPlace(const std::wstring& from, const std::wstring& to);
// The sleep to give code that retries a file another program has just added: returns once
// no WriteFileBytes, PlaceFileBytes or MoveInPlace call is still writing or moving a file. A folder
// watcher hears of a file while its writer or mover still holds it open, and retries that
// did not wait for that would all meet the file locked.
void WaitForFilesInPlace(uint32_t milliseconds);

}  // namespace tarnvex::test
