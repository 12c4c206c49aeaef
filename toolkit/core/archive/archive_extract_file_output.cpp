#include <windows.h>

#include <algorithm>
#include <string>

#include "foundation/files/link_guard.h"
#include "foundation/files/ufile.h"
#include "foundation/win/win_handle.h"
#include "toolkit/core/archive/archive_extract_internal.h"

namespace Weft {

namespace {

constexpr size_t kWritePieceBytes = 1048576;

// Archive entry names come from outside: only a relative path without a
// parent step and without a drive stays below the destination.
bool IsSafeEntryPath(const std::wstring& path) {
    if (path.empty() || path[0] == L'/' || path[0] == L'\\') return false;
    if (path.find(L':') != std::wstring::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of(L"/\\", start);
        if (end == std::wstring::npos) end = path.size();
        if (path.compare(start, end - start, L"..") == 0) return false;
        start = end + 1;
    }
    return true;
}

std::wstring JoinPath(const std::wstring& folder, std::wstring entry) {
    std::replace(entry.begin(), entry.end(), L'/', L'\\');
    const bool separated = !folder.empty() && (folder.back() == L'\\' || folder.back() == L'/');
    return folder + (separated ? L"" : L"\\") + entry;
}

}  // namespace

bool CFileOutContext::ShouldContinue() {
    if (progress == nullptr || progress->ShouldContinue()) return true;
    errorCode = kArchiveCancelled;
    return false;
}

bool CFileOutContext::CreateFolderEntry(const std::wstring& path) {
    if (!IsSafeEntryPath(path)) {
        errorCode = kArchiveUnsafeEntryPath;
        return false;
    }
    // A folder that cannot be made shows up as a failure of its first file.
    utility::ufile::makeDir(JoinPath(destination, path));
    return true;
}

bool CFileOutContext::WriteEntry(const std::wstring& path, const Byte* data, size_t size, UInt32 index) {
    if (!IsSafeEntryPath(path)) {
        errorCode = kArchiveUnsafeEntryPath;
        return false;
    }
    const std::wstring target = JoinPath(destination, path);
    utility::ufile::makeDir(utility::ufile::getParentDir(target));
    // A folder of the destination may be a link put there meanwhile: under the data folder
    // nothing is written where one leads.
    const utility::UniqueHandle file = utility::ufile::openWithoutLinks(target, GENERIC_WRITE, 0, CREATE_ALWAYS);
    if (!file.valid()) {
        errorCode = kArchiveCannotCreateFile;
        return false;
    }
    const UInt64 count = database->NumFiles;
    if (size == 0) {
        if (progress != nullptr) progress->OnProgress(path.c_str(), index, count, bytesDone, bytesTotal);
        return true;
    }
    for (size_t offset = 0; offset < size;) {
        const DWORD piece = static_cast<DWORD>(std::min(size - offset, kWritePieceBytes));
        DWORD written = 0;
        if (!::WriteFile(file.get(), data + offset, piece, &written, nullptr) || written != piece) {
            errorCode = kArchiveCannotWriteFile;
            return false;
        }
        offset += piece;
        bytesDone += piece;
        if (!ShouldContinue()) return false;
        if (progress != nullptr) progress->OnProgress(path.c_str(), index, count, bytesDone, bytesTotal);
    }
    return true;
}

}  // namespace Weft
