/*
 * Tests WalkFolderTree on a tree built in a temporary folder. The visit hook receives each entry's
 * path relative to the root, and returning false stops the walk. descend decides whether a folder
 * is entered, and listing is asked about each folder reached and can leave its contents unlisted.
 * listFailed hears of folders that could not be listed. The checks cover depth-first order, no cap
 * on the number of entries, early stopping and a missing root.
 */
#include "discovery/folder_walk.h"

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/files/ufile.h"
#include "tests/support/temp_folder.h"

namespace {

using tarnvex::test::TempFolder;
using tarnvex::test::WriteFileBytes;

// a.lnk, z.txt, deep\b.lnk, deep\deeper\c.lnk, and a tree of nine levels beside them.
class FolderWalkTest : public ::testing::Test {
protected:
    // far_ ends up with far, far\in and so on, eight folders in all, plus the shortcut at the
    // bottom: nine entries.
    FolderWalkTest() {
        ::CreateDirectoryW(tree_.file(L"deep").c_str(), nullptr);
        ::CreateDirectoryW(tree_.file(L"deep\\deeper").c_str(), nullptr);
        for (const wchar_t* file : {L"a.lnk", L"z.txt", L"deep\\b.lnk", L"deep\\deeper\\c.lnk"})
            WriteFileBytes(tree_.file(file), "x");
        std::wstring level = L"far";
        for (int i = 0; i < 8; ++i, level += L"\\in") {
            ::CreateDirectoryW(tree_.file(level).c_str(), nullptr);
            far_.push_back(level);
        }
        far_.push_back(far_.back() + L"\\game.lnk");
        WriteFileBytes(tree_.file(far_.back()), "x");
    }
    // The entries visited, in order.
    std::vector<std::wstring> Walk(FolderWalk walk = {}) {
        std::vector<std::wstring> visited;
        walk.visit = [&](const std::wstring& relative, const WIN32_FIND_DATAW&) {
            visited.push_back(relative);
            return true;
        };
        WalkFolderTree(tree_.path(), walk);
        return visited;
    }

    TempFolder tree_;
    // The nine levels' entries, the shortcut at the bottom last.
    std::vector<std::wstring> far_;
};

TEST_F(FolderWalkTest, GoesDepthFirstThroughTheWholeTree) {
    const std::vector<std::wstring> visited = Walk();
    // Six entries outside far plus the nine under it make fifteen.
    std::set<std::wstring> expected{L"a.lnk",       L"z.txt",        L"deep",
                                    L"deep\\b.lnk", L"deep\\deeper", L"deep\\deeper\\c.lnk"};
    expected.insert(far_.begin(), far_.end());
    EXPECT_EQ(std::set<std::wstring>(visited.begin(), visited.end()), expected);
    // Matching the set's size means no entry was visited twice.
    EXPECT_EQ(visited.size(), expected.size());
    // Each folder's entries follow it at once, before anything that is not inside it.
    for (size_t i = 0; i < visited.size(); ++i) {
        const std::wstring inside = visited[i] + L"\\";
        size_t end = i + 1;
        while (end < visited.size() && visited[end].compare(0, inside.size(), inside) == 0)
            ++end;
        for (size_t j = end; j < visited.size(); ++j)
            EXPECT_NE(visited[j].compare(0, inside.size(), inside), 0)
                << visited[j] << " comes apart from " << visited[i];
    }
}

// No bound on the number of entries either: a desktop may hold thousands of files.
TEST(FolderWalk, ListsEveryEntryOfALargeFolder) {
    // The fixture folder sits next to the test executable and is expected to hold 5100 entries.
    const std::wstring many = utility::ufile::getExeDir() + L"fixtures\\many_entries";
    size_t visited = 0;
    FolderWalk walk;
    // Always returns true, so the walk never stops early.
    walk.visit = [&](const std::wstring&, const WIN32_FIND_DATAW&) { return ++visited > 0; };
    WalkFolderTree(many, walk);
    EXPECT_EQ(visited, 5100u);
}

TEST_F(FolderWalkTest, TheWalkerDecidesWhichFoldersAreEnteredAndListedAndWhenToStop) {
    FolderWalk none;
    none.descend = [](const WIN32_FIND_DATAW&) { return false; };
    // Without descending, only the root's four entries are visited: a.lnk, z.txt, deep and far.
    EXPECT_EQ(Walk(none).size(), 4u);

    FolderWalk onlyTheRoot;
    std::vector<std::wstring> listed;
    onlyTheRoot.listing = [&](const std::wstring& folder) {
        listed.push_back(folder);
        // Only the root is listed; deep and far are still asked, then left unlisted.
        return folder == tree_.path();
    };
    EXPECT_EQ(Walk(onlyTheRoot).size(), 4u);
    // Sorted because the order of deep and far is not what is being checked.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::wstring>{tree_.path(), tree_.file(L"deep"), tree_.file(L"far")}));

    FolderWalk stopAtOnce;
    int visits = 0;
    // Returns false on the first call, so the walk ends after one entry.
    stopAtOnce.visit = [&](const std::wstring&, const WIN32_FIND_DATAW&) { return ++visits < 0; };
    WalkFolderTree(tree_.path(), stopAtOnce);
    EXPECT_EQ(visits, 1);

    FolderWalk missing;
    std::vector<std::wstring> failed;
    missing.visit = [](const std::wstring&, const WIN32_FIND_DATAW&) { return true; };
    missing.listFailed = [&](const std::wstring& folder, DWORD) { failed.push_back(folder); };
    // A missing root leads to exactly one listing failure, reported with the root's path.
    WalkFolderTree(tree_.file(L"gone"), missing);
    EXPECT_EQ(failed, std::vector<std::wstring>{tree_.file(L"gone")});
}

}  // namespace
