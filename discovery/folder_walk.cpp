#include "discovery/folder_walk.h"

#include <utility>
#include <vector>

#include "foundation/win/win_handle.h"

void WalkFolderTree(const std::wstring& root, const FolderWalk& walk) {
    // The folders being listed, the innermost last: a loop rather than a recursion, so that
    // the depth of a tree never reaches this thread's stack.
    struct Listing {
        std::wstring relative;
        utility::UniqueFindHandle find;
        WIN32_FIND_DATAW data{};
        bool started = false;
    };
    std::vector<Listing> open;
    auto enter = [&](std::wstring relative) {
        const std::wstring absolute = relative.empty() ? root : root + L"\\" + relative;
        Listing listing{std::move(relative), {}, {}, false};
        // No short names, which nothing here reads, and entries in large batches.
        listing.find.reset(::FindFirstFileExW((absolute + L"\\*").c_str(), FindExInfoBasic, &listing.data,
                                              FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
        if (!listing.find) {
            if (walk.listFailed) walk.listFailed(absolute, ::GetLastError());
            return;
        }
        if (walk.listing && !walk.listing(absolute)) return;
        open.push_back(std::move(listing));
    };
    enter(std::wstring());
    while (!open.empty()) {
        Listing& current = open.back();
        if (current.started && !::FindNextFileW(current.find.get(), &current.data)) {
            open.pop_back();
            continue;
        }
        current.started = true;
        const WIN32_FIND_DATAW& entry = current.data;
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring relative = current.relative.empty() ? name : current.relative + L"\\" + name;
        if (!walk.visit(relative, entry)) return;
        const bool isDirectory =
            entry.dwFileAttributes != INVALID_FILE_ATTRIBUTES && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        // May move the listings: nothing of `current` is read after it.
        if (isDirectory && (!walk.descend || walk.descend(entry))) enter(relative);
    }
}
