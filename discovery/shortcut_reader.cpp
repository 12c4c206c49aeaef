#include "discovery/shortcut_reader.h"

#include <windows.h>

#include <shlobj.h>

#include <utility>

#include "discovery/path_text.h"
#include "discovery/shell_link.h"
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

std::map<std::wstring, GameInfo> ShortcutReader::ScanAll() const {
    std::map<std::wstring, GameInfo> result;
    for (const std::wstring& folder : folders_)
        if (!folder.empty()) GetShortcutsFromFolder(folder, result);
    return result;
}

void ShortcutReader::GetShortcutsFromFolder(const std::wstring& folder,
                                            std::map<std::wstring, GameInfo>& result) const {
    WIN32_FIND_DATAW data{};
    utility::UniqueFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find) {
        ULOG(L"ShortcutReader::GetShortcutsFromFolder FindFirstFileW failed for %s err=%u", folder.c_str(),
             ::GetLastError());
        return;
    }
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring full = folder + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A junction or linked folder may lead back up the tree (Wine links the desktop
            // to the home folder, whose drive links reach the root): it is not entered, as
            // the folder watch does not enter it either.
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) GetShortcutsFromFolder(full, result);
        } else if (endsWithLnk(name)) {
            GameInfo record;
            if (ParseLinkFile(full, record)) {
                makeShortcutRecord(record, full, name.substr(0, name.size() - 4));
                result[name] = std::move(record);
            } else {
                ULOG(L"ShortcutReader: failed to parse .lnk file %s", full.c_str());
            }
        }
    } while (::FindNextFileW(find.get(), &data));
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
        if (onShortcutRemoved) onShortcutRemoved(linkName, fullPath);
        return;
    }
    GameInfo record;
    if (RetryAddedFile(sleep_, [&] { return ResolveShortcut(fullPath, record); }) && onShortcutAdded)
        onShortcutAdded(record);
}
