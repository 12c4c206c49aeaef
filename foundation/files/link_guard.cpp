#include "foundation/files/link_guard.h"

#include <shlobj.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <mutex>

#include "foundation/files/app_paths.h"
#include "foundation/files/path_text.h"
#include "foundation/files/user_folders.h"
#include "foundation/log/log.h"

namespace utility::ufile {

namespace {

// 1601-01-01 to 1970-01-01 in 100 ns steps.
constexpr uint64_t kUnixEpochInFileTime = 116444736000000000ULL;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What reads or writes a file's bytes: a hard link is refused for these alone.
constexpr DWORD kContentAccess =
    GENERIC_READ | GENERIC_WRITE | GENERIC_ALL | FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_EXECUTE;
constexpr size_t kListingBufferBytes = 64 * 1024;
// The longest name of one file or folder.
constexpr size_t kLongestName = 255;

bool isReparsePoint(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool isFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring withoutTrailingSeparator(std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    return path;
}

bool sameText(const wchar_t* a, size_t aLength, const wchar_t* b, size_t bLength) {
    return ::CompareStringOrdinal(a, static_cast<int>(aLength), b, static_cast<int>(bLength), TRUE) == CSTR_EQUAL;
}

// The folder itself or anything under it, by text alone.
bool isWithin(const std::wstring& path, const std::wstring& folder) {
    if (folder.empty() || path.size() < folder.size()) return false;
    if (path.size() > folder.size() && path[folder.size()] != L'\\' && path[folder.size()] != L'/') return false;
    return sameText(path.c_str(), folder.size(), folder.c_str(), folder.size());
}

int64_t unixSeconds(uint64_t ticks) {
    return ticks < kUnixEpochInFileTime ? 0 : static_cast<int64_t>((ticks - kUnixEpochInFileTime) / 10000000ULL);
}

UniqueHandle refused() {
    ::SetLastError(ERROR_CANT_ACCESS_FILE);
    return UniqueHandle();
}

std::wstring finalPathOf(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return withoutTrailingSeparator(std::move(path));
        }
        path.resize(length);
    }
}

UniqueHandle openFolderItself(const std::wstring& folder) {
    return UniqueHandle(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Only for a folder the user cannot replace, such as the profile's root, which the token names:
// an administrator may have moved a profile and left a link in its place, and its final path
// is then where the profile really lies.
UniqueHandle openFolderFollowingLinks(const std::wstring& folder) {
    return UniqueHandle(::CreateFileW(folder.c_str(), FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Whether an open folder is a plain folder whose final path is its parent's followed by its
// own name; gives that path. Windows shows a link opened as itself as a reparse point; Wine
// follows it and shows what it names, which its final path gives away.
bool isPlainChildFolder(HANDLE folder, const std::wstring& parentFinal, const std::wstring& name, std::wstring& own) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(folder, &information) || isReparsePoint(information.dwFileAttributes) ||
        !isFolder(information.dwFileAttributes) || parentFinal.empty() || name.empty()) {
        return false;
    }
    own = finalPathOf(folder);
    const std::wstring expected = parentFinal + (parentFinal.back() == L'\\' ? L"" : L"\\") + name;
    return sameText(own.c_str(), own.size(), expected.c_str(), expected.size());
}

// The application-data folder's name comes from the token's profile, which the user cannot
// move, but the folders in the profile are the user's own: one of them replaced by a link
// would take the data folder along wherever that points. A data folder named under the
// application-data folder must therefore lie in the profile.
bool staysInProfile(const std::wstring& dataFolder, const std::wstring& finalPath) {
    const std::wstring appData = getAppDataDir();
    if (appData.empty() || !isWithin(dataFolder, appData)) return true;
    const UniqueHandle profile = openFolderFollowingLinks(getUserProfileDir());
    return profile && isWithin(finalPath, finalPathOf(profile.get()));
}

// The data folder's final path, or empty when it is missing, a link, or led out of the
// profile.
std::wstring takeFinalPathOf(const std::wstring& dataFolder) {
    if (isReparsePoint(::GetFileAttributesW(dataFolder.c_str()))) return std::wstring();
    const std::wstring parentPath = getParentDir(dataFolder);
    const UniqueHandle folder = openFolderItself(dataFolder);
    const UniqueHandle parent = openFolderItself(parentPath);
    std::wstring own;
    if (!folder || !parent ||
        !isPlainChildFolder(folder.get(), finalPathOf(parent.get()), dataFolder.substr(parentPath.size()), own)) {
        return std::wstring();
    }
    return staysInProfile(dataFolder, own) ? own : std::wstring();
}

std::wstring dataFolderPath() {
    return withoutTrailingSeparator(AppPaths::GetDataFilePath(std::wstring()));
}

// Taken once per data folder (tests point it elsewhere), so a link put in the data
// folder's place later cannot move what opened files are measured against. Lives
// forever: plain data behind its lock.
bool dataFolderFinalPath(const std::wstring& dataFolder, std::wstring& finalPath) {
    static std::mutex* const mutex = new std::mutex;
    static std::wstring* const takenFor = new std::wstring;
    static std::wstring* const taken = new std::wstring;
    std::lock_guard<std::mutex> lock(*mutex);
    if (taken->empty() || *takenFor != dataFolder) {
        *taken = takeFinalPathOf(dataFolder);
        *takenFor = taken->empty() ? std::wstring() : dataFolder;
    }
    finalPath = *taken;
    return !finalPath.empty();
}

// Whether what was opened may be used: no link, and under the data folder (when the path
// names a place there) no place outside it and no second name for bytes that are used.
bool passes(HANDLE file, const std::wstring& dataFinalPath, bool usesContent) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file, &information) || isReparsePoint(information.dwFileAttributes)) {
        return false;
    }
    if (dataFinalPath.empty()) return true;
    if (usesContent && !isFolder(information.dwFileAttributes) && information.nNumberOfLinks > 1) return false;
    return isWithin(finalPathOf(file), dataFinalPath);
}

DWORD dispositionToOpen(DWORD disposition) {
    if (disposition == CREATE_ALWAYS) return OPEN_ALWAYS;
    if (disposition == TRUNCATE_EXISTING) return OPEN_EXISTING;
    return disposition;
}

// CREATE_ALWAYS and TRUNCATE_EXISTING empty a file only once it has passed, and a file
// CREATE_NEW made in two steps is empty whatever took its place meanwhile.
bool emptied(HANDLE file) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size)) return false;
    if (size.QuadPart == 0) return true;
    FILE_END_OF_FILE_INFO end{};
    return ::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof(end)) != FALSE;
}

// Makes a missing file with no access to its bytes and judges it before anything is done
// with it, so that one a link led elsewhere is taken away again: the caller's own access
// may lack the right to delete it. An existing file is left to the caller's open.
bool makeChecked(const std::wstring& path, DWORD flags, const std::wstring& dataFinalPath, bool& made) {
    bool passed = false;
    {
        const UniqueHandle file(
            ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, CREATE_NEW, flags, nullptr));
        if (!file) return ::GetLastError() == ERROR_FILE_EXISTS;
        made = true;
        passed = passes(file.get(), dataFinalPath, false);
        if (!passed) disposeOnClose(file.get());
    }
    if (!passed) ::SetLastError(ERROR_CANT_ACCESS_FILE);
    return passed;
}

bool makeFolderByName(const std::wstring& folder) {
    const int result = ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS) return true;
    ::SetLastError(static_cast<DWORD>(result));
    return false;
}

// Names that Windows would read otherwise by path than by handle (a step up, or a trailing dot
// or blank that a path loses) are refused rather than made under another name.
bool isPlainName(const std::wstring& name) {
    return !name.empty() && name.size() <= kLongestName && name != L"." && name != L".." && name.back() != L'.' &&
           name.back() != L' ';
}

// Opens the folder of that name in the parent, making it when missing, as itself: a link
// there is opened, not followed. The native call, as it names the folder by its parent's
// handle.
UniqueHandle openOrMakeChildFolder(HANDLE parent, const std::wstring& name) {
    UNICODE_STRING text{};
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes{};
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, parent, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE folder = nullptr;
    const NTSTATUS result =
        ::NtCreateFile(&folder, FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &status, nullptr,
                       FILE_ATTRIBUTE_NORMAL, kShareAll, FILE_OPEN_IF,
                       FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (result >= 0) return UniqueHandle(folder);
    ::SetLastError(::RtlNtStatusToDosError(result));
    return UniqueHandle();
}

// Each folder after the start is opened, or made, through its parent's handle and judged
// before anything is named in it.
bool makeFolderStepByStep(const std::wstring& place, const std::wstring& start) {
    UniqueHandle parent = openFolderFollowingLinks(start);
    if (!parent) return false;
    std::wstring parentFinal = finalPathOf(parent.get());
    for (size_t begin = start.size(); begin < place.size();) {
        size_t end = place.find_first_of(L"\\/", begin);
        if (end == std::wstring::npos) end = place.size();
        const std::wstring name = place.substr(begin, end - begin);
        begin = end + 1;
        if (name.empty()) continue;
        if (!isPlainName(name)) {
            ::SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        UniqueHandle folder = openOrMakeChildFolder(parent.get(), name);
        if (!folder) return false;
        std::wstring own;
        if (!isPlainChildFolder(folder.get(), parentFinal, name, own)) {
            ::SetLastError(ERROR_CANT_ACCESS_FILE);
            return false;
        }
        parent = std::move(folder);
        parentFinal = std::move(own);
    }
    return true;
}

}  // namespace

UniqueHandle openWithoutLinks(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    const std::wstring place = withoutTrailingSeparator(path);
    const std::wstring dataFolder = dataFolderPath();
    std::wstring dataFinalPath;
    if (isWithin(place, dataFolder)) {
        if (!dataFolderFinalPath(dataFolder, dataFinalPath)) return refused();
    } else if (isReparsePoint(::GetFileAttributesW(place.c_str()))) {
        // Wine follows a link even when asked to open it as itself; its attributes by name
        // still show it.
        return refused();
    }
    if ((flags & FILE_FLAG_DELETE_ON_CLOSE) != 0) access |= DELETE;
    const DWORD openFlags = (flags & ~FILE_FLAG_DELETE_ON_CLOSE) | FILE_FLAG_OPEN_REPARSE_POINT;
    DWORD openDisposition = dispositionToOpen(disposition);
    bool created = false;
    if (!dataFinalPath.empty() && (openDisposition == CREATE_NEW || openDisposition == OPEN_ALWAYS) &&
        (access & DELETE) == 0) {
        if (!makeChecked(path, openFlags, dataFinalPath, created)) return UniqueHandle();
        if (openDisposition == CREATE_NEW && !created) {
            ::SetLastError(ERROR_FILE_EXISTS);
            return UniqueHandle();
        }
        openDisposition = OPEN_EXISTING;
    }
    UniqueHandle file(::CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr, openDisposition,
                                    openFlags, nullptr));
    if (!file) return file;
    created = created || openDisposition == CREATE_NEW ||
              (openDisposition == OPEN_ALWAYS && ::GetLastError() != ERROR_ALREADY_EXISTS);
    if (!passes(file.get(), dataFinalPath, (access & kContentAccess) != 0)) {
        // A file this call made where a link led is taken away again.
        if (created && (access & DELETE) != 0) disposeOnClose(file.get());
        return refused();
    }
    if (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS && !emptied(file.get())) return UniqueHandle();
    if ((flags & FILE_FLAG_DELETE_ON_CLOSE) != 0 && !disposeOnClose(file.get())) return UniqueHandle();
    return file;
}

bool liesUnderDataFolder(const std::wstring& fullPath) {
    return isWithin(withoutTrailingSeparator(fullPath), dataFolderPath());
}

UniqueHandle openFolderWithoutLinks(const std::wstring& folder) {
    UniqueHandle handle = openWithoutLinks(folder, FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE, kShareAll,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    BY_HANDLE_FILE_INFORMATION information{};
    if (handle &&
        (!::GetFileInformationByHandle(handle.get(), &information) || !isFolder(information.dwFileAttributes))) {
        ::SetLastError(ERROR_DIRECTORY);
        return UniqueHandle();
    }
    return handle;
}

bool listWithoutLinks(const std::wstring& folder, std::vector<FolderEntry>& entries) {
    entries.clear();
    const UniqueHandle handle = openFolderWithoutLinks(folder);
    if (!handle) {
        if (::GetLastError() == ERROR_CANT_ACCESS_FILE) {
            ULOG(L"Refusing to list %ls: it is or lies behind a link", folder.c_str());
        }
        return false;
    }
    // Aligned for the records the system writes into it.
    std::vector<LONGLONG> buffer(kListingBufferBytes / sizeof(LONGLONG));
    FILE_INFO_BY_HANDLE_CLASS batch = FileFullDirectoryRestartInfo;
    while (::GetFileInformationByHandleEx(handle.get(), batch, buffer.data(), kListingBufferBytes)) {
        batch = FileFullDirectoryInfo;
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
        for (size_t offset = 0;;) {
            const auto* found = reinterpret_cast<const FILE_FULL_DIR_INFO*>(bytes + offset);
            const std::wstring name(found->FileName, found->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L".." && !isReparsePoint(found->FileAttributes)) {
                FolderEntry entry;
                entry.name = name;
                entry.isFolder = isFolder(found->FileAttributes);
                entry.size = static_cast<uint64_t>(found->EndOfFile.QuadPart);
                entry.modified = unixSeconds(static_cast<uint64_t>(found->LastWriteTime.QuadPart));
                entries.push_back(std::move(entry));
            }
            if (found->NextEntryOffset == 0) break;
            offset += found->NextEntryOffset;
        }
    }
    // A folder without even its "." entry (a drive's root) answers "not found" at once.
    const DWORD ended = ::GetLastError();
    return ended == ERROR_NO_MORE_FILES || ended == ERROR_FILE_NOT_FOUND;
}

bool removeWithoutLinks(const std::wstring& path) {
    const UniqueHandle file = openWithoutLinks(path, DELETE, kShareAll, OPEN_EXISTING);
    if (!file) return false;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file.get(), &information)) return false;
    if (isFolder(information.dwFileAttributes)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return disposeOnClose(file.get());
}

bool renameWithoutLinks(HANDLE file, const std::wstring& to, bool replaceExisting) {
    const std::wstring folderPath = getParentDir(to);
    const std::wstring name = to.substr(folderPath.size());
    if (folderPath.empty() || name.empty()) {
        ::SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    const UniqueHandle folder = openFolderWithoutLinks(folderPath);
    if (!folder) return false;
    // The native call, as it takes the new name relative to a folder's handle; Wine's
    // SetFileInformationByHandle does not.
    std::vector<unsigned char> buffer(offsetof(FILE_RENAME_INFORMATION, FileName) + name.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    rename->ReplaceIfExists = replaceExisting ? TRUE : FALSE;
    rename->RootDirectory = folder.get();
    rename->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), rename->FileName);
    IO_STATUS_BLOCK status{};
    const NTSTATUS result = ::NtSetInformationFile(file, &status, rename, static_cast<ULONG>(buffer.size()),
                                                   static_cast<FILE_INFORMATION_CLASS>(FileRenameInformation));
    if (result >= 0) return true;
    ::SetLastError(::RtlNtStatusToDosError(result));
    return false;
}

bool makeFolderWithoutLinks(const std::wstring& folder) {
    const std::wstring place = withoutTrailingSeparator(folder);
    const std::wstring dataFolder = dataFolderPath();
    if (!isWithin(place, dataFolder)) return makeFolderByName(folder);
    // Every folder of the profile is the user's own: from its root on, which the token names.
    const std::wstring appData = getAppDataDir();
    if (!appData.empty() && isWithin(dataFolder, appData)) return makeFolderStepByStep(place, getUserProfileDir());
    // Elsewhere from the data folder's parent, which the guard trusts as well; above the data
    // folder folders are made by name.
    const std::wstring parent = withoutTrailingSeparator(getParentDir(dataFolder));
    return (isFolder(::GetFileAttributesW(parent.c_str())) || makeFolderByName(parent)) &&
           makeFolderStepByStep(place, parent);
}

bool disposeOnClose(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

}  // namespace utility::ufile
