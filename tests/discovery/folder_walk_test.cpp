#include "discovery/folder_walk.h"

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace {

using tarnvex::test::TempFolder;
using tarnvex::test::WriteFileBytes;

size_t depthOf(const std::wstring& relative) {
    return std::count(relative.begin(), relative.end(), L'\\') + 1;
}

// a.lnk, z.txt, deep\b.lnk, deep\deeper\c.lnk: three levels.
class FolderWalkTest : public ::testing::Test {
protected:
    FolderWalkTest() {
        ::CreateDirectoryW(tree_.file(L"deep").c_str(), nullptr);
        ::CreateDirectoryW(tree_.file(L"deep\\deeper").c_str(), nullptr);
        for (const wchar_t* file : {L"a.lnk", L"z.txt", L"deep\\b.lnk", L"deep\\deeper\\c.lnk"})
            WriteFileBytes(tree_.file(file), "x");
    }
    // The entries visited, in order.
    std::vector<std::wstring> Walk(FolderWalkBounds bounds, FolderWalkEnd* end = nullptr, FolderWalk walk = {}) {
        std::vector<std::wstring> visited;
        walk.visit = [&](const std::wstring& relative, const WIN32_FIND_DATAW&) {
            visited.push_back(relative);
            return true;
        };
        const FolderWalkEnd result = WalkFolderTree(tree_.path(), bounds, walk);
        if (end != nullptr) *end = result;
        return visited;
    }

    TempFolder tree_;
};

TEST_F(FolderWalkTest, GoesBreadthFirstWithinTheDepthAndEntryBounds) {
    const std::set<std::wstring> top{L"a.lnk", L"deep", L"z.txt"};
    const std::set<std::wstring> second{L"deep\\b.lnk", L"deep\\deeper"};
    const std::set<std::wstring> third{L"deep\\deeper\\c.lnk"};
    struct Case {
        FolderWalkBounds bounds;
        size_t count;
        FolderWalkEnd end;
    } cases[] = {
        {{6, 100}, 6, FolderWalkEnd::Complete}, {{6, 6}, 6, FolderWalkEnd::Complete},
        {{2, 100}, 5, FolderWalkEnd::Complete}, {{1, 100}, 3, FolderWalkEnd::Complete},
        {{6, 5}, 5, FolderWalkEnd::Bounded},    {{6, 4}, 4, FolderWalkEnd::Bounded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.bounds.depth << ", entries " << c.bounds.entries);
        FolderWalkEnd end{};
        const std::vector<std::wstring> visited = Walk(c.bounds, &end);
        EXPECT_EQ(end, c.end);
        ASSERT_EQ(visited.size(), c.count);
        EXPECT_TRUE(std::is_sorted(visited.begin(), visited.end(), [](const auto& a, const auto& b) {
            return depthOf(a) < depthOf(b);
        })) << "the levels nearest the root come first";
        for (const std::wstring& relative : visited)
            EXPECT_TRUE(top.count(relative) + second.count(relative) + third.count(relative) == 1) << relative;
    }
}

TEST_F(FolderWalkTest, TheWalkerDecidesWhichFoldersAreEnteredAndListedAndWhenToStop) {
    FolderWalk notDeep;
    notDeep.descend = [](const WIN32_FIND_DATAW& entry) { return std::wstring(entry.cFileName) != L"deep"; };
    EXPECT_EQ(Walk({6, 100}, nullptr, notDeep).size(), 3u);

    FolderWalk onlyTheRoot;
    std::vector<std::wstring> listed;
    onlyTheRoot.listing = [&](const std::wstring& folder) {
        listed.push_back(folder);
        return folder == tree_.path();
    };
    EXPECT_EQ(Walk({6, 100}, nullptr, onlyTheRoot).size(), 3u);
    EXPECT_EQ(listed, (std::vector<std::wstring>{tree_.path(), tree_.file(L"deep")}));

    FolderWalk stopAtOnce;
    stopAtOnce.visit = [](const std::wstring&, const WIN32_FIND_DATAW&) { return false; };
    EXPECT_EQ(WalkFolderTree(tree_.path(), {6, 100}, stopAtOnce), FolderWalkEnd::Stopped);

    FolderWalk missing;
    std::vector<std::wstring> failed;
    missing.visit = [](const std::wstring&, const WIN32_FIND_DATAW&) { return true; };
    missing.listFailed = [&](const std::wstring& folder, DWORD) { failed.push_back(folder); };
    EXPECT_EQ(WalkFolderTree(tree_.file(L"gone"), {6, 100}, missing), FolderWalkEnd::Complete);
    EXPECT_EQ(failed, std::vector<std::wstring>{tree_.file(L"gone")});
}

}  // namespace
