#include "toolkit/core/archive/archive_extract.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/files/app_paths.h"
#include "foundation/files/ufile.h"
#include "tests/support/programs/unix_shell.h"
#include "tests/support/temp_folder.h"
#include "tests/toolkit/core/fixture_paths.h"

namespace {

using toolkit_test::FixturePath;
using utility::ufile::exists;

struct Entry {
    std::wstring path;
    std::string bytes;
    bool hasData;
};

struct Extraction {
    int result;
    std::vector<Entry> entries;
};

Weft::ArchiveEntryCallback Collect(std::vector<Entry>& entries) {
    return [&entries](const std::wstring& path, const unsigned char* data, size_t size) {
        entries.push_back({path, std::string(reinterpret_cast<const char*>(data), size), data != nullptr});
    };
}

Extraction FromMemory(const std::wstring& fixture) {
    const std::string bytes = tarnvex::test::ReadFileBytes(FixturePath(fixture));
    Extraction out;
    out.result = Weft::ExtractArchiveFromMemory(bytes.data(), bytes.size(), Collect(out.entries));
    return out;
}

Extraction FromFile(const std::wstring& fixture) {
    Extraction out;
    out.result = Weft::ExtractArchiveFromFile(FixturePath(fixture).c_str(), Collect(out.entries));
    return out;
}

std::vector<std::wstring> Paths(const Extraction& extraction) {
    std::vector<std::wstring> paths;
    for (const Entry& entry : extraction.entries)
        paths.push_back(entry.path);
    return paths;
}

const std::wstring kLongPath =
    std::wstring(100, L'a') + L"/" + std::wstring(100, L'b') + L"/" + std::wstring(60, L'c') + L"/deep.txt";

void ExpectSolidArchiveEntries(const Extraction& extraction) {
    ASSERT_EQ(extraction.result, Weft::kArchiveOk);
    // Database order; no callback for the folders "img", "img/unused", "splash" and the long chain.
    const std::vector<std::wstring> expected = {L"empty.txt", kLongPath, L"img/back_normal.svg", L"splash/logo.png",
                                                L"style.xml"};
    std::vector<std::wstring> paths = Paths(extraction);
    std::vector<std::wstring> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::wstring> expectedSorted = expected;
    std::sort(expectedSorted.begin(), expectedSorted.end());
    EXPECT_EQ(sorted, expectedSorted);
    std::map<std::wstring, std::string> bytes;
    for (const Entry& entry : extraction.entries) {
        EXPECT_TRUE(entry.hasData) << "a pointer even for an empty entry";
        bytes[entry.path] = entry.bytes;
    }
    EXPECT_EQ(bytes[L"empty.txt"], "");
    EXPECT_EQ(bytes[L"style.xml"], "<Styles/>");
    EXPECT_EQ(bytes[L"splash/logo.png"].size(), 10240u);
    EXPECT_EQ(bytes[L"img/back_normal.svg"].size(), 5011u);
    EXPECT_EQ(bytes[kLongPath], "deep");
}

TEST(ArchiveExtract, SolidLzma2FromMemoryGivesEveryFileOnce) {
    ExpectSolidArchiveEntries(FromMemory(L"solid.7z"));
}

TEST(ArchiveExtract, SolidLzma2FromFileMatchesMemory) {
    const Extraction file = FromFile(L"solid.7z");
    ExpectSolidArchiveEntries(file);
    EXPECT_EQ(Paths(file), Paths(FromMemory(L"solid.7z")));
}

TEST(ArchiveExtract, PathsLongerThan259CharactersArriveWhole) {
    const std::vector<std::wstring> paths = Paths(FromMemory(L"solid.7z"));
    EXPECT_GT(kLongPath.size(), 259u);
    EXPECT_NE(std::find(paths.begin(), paths.end(), kLongPath), paths.end());
}

TEST(ArchiveExtract, OneEntryArrivesWithTheResult) {
    struct Case {
        const wchar_t* fixture;
        int result;
        const wchar_t* path;
        const char* bytes;
    } cases[] = {
        // The walk stops before the damaged second entry.
        {L"badcrc.7z", Weft::kArchiveCrcMismatch, L"a_first.txt", "FIRST-ENTRY-PAYLOAD"},
        // An archive whose entries carry no name at all.
        {L"noname.7z", Weft::kArchiveOk, L"", "hello"},
    };
    for (const Case& c : cases) {
        for (const Extraction& extraction : {FromMemory(c.fixture), FromFile(c.fixture)}) {
            EXPECT_EQ(extraction.result, c.result) << c.fixture;
            ASSERT_EQ(extraction.entries.size(), 1u) << c.fixture;
            EXPECT_EQ(extraction.entries[0].path, c.path) << c.fixture;
            EXPECT_EQ(extraction.entries[0].bytes, c.bytes) << c.fixture;
        }
    }
}

TEST(ArchiveExtract, DamagedInputsGiveCodesAndNoEntries) {
    struct Case {
        const wchar_t* fixture;
        int expected;  // 0: any failure
    } cases[] = {{L"not7z.bin", Weft::kArchiveNotAnArchive}, {L"truncated.7z", 0}};
    for (const Case& c : cases) {
        for (const Extraction& extraction : {FromMemory(c.fixture), FromFile(c.fixture)}) {
            if (c.expected != 0) {
                EXPECT_EQ(extraction.result, c.expected) << c.fixture;
            } else {
                EXPECT_NE(extraction.result, Weft::kArchiveOk) << c.fixture;
            }
            EXPECT_TRUE(extraction.entries.empty()) << c.fixture;
        }
    }
}

TEST(ArchiveExtract, EmptyBlockAndMissingFileFail) {
    std::vector<Entry> entries;
    EXPECT_NE(Weft::ExtractArchiveFromMemory(nullptr, 0, Collect(entries)), Weft::kArchiveOk);
    EXPECT_NE(Weft::ExtractArchiveFromFile(FixturePath(L"missing.7z").c_str(), Collect(entries)), Weft::kArchiveOk);
    EXPECT_TRUE(entries.empty());
}

TEST(ArchiveExtract, DecoderResultsMapToCodes) {
    const int expected[][2] = {{0, 0},     {1, 1001},  {2, 1002},  {3, 1005},  {4, 1003},  {5, 1004},
                               {6, 1006},  {7, 1007},  {8, 1008},  {9, 1009},  {10, 1010}, {11, 1011},
                               {12, 1012}, {16, 1013}, {17, 1014}, {13, 1000}, {-1, 1000}, {99, 1000}};
    for (const auto& pair : expected)
        EXPECT_EQ(Weft::MapArchiveResult(pair[0]), pair[1]) << pair[0];
}

struct Report {
    std::wstring path;
    uint64_t index;
    uint64_t count;
    uint64_t done;
    uint64_t total;
};

struct RecordingProgress : Weft::IArchiveProgress {
    int continueAnswers = 1 << 30;  // how many queries answer true
    int queries = 0;
    std::vector<Report> reports;

    bool ShouldContinue() override { return queries++ < continueAnswers; }
    void OnProgress(const wchar_t* path, uint64_t index, uint64_t count, uint64_t done, uint64_t total) override {
        reports.push_back({path, index, count, done, total});
    }
};

class ArchiveToFolder : public ::testing::Test {
protected:
    std::wstring Destination() const { return folder.file(L"out"); }
    int Extract(const wchar_t* fixture, Weft::IArchiveProgress* progress = nullptr) {
        return Weft::ExtractArchiveFileToFolder(FixturePath(fixture).c_str(), Destination().c_str(), progress);
    }

    tarnvex::test::TempFolder folder;
};

TEST_F(ArchiveToFolder, WritesFilesAndFoldersWithProgress) {
    RecordingProgress progress;
    ASSERT_EQ(Extract(L"folders.7z", &progress), Weft::kArchiveOk);
    const std::wstring out = Destination() + L"\\";
    EXPECT_EQ(tarnvex::test::ReadFileBytes(out + L"style.xml"), "<Styles/>");
    EXPECT_EQ(tarnvex::test::ReadFileBytes(out + L"splash\\logo.png").size(), 10240u);
    EXPECT_TRUE(exists(out + L"empty.txt"));
    EXPECT_TRUE(exists(out + L"img\\unused"));
    ASSERT_FALSE(progress.reports.empty());
    const Report& last = progress.reports.back();
    EXPECT_EQ(last.total, 5011u + 10240u + 9u);
    EXPECT_EQ(last.done, last.total);
    for (const Report& report : progress.reports)
        EXPECT_EQ(report.count, 7u);
    const bool emptyReported = std::any_of(progress.reports.begin(), progress.reports.end(),
                                           [](const Report& r) { return r.path == L"empty.txt"; });
    EXPECT_TRUE(emptyReported) << "an empty entry reports once";
}

TEST_F(ArchiveToFolder, SinkCancels) {
    RecordingProgress progress;
    progress.continueAnswers = 0;
    EXPECT_EQ(Extract(L"folders.7z", &progress), Weft::kArchiveCancelled);
    EXPECT_TRUE(progress.reports.empty());
    EXPECT_FALSE(exists(Destination() + L"\\style.xml"));
}

TEST_F(ArchiveToFolder, EntryNamesThatLeaveTheFolderAreRefused) {
    // An entry without a name would have to become the destination itself.
    for (const wchar_t* fixture : {L"parent.7z", L"parent_dir.7z", L"drive.7z", L"absolute.7z", L"noname.7z"}) {
        EXPECT_EQ(Extract(fixture), Weft::kArchiveUnsafeEntryPath) << fixture;
    }
    EXPECT_FALSE(exists(folder.file(L"evil.txt")));
    EXPECT_FALSE(exists(folder.file(L"evil_dir")));
    EXPECT_FALSE(exists(Destination() + L"\\C"));
    EXPECT_FALSE(exists(Destination() + L"\\good.txt")) << "the walk stops at the refused entry";
}

// A folder of the destination replaced by a link: under the data folder nothing is
// written where it leads.
TEST_F(ArchiveToFolder, NothingIsWrittenThroughALinkUnderTheDataFolder) {
    tarnvex::test::TempFolder elsewhere;
    const AppPaths::ScopedOverride data(folder.path());
    ASSERT_TRUE(utility::ufile::makeDir(Destination()));
    const tarnvex::test::UnixFolderLink link(Destination() + L"\\splash", elsewhere.path());
    ASSERT_TRUE(link.made());
    EXPECT_EQ(Extract(L"folders.7z"), Weft::kArchiveCannotCreateFile);
    EXPECT_FALSE(exists(elsewhere.file(L"logo.png")));
}

TEST_F(ArchiveToFolder, NeedsADestination) {
    EXPECT_EQ(Weft::ExtractArchiveFileToFolder(FixturePath(L"folders.7z").c_str(), L"", nullptr),
              Weft::kArchiveBadParameter);
}

}  // namespace
