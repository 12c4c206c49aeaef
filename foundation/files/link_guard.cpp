#include "foundation/files/link_guard.h"

#include "foundation/files/app_paths.h"
#include "foundation/files/path_text.h"
#include "foundation/log/log.h"

namespace utility::ufile {

namespace {

// 1601-01-01 to 1970-01-01 in 100 ns steps.
constexpr uint64_t kUnixEpochInFileTime = 116444736000000000ULL;

bool isReparsePoint(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::wstring withoutTrailingSeparator(std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    return path;
}

bool startsWithFolder(const std::wstring& path, const std::wstring& folder) {
    if (path.size() > folder.size() && path[folder.size()] != L'\\' && path[folder.size()] != L'/') return false;
    return path.size() >= folder.size() &&
           ::CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                                  static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

int64_t unixSeconds(const FILETIME& time) {
    const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return ticks < kUnixEpochInFileTime ? 0 : static_cast<int64_t>((ticks - kUnixEpochInFileTime) / 10000000ULL);
}

}  // namespace

bool passesThroughLink(const std::wstring& path) {
    std::wstring current = withoutTrailingSeparator(path);
    if (isReparsePoint(::GetFileAttributesW(current.c_str()))) return true;
    const std::wstring dataFolder = withoutTrailingSeparator(AppPaths::GetDataFilePath(std::wstring()));
    if (dataFolder.empty() || !startsWithFolder(current, dataFolder)) return false;
    while (current.size() > dataFolder.size()) {
        current = withoutTrailingSeparator(getParentDir(current));
        if (current.empty()) return false;
        if (isReparsePoint(::GetFileAttributesW(current.c_str()))) return true;
    }
    return false;
}

UniqueHandle openWithoutLinks(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    // No log line here: the log writer opens its file through this.
    if (passesThroughLink(path)) {
        ::SetLastError(ERROR_CANT_ACCESS_FILE);
        return UniqueHandle();
    }
    UniqueHandle file(::CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr, disposition,
                                    flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return file;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file.get(), &information)) return UniqueHandle();
    if (isReparsePoint(information.dwFileAttributes)) {
        ::SetLastError(ERROR_CANT_ACCESS_FILE);
        return UniqueHandle();
    }
    return file;
}

bool listWithoutLinks(const std::wstring& folder, std::vector<FolderEntry>& entries) {
    entries.clear();
    if (passesThroughLink(folder)) {
        ULOG(L"Refusing to list %ls: it is or lies behind a link", folder.c_str());
        return false;
    }
    const std::wstring prefix = withoutTrailingSeparator(folder) + L"\\";
    WIN32_FIND_DATAW found{};
    const UniqueFindHandle search(::FindFirstFileW((prefix + L"*").c_str(), &found));
    if (!search) return false;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (isReparsePoint(found.dwFileAttributes)) continue;
        FolderEntry entry;
        entry.name = name;
        entry.isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        entry.modified = unixSeconds(found.ftLastWriteTime);
        entries.push_back(std::move(entry));
    } while (::FindNextFileW(search.get(), &found));
    return true;
}

bool removeWithoutLinks(const std::wstring& path) {
    const UniqueHandle file =
        openWithoutLinks(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
    if (!file) return false;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file.get(), &information)) return false;
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

}  // namespace utility::ufile
