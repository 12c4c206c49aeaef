#include "discovery/folder_walk.h"

#include <deque>
#include <utility>

#include "foundation/win/win_handle.h"

FolderWalkEnd WalkFolderTree(const std::wstring& root, const FolderWalkBounds& bounds, const FolderWalk& walk) {
    struct Folder {
        std::wstring relative;
        int depth;
    };
    std::deque<Folder> queue{{std::wstring(), 1}};
    size_t visited = 0;
    while (!queue.empty()) {
        const Folder folder = std::move(queue.front());
        queue.pop_front();
        const std::wstring absolute = folder.relative.empty() ? root : root + L"\\" + folder.relative;
        WIN32_FIND_DATAW data{};
        // No short names, which nothing here reads, and entries in large batches.
        utility::UniqueFindHandle find(::FindFirstFileExW((absolute + L"\\*").c_str(), FindExInfoBasic, &data,
                                                          FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
        if (!find) {
            if (walk.listFailed) walk.listFailed(absolute, ::GetLastError());
            continue;
        }
        if (walk.listing && !walk.listing(absolute)) continue;
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            if (visited == bounds.entries) return FolderWalkEnd::Bounded;
            ++visited;
            const std::wstring relative = folder.relative.empty() ? name : folder.relative + L"\\" + name;
            if (!walk.visit(relative, data)) return FolderWalkEnd::Stopped;
            const bool isDirectory =
                data.dwFileAttributes != INVALID_FILE_ATTRIBUTES && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
            if (isDirectory && folder.depth < bounds.depth && (!walk.descend || walk.descend(data)))
                queue.push_back({relative, folder.depth + 1});
        } while (::FindNextFileW(find.get(), &data));
    }
    return FolderWalkEnd::Complete;
}
