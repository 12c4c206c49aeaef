/*
 * Implements the shared file helpers over the link guard. Moving, removing, sizing and writing
 * open their target through openWithoutLinks and act on that checked handle. Reading waits out
 * sharing refusals through openToRead. Failures to make, move or remove are logged with the
 * thread's last error. writeAllAtomically writes a fresh temporary file beside the target, then
 * renames that same handle over the target, and has the temporary deleted on close when the rename
 * fails.
 */
#include "foundation/files/ufile.h"

#include <windows.h>

#include <shlwapi.h>

#include <vector>

#include <sys/stat.h>

#include "foundation/files/handle_io.h"
#include "foundation/files/link_guard.h"
#include "foundation/files/open_to_read.h"
#include "foundation/log/log.h"
#include "foundation/win/win_handle.h"

namespace utility::ufile {

bool exists(const std::wstring& path) {
    return ::PathFileExistsW(path.c_str()) != FALSE;
}

bool makeDir(const std::wstring& path) {
    if (makeFolderWithoutLinks(path)) return true;
    ULOG(L"make dir failed! error = %d.", static_cast<int>(::GetLastError()));
    return false;
}

bool moveFile(const std::wstring& from, const std::wstring& to, unsigned long flags) {
    // Renamed through a handle on the file itself into a checked handle of the new folder:
    // a same-volume move is one rename, so MOVEFILE_WRITE_THROUGH asks nothing more of it.
    const UniqueHandle file = openWithoutLinks(from, DELETE | SYNCHRONIZE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
    // Only the replace flag is passed on. A failed open or a failed rename is logged with whatever
    // error that failing step left.
    if (file && renameWithoutLinks(file.get(), to, (flags & MOVEFILE_REPLACE_EXISTING) != 0)) return true;
    ULOG(L"move file from [ %s ] to [ %s ] flag = %d failed! error = %d.", from.c_str(), to.c_str(),
         static_cast<int>(flags), static_cast<int>(::GetLastError()));
    return false;
}

bool removeFile(const std::wstring& path) {
    if (removeWithoutLinks(path)) return true;
    ULOG(L"removeFile file from [ %s ] error = %d.", path.c_str(), static_cast<int>(::GetLastError()));
    return false;
}

bool getFileSize(const std::wstring& path, uint64_t& size) {
    const UniqueHandle file = openWithoutLinks(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    LARGE_INTEGER fileSize{};
    // The size comes from the opened handle, and size is left untouched on any failure.
    if (!file || !::GetFileSizeEx(file.get(), &fileSize)) return false;
    size = static_cast<uint64_t>(fileSize.QuadPart);
    return true;
}

std::wstring getExePath() {
    // The buffer grows 260, 520, 1040 and so on up to 16640 characters. A length equal to the
    // capacity means the path was cut short, so the next size is tried.
    for (DWORD capacity = MAX_PATH; capacity <= 16640; capacity *= 2) {
        std::vector<wchar_t> buffer(capacity);
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), capacity);
        if (length == 0) return std::wstring();
        if (length < capacity) return std::wstring(buffer.data(), length);
    }
    return std::wstring();
}

std::wstring getExeDir() {
    const std::wstring path = getExePath();
    return path.empty() ? std::wstring() : getParentDir(path);
}

int64_t fileModTime(const std::wstring& path) {
    struct _stat64 info {};
    // _wstat64 looks the path up by name, not through the link guard; any failure gives 0.
    if (_wstat64(path.c_str(), &info) != 0) return 0;
    return static_cast<int64_t>(info.st_mtime);
}

bool readAll(const std::wstring& path, std::string& bytes, bool sharedWithWriters) {
    const DWORD share = sharedWithWriters ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : FILE_SHARE_READ;
    const UniqueHandle file = openToRead(path, share);
    // UINT64_MAX lifts readWhole's size bound.
    return file && readWhole(file.get(), UINT64_MAX, bytes);
}

bool writeAll(const std::wstring& path, const std::string& bytes, bool sharedWithWriters) {
    const DWORD share = sharedWithWriters ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    // CREATE_ALWAYS empties an existing file before writing.
    const UniqueHandle file = openWithoutLinks(path, GENERIC_WRITE, share, CREATE_ALWAYS);
    return file && writeEvery(file.get(), bytes);
}

AtomicWrite writeAllAtomically(const std::wstring& path,
                               const std::string& bytes,
                               const std::wstring& temporarySuffix) {
    const std::wstring temporary = path + temporarySuffix;
    // The temporary is always made anew: an old one (a failed save's, or a name put there
    // to lead to another file) is removed first, and what stands there still is refused.
    removeWithoutLinks(temporary);
    // With no sharing, nothing else can open the temporary file while it is written. DELETE lets
    // this same handle be renamed and later marked for deletion.
    const UniqueHandle file = openWithoutLinks(temporary, GENERIC_WRITE | DELETE, 0, CREATE_NEW);
    if (!file || !writeEvery(file.get(), bytes)) return AtomicWrite::WriteFailed;
    if (renameWithoutLinks(file.get(), path, true)) return AtomicWrite::Replaced;
    const DWORD error = ::GetLastError();
    // The rename's error is saved and then restored, because marking the temporary file for
    // deletion may overwrite the thread's last error.
    disposeOnClose(file.get());
    ::SetLastError(error);
    return AtomicWrite::ReplaceFailed;
}

}  // namespace utility::ufile
