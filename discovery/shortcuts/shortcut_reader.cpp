#include "discovery/shortcuts/shortcut_reader.h"

#include <windows.h>

#include <shlobj.h>

#include <optional>
#include <set>
#include <utility>

#include "discovery/folder_walk.h"
#include "discovery/path_text.h"
#include "discovery/shortcuts/shell_link.h"
#include "foundation/log/log.h"
#include "foundation/win/win_handle.h"

namespace {

std::wstring shellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return path;
}

bool endsWithLnk(const std::wstring& name) {
    return name.size() >= 4 && _wcsicmp(name.c_str() + name.size() - 4, L".lnk") == 0;
}

// A folder as the file system knows it, whatever path led there.
std::optional<ShortcutReader::FolderIdentity> folderIdentity(const std::wstring& folder) {
    utility::UniqueHandle handle(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle || !::GetFileInformationByHandle(handle.get(), &info)) return std::nullopt;
    return ShortcutReader::FolderIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

void makeShortcutRecord(GameInfo& record, const std::wstring& linkPath, const std::wstring& linkName) {
    record.linkPath = linkPath;
    record.linkName = linkName;
    record.gameId = linkName;
    record.type = kLaunchShortcut;
}

}  // namespace

ShortcutReader::Folders ShortcutReader::DefaultFolders() {
    return {shellFolder(CSIDL_DESKTOPDIRECTORY), shellFolder(CSIDL_COMMON_DESKTOPDIRECTORY),
            shellFolder(CSIDL_STARTMENU), shellFolder(CSIDL_COMMON_STARTMENU)};
}

ShortcutReader::ShortcutReader() : ShortcutReader(DefaultFolders(), RealSleep()) {}

ShortcutReader::ShortcutReader(Folders folders, DiscoverySleep sleep)
    : folders_(std::move(folders)), sleep_(std::move(sleep)) {}

ShortcutReader::~ShortcutReader() {
    StopWatch();
}

std::map<std::wstring, GameInfo> ShortcutReader::ScanAll() {
    std::list<std::vector<SeenChange>>::iterator meanwhile;
    {
        std::lock_guard<std::mutex> lock(seenMutex_);
        meanwhile = changesDuringScans_.emplace(changesDuringScans_.end());
    }
    std::map<std::wstring, GameInfo> result;
    for (const std::wstring& folder : folders_)
        if (!folder.empty()) GetShortcutsFromFolder(folder, result);
    std::lock_guard<std::mutex> lock(seenMutex_);
    // The walk may have passed a shortcut before it was added or removed.
    seen_ = result;
    for (const SeenChange& change : *meanwhile)
        ApplyToSeen(change);
    changesDuringScans_.erase(meanwhile);
    return result;
}

std::map<std::wstring, GameInfo> ShortcutReader::Seen() const {
    std::lock_guard<std::mutex> lock(seenMutex_);
    return seen_;
}

void ShortcutReader::NoteChange(SeenChange change) {
    std::lock_guard<std::mutex> lock(seenMutex_);
    ApplyToSeen(change);
    for (std::vector<SeenChange>& changes : changesDuringScans_)
        changes.push_back(change);
}

void ShortcutReader::ApplyToSeen(const SeenChange& change) {
    const auto held = seen_.find(change.fileName);
    if (!change.record) {
        // A namesake in another folder that the scan passed over stays unseen until the next scan.
        if (held != seen_.end() && _wcsicmp(held->second.linkPath.c_str(), change.linkPath.c_str()) == 0)
            seen_.erase(held);
        return;
    }
    // As in a scan, a later folder wins.
    if (held == seen_.end() || FolderRank(change.linkPath) >= FolderRank(held->second.linkPath))
        seen_[change.fileName] = *change.record;
}

size_t ShortcutReader::FolderRank(const std::wstring& path) const {
    for (size_t i = folders_.size(); i-- > 0;) {
        const std::wstring& folder = folders_[i];
        if (!folder.empty() && path.size() > folder.size() && path[folder.size()] == L'\\' &&
            _wcsnicmp(path.c_str(), folder.c_str(), folder.size()) == 0)
            return i;
    }
    return folders_.size();
}

void ShortcutReader::GetShortcutsFromFolder(const std::wstring& folder,
                                            std::map<std::wstring, GameInfo>& result) const {
    // Junctions and linked folders are entered, and one may lead back up the tree: a
    // folder already walked, under whatever path, is not walked again. One that cannot
    // be told apart from the others is not walked at all, as it could be a loop.
    std::set<FolderIdentity> visited;
    FolderWalk walk;
    walk.listing = [&](const std::wstring& listed) {
        const std::optional<FolderIdentity> identity = folderIdentity(listed);
        if (!identity) {
            ULOG(L"ShortcutReader: cannot identify the folder %s err=%u", listed.c_str(), ::GetLastError());
            return false;
        }
        return visited.insert(*identity).second;
    };
    walk.visit = [&](const std::wstring& relative, const WIN32_FIND_DATAW& entry) {
        const std::wstring name = entry.cFileName;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !endsWithLnk(name)) return true;
        const std::wstring full = folder + L"\\" + relative;
        GameInfo record;
        if (ParseLinkFile(full, record)) {
            makeShortcutRecord(record, full, name.substr(0, name.size() - 4));
            result[name] = std::move(record);
        } else {
            ULOG(L"ShortcutReader: failed to parse .lnk file %s", full.c_str());
        }
        return true;
    };
    walk.listFailed = [](const std::wstring& listed, DWORD error) {
        ULOG(L"ShortcutReader::GetShortcutsFromFolder FindFirstFileW failed for %s err=%u", listed.c_str(), error);
    };
    WalkFolderTree(folder, walk);
}

bool ShortcutReader::ResolveShortcut(const std::wstring& linkPath, GameInfo& out) {
    GameInfo record;
    if (!ParseLinkFile(linkPath, record)) {
        ULOG(L"ShortcutReader::ResolveShortcut ParseLinkFile failed for %s", linkPath.c_str());
        return false;
    }
    std::wstring linkName = record.linkName;
    if (linkName.empty()) {
        linkName = FileNameOf(linkPath);
        // A bare ".lnk" keeps its name.
        if (linkName.size() >= 5 && endsWithLnk(linkName)) linkName.resize(linkName.size() - 4);
    }
    makeShortcutRecord(record, record.linkPath.empty() ? linkPath : record.linkPath, linkName);
    out = std::move(record);
    return true;
}

void ShortcutReader::StartWatch() {
    StopWatch();
    gate_.Reopen();
    for (size_t i = 0; i < folders_.size(); ++i) {
        if (folders_[i].empty()) continue;
        watchIds_[i] = monitor_.AddMonitor(folders_[i], [this, gate = CallbackLifetimeGate(gate_)](
                                                            const std::wstring& fullPath, DirectoryMonitor::EntryKind,
                                                            DirectoryMonitor::ChangeAction action) {
            if (auto entered = gate.TryEnter()) OnChanged(fullPath, action);
        });
        if (watchIds_[i] == 0) ULOG(L"ShortcutReader: AddMonitor failed for %s", folders_[i].c_str());
    }
}

void ShortcutReader::StopWatch() {
    gate_.Close();
    for (uint64_t& id : watchIds_) {
        if (id != 0) monitor_.Cancel(id);
        id = 0;
    }
}

void ShortcutReader::OnChanged(const std::wstring& fullPath, DirectoryMonitor::ChangeAction action) {
    const std::wstring fileName = FileNameOf(fullPath);
    if (!endsWithLnk(fileName)) return;
    const std::wstring linkName = fileName.substr(0, fileName.size() - 4);
    if (action == DirectoryMonitor::ChangeAction::Removed) {
        NoteChange({fileName, fullPath, std::nullopt});
        if (onShortcutRemoved) onShortcutRemoved(linkName, fullPath);
        return;
    }
    GameInfo record;
    if (!RetryAddedFile(sleep_, [&] { return ResolveShortcut(fullPath, record); })) return;
    NoteChange({fileName, fullPath, record});
    if (onShortcutAdded) onShortcutAdded(record);
}
