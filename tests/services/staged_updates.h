#pragma once

// The folders in which the process-wide update manager starts installers (under
// %ProgramData%, see services/update_staging.h): those made while an object of this class
// lives, their stand-in installer's report, and their removal once it has ended.

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "services/update_staging.h"
#include "tests/support/temp_folder.h"

namespace tarnvex::test {

// The names matching a FindFirstFileW pattern, without "." and "..".
inline std::vector<std::wstring> FolderEntries(const std::wstring& pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

// The staging folders under a root, as full paths.
inline std::vector<std::wstring> StagingFolders(const std::wstring& root) {
    std::vector<std::wstring> folders;
    for (const std::wstring& name : FolderEntries(root + L"\\TarnvexUpdate-*"))
        folders.push_back(root + L"\\" + name);
    return folders;
}

// The report the stand-in installer writes in its folder, once it can be read whole; empty
// before. The installer moves it into place whole, but through a handle that it closes a
// moment later, and until then the file is there but refuses its readers.
inline std::string InstallerReport(const std::wstring& folder) {
    return ReadFileBytes(folder + L"\\installer_run.txt");
}

class StagedUpdates {
public:
    StagedUpdates() : before_(StagingFolders(DefaultStagingRoot())) {}
    ~StagedUpdates() {
        for (const std::wstring& folder : MadeSince()) {
            for (const std::wstring& file : FolderEntries(folder + L"\\*"))
                ::DeleteFileW((folder + L"\\" + file).c_str());
            ::RemoveDirectoryW(folder.c_str());
        }
    }
    StagedUpdates(const StagedUpdates&) = delete;
    StagedUpdates& operator=(const StagedUpdates&) = delete;

    // The whole report of the stand-in installer started from a folder made since; empty
    // while there is none.
    std::string Report() const {
        for (const std::wstring& folder : MadeSince()) {
            std::string report = InstallerReport(folder);
            if (!report.empty()) return report;
        }
        return std::string();
    }

private:
    std::vector<std::wstring> MadeSince() const {
        std::vector<std::wstring> made = StagingFolders(DefaultStagingRoot());
        std::erase_if(made, [&](const std::wstring& folder) {
            return std::find(before_.begin(), before_.end(), folder) != before_.end();
        });
        return made;
    }

    const std::vector<std::wstring> before_;
};

}  // namespace tarnvex::test
