#include <windows.h>

#include <functional>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/files/app_paths.h"
#include "foundation/files/link_guard.h"
#include "foundation/files/mapped_file.h"
#include "foundation/files/open_to_read.h"
#include "foundation/files/program_file.h"
#include "foundation/files/ufile.h"
#include "foundation/files/whole_file.h"
#include "foundation/strings/strings.h"
#include "foundation/win/win_handle.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/programs/unix_shell.h"
#include "tests/support/temp_folder.h"

namespace utility {
namespace {

using tarnvex::test::LogCapture;
using tarnvex::test::ReadFileBytes;
using tarnvex::test::TempFolder;
using tarnvex::test::WriteFileBytes;

TEST(ParentDirTest, KeepsTheTrailingSeparator) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"C:\\a\\b\\", L"C:\\a\\"},
        {L"C:\\a\\b\\file.log", L"C:\\a\\b\\"},
        {L"C:/a/b/", L"C:/a/"},
        {L"file.log", L""},
        {L"\\", L""},
        {L"", L""},
    };
    for (const auto& [path, parent] : cases)
        EXPECT_EQ(ufile::getParentDir(path), parent);
}

TEST(FileHelpersTest, ExeDirEndsWithSeparatorAndHoldsTheProgram) {
    const std::wstring dir = ufile::getExeDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), L'\\');
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    EXPECT_EQ(std::wstring(path).rfind(dir, 0), 0u);
}

TEST(FileHelpersTest, MakeDirCreatesParentsAndAcceptsExisting) {
    TempFolder folder;
    LogCapture log;
    const std::wstring deep = folder.file(L"a\\b\\c");
    EXPECT_TRUE(ufile::makeDir(deep));
    EXPECT_TRUE(ufile::exists(deep));
    EXPECT_TRUE(ufile::makeDir(deep));
    EXPECT_TRUE(log.messages().empty());
}

TEST(FileHelpersTest, MoveRemoveAndSize) {
    TempFolder folder;
    WriteFileBytes(folder.file(L"a.txt"), "12345");
    uint64_t size = 0;
    ASSERT_TRUE(ufile::getFileSize(folder.file(L"a.txt"), size));
    EXPECT_EQ(size, 5u);
    EXPECT_TRUE(ufile::moveFile(folder.file(L"a.txt"), folder.file(L"b.txt"), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(ufile::exists(folder.file(L"a.txt")));
    EXPECT_GT(ufile::fileModTime(folder.file(L"b.txt")), 1600000000);
    EXPECT_TRUE(ufile::removeFile(folder.file(L"b.txt")));

    LogCapture log;
    EXPECT_FALSE(ufile::removeFile(folder.file(L"b.txt")));
    EXPECT_FALSE(ufile::moveFile(folder.file(L"b.txt"), folder.file(L"c.txt"), 0));
    EXPECT_FALSE(ufile::getFileSize(folder.file(L"b.txt"), size));
    EXPECT_EQ(ufile::fileModTime(folder.file(L"b.txt")), 0);
    EXPECT_EQ(log.messages().size(), 2u);
    EXPECT_TRUE(log.contains(L"removeFile file from [ " + folder.file(L"b.txt") + L" ] error = 2."));
}

TEST(FileHelpersTest, ReadAllAndWriteAll) {
    TempFolder folder;
    const std::string bytes("bin\0ary\xFF", 8);
    ASSERT_TRUE(ufile::writeAll(folder.file(L"f"), bytes));
    std::string read = "stale";
    ASSERT_TRUE(ufile::readAll(folder.file(L"f"), read));
    EXPECT_EQ(read, bytes);
    ASSERT_TRUE(ufile::writeAll(folder.file(L"f"), ""));
    ASSERT_TRUE(ufile::readAll(folder.file(L"f"), read));
    EXPECT_TRUE(read.empty());
    EXPECT_FALSE(ufile::readAll(folder.file(L"missing"), read));
    EXPECT_FALSE(ufile::writeAll(folder.file(L"no\\such\\folder\\f"), bytes));
}

// The program's own files are read whole up to a bound, through links as any program reads,
// even where the data folder's link guard would refuse them.
TEST(ProgramFileTest, ReadWholeUpToTheBoundAndThroughLinks) {
    TempFolder folder;
    TempFolder elsewhere;
    const AppPaths::ScopedOverride data(folder.path());
    WriteFileBytes(folder.file(L"five"), "12345");
    WriteFileBytes(folder.file(L"empty"), "");
    WriteFileBytes(elsewhere.file(L"linked"), "12345");
    const tarnvex::test::UnixFolderLink link(folder.file(L"link"), elsewhere.path());
    ASSERT_TRUE(link.made());
    ASSERT_TRUE(::CreateHardLinkW(folder.file(L"second_name").c_str(), elsewhere.file(L"linked").c_str(), nullptr));
    const struct {
        const wchar_t* name;
        uint64_t maxBytes;
        ufile::WholeFileRead result;
        const char* bytes;
    } cases[] = {
        {L"five", 5, ufile::WholeFileRead::Read, "12345"},
        {L"five", 4, ufile::WholeFileRead::NotRead, ""},
        {L"empty", 5, ufile::WholeFileRead::Read, ""},
        {L"link\\linked", 5, ufile::WholeFileRead::Read, "12345"},
        {L"second_name", 5, ufile::WholeFileRead::Read, "12345"},
        {L"missing", 5, ufile::WholeFileRead::NotOpened, ""},
    };
    for (const auto& c : cases) {
        std::string bytes;
        EXPECT_EQ(ufile::readProgramFile(folder.file(c.name), c.maxBytes, bytes), c.result)
            << utility::wideToUtf8(c.name) << " " << c.maxBytes;
        EXPECT_EQ(bytes, c.bytes) << utility::wideToUtf8(c.name);
    }
}

// Another process's handle on a file, with the access and sharing it chose.
UniqueHandle holdOpen(const std::wstring& path, DWORD access, DWORD share) {
    return UniqueHandle(
        ::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Outside the data folder a file is read as any program reads it, through a link on the way
// and under a second name; under it the link guard refuses both, however the path is
// written. Wine shows a link to a file as the file itself, so the links here are folders'.
TEST(WholeFileTest, LinksAreFollowedOnlyOutsideTheDataFolder) {
    TempFolder data;
    TempFolder outside;
    TempFolder elsewhere;
    const AppPaths::ScopedOverride dataFolder(data.path());
    WriteFileBytes(elsewhere.file(L"linked"), "12345");
    WriteFileBytes(outside.file(L"six"), "123456");
    WriteFileBytes(data.file(L"plain"), "12345");
    const tarnvex::test::UnixFolderLink outsideLink(outside.file(L"link"), elsewhere.path());
    const tarnvex::test::UnixFolderLink dataLink(data.file(L"link"), elsewhere.path());
    ASSERT_TRUE(outsideLink.made() && dataLink.made());
    for (const TempFolder* folder : {&outside, &data}) {
        ASSERT_TRUE(
            ::CreateHardLinkW(folder->file(L"second_name").c_str(), elsewhere.file(L"linked").c_str(), nullptr));
    }
    // Both lie in the same temporary folder: a step up from one names the other.
    const std::wstring dataByStepUp =
        outside.file(L"..\\" + data.path().substr(ufile::getParentDir(data.path()).size()) + L"\\link\\linked");
    const auto guarded = ufile::LinkRule::GuardedInDataFolder;
    const struct {
        const char* name;
        std::wstring path;
        ufile::LinkRule links;
        uint64_t maxBytes;
        ufile::WholeFileRead result;
        const char* bytes;
    } cases[] = {
        {"outside, a folder link on the way", outside.file(L"link\\linked"), guarded, 5, ufile::WholeFileRead::Read,
         "12345"},
        {"outside, a second name", outside.file(L"second_name"), guarded, 5, ufile::WholeFileRead::Read, "12345"},
        {"outside, over the bound", outside.file(L"six"), guarded, 5, ufile::WholeFileRead::NotRead, ""},
        {"outside, missing", outside.file(L"missing"), guarded, 5, ufile::WholeFileRead::NotOpened, ""},
        {"in the data folder", data.file(L"plain"), guarded, 5, ufile::WholeFileRead::Read, "12345"},
        {"in the data folder, a folder link on the way", data.file(L"link\\linked"), guarded, 5,
         ufile::WholeFileRead::NotOpened, ""},
        {"in the data folder, a second name", data.file(L"second_name"), guarded, 5, ufile::WholeFileRead::NotOpened,
         ""},
        {"in the data folder, named by a step up from outside", dataByStepUp, guarded, 5,
         ufile::WholeFileRead::NotOpened, ""},
        {"in the data folder, links followed everywhere", data.file(L"link\\linked"),
         ufile::LinkRule::FollowedEverywhere, 5, ufile::WholeFileRead::Read, "12345"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = "stale";
        EXPECT_EQ(ufile::readWholeFile(c.path, c.links, FILE_SHARE_READ, c.maxBytes, bytes), c.result);
        EXPECT_EQ(bytes, c.bytes);
    }
}

// A file that its writer holds open and shares with other writers (a launcher's manifest) is
// read by a reader that shares writing too, and refused to one that does not.
TEST(WholeFileTest, AFileHeldForWritingIsReadWhenTheReaderSharesWriting) {
    TempFolder data;
    TempFolder outside;
    const AppPaths::ScopedOverride dataFolder(data.path());
    const struct {
        const char* name;
        std::wstring path;
        ufile::LinkRule links;
        DWORD share;
        ufile::WholeFileRead result;
    } cases[] = {
        {"outside, sharing writing", outside.file(L"held"), ufile::LinkRule::FollowedEverywhere,
         FILE_SHARE_READ | FILE_SHARE_WRITE, ufile::WholeFileRead::Read},
        {"outside, reading only", outside.file(L"held"), ufile::LinkRule::FollowedEverywhere, FILE_SHARE_READ,
         ufile::WholeFileRead::NotOpened},
        {"in the data folder, sharing writing", data.file(L"held"), ufile::LinkRule::GuardedInDataFolder,
         FILE_SHARE_READ | FILE_SHARE_WRITE, ufile::WholeFileRead::Read},
        {"in the data folder, reading only", data.file(L"held"), ufile::LinkRule::GuardedInDataFolder, FILE_SHARE_READ,
         ufile::WholeFileRead::NotOpened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(c.path, "written");
        const UniqueHandle writer = holdOpen(c.path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(writer);
        std::string bytes;
        EXPECT_EQ(ufile::readWholeFile(c.path, c.links, c.share, 64, bytes), c.result);
        EXPECT_EQ(bytes, c.result == ufile::WholeFileRead::Read ? "written" : "");
    }
}

// A file refused for sharing is tried again, a pause longer each time, until its holder
// lets go or the tries run out; any other failure stands at once.
TEST(OpenToReadTest, WaitsBrieflyForAFileItsWriterStillHolds) {
    TempFolder folder;
    const AppPaths::ScopedOverride data(folder.path());
    const std::wstring path = folder.file(L"state.data");
    ASSERT_EQ(ufile::writeAllAtomically(path, "whole"), ufile::AtomicWrite::Replaced);
    // As writeAllAtomically holds the file it has just moved into place, until it closes it.
    const auto holdAsTheWriter = [&] { return holdOpen(path, GENERIC_WRITE | DELETE, 0); };
    const struct {
        const char* name;
        int releasedAtPause;  // 0: never
        bool opened;
        std::vector<uint32_t> pauses;
    } cases[] = {
        {"released at the first pause", 1, true, {8}},
        {"released at the last pause", 5, true, {8, 16, 32, 64, 128}},
        {"held throughout", 0, false, {8, 16, 32, 64, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UniqueHandle writer = holdAsTheWriter();
        ASSERT_TRUE(writer);
        std::vector<uint32_t> pauses;
        const UniqueHandle file = ufile::openToRead(path, FILE_SHARE_READ, [&](uint32_t milliseconds) {
            pauses.push_back(milliseconds);
            if (static_cast<int>(pauses.size()) == c.releasedAtPause) writer.reset();
        });
        EXPECT_EQ(static_cast<bool>(file), c.opened);
        if (!c.opened) {
            EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        }
        EXPECT_EQ(pauses, c.pauses);
    }
    std::string bytes;
    EXPECT_TRUE(ufile::readAll(path, bytes));
    EXPECT_EQ(bytes, "whole");

    TempFolder elsewhere;
    WriteFileBytes(elsewhere.file(L"state.data"), "theirs");
    const tarnvex::test::UnixFolderLink link(folder.file(L"linked"), elsewhere.path());
    ASSERT_TRUE(link.made());
    for (const std::wstring& refused : {folder.file(L"missing.data"), folder.file(L"linked\\state.data")}) {
        int paused = 0;
        EXPECT_FALSE(ufile::openToRead(refused, FILE_SHARE_READ, [&](uint32_t) { ++paused; }));
        EXPECT_EQ(paused, 0);
    }
}

TEST(WriteAllAtomicallyTest, ReplacesOrKeepsTheOldBytes) {
    TempFolder folder;
    const std::wstring path = folder.file(L"state.data");
    EXPECT_EQ(ufile::writeAllAtomically(path, "first"), ufile::AtomicWrite::Replaced);
    EXPECT_EQ(ufile::writeAllAtomically(path, "second"), ufile::AtomicWrite::Replaced);
    EXPECT_EQ(ReadFileBytes(path), "second");
    EXPECT_FALSE(ufile::exists(path + L".tmp"));

    {
        // A reader that does not share deletion keeps the file in its place.
        const UniqueHandle reader = holdOpen(path, GENERIC_READ, FILE_SHARE_READ);
        ASSERT_TRUE(reader);
        EXPECT_EQ(ufile::writeAllAtomically(path, "third", L".part"), ufile::AtomicWrite::ReplaceFailed);
        EXPECT_NE(::GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    }
    EXPECT_EQ(ReadFileBytes(path), "second");
    EXPECT_FALSE(ufile::exists(path + L".part"));

    EXPECT_EQ(ufile::writeAllAtomically(folder.file(L"no\\such\\folder\\f"), "x"), ufile::AtomicWrite::WriteFailed);
}

// A folder of the data folder, or the data folder itself, replaced by a link: nothing is
// read, written, moved or deleted where the link points.
TEST(LinkGuardTest, NothingIsReadWrittenOrDeletedThroughALinkInTheDataFolder) {
    TempFolder home;
    TempFolder elsewhere;
    WriteFileBytes(elsewhere.file(L"victim.txt"), "somebody else's");
    ASSERT_TRUE(ufile::makeDir(home.file(L"real_data")));
    WriteFileBytes(home.file(L"real_data\\own.txt"), "ours");
    const tarnvex::test::UnixFolderLink logLink(home.file(L"real_data\\log"), elsewhere.path());
    const tarnvex::test::UnixFolderLink dataLink(home.file(L"linked_data"), elsewhere.path());
    ASSERT_TRUE(logLink.made() && dataLink.made());
    const struct {
        const wchar_t* dataFolder;
        const wchar_t* file;
    } cases[] = {
        {L"real_data", L"real_data\\log\\victim.txt"},
        {L"linked_data", L"linked_data\\victim.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utility::wideToUtf8(c.file));
        const AppPaths::ScopedOverride data(home.file(c.dataFolder));
        const std::wstring path = home.file(c.file);
        EXPECT_FALSE(ufile::openWithoutLinks(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_CANT_ACCESS_FILE));
        std::string bytes;
        EXPECT_FALSE(ufile::readAll(path, bytes));
        ufile::MappedFile mapped;
        EXPECT_FALSE(mapped.open(path));
        EXPECT_FALSE(ufile::writeAll(path, "overwritten"));
        EXPECT_NE(ufile::writeAllAtomically(path, "overwritten"), ufile::AtomicWrite::Replaced);
        EXPECT_FALSE(ufile::removeFile(path));
        EXPECT_FALSE(ufile::moveFile(path, home.file(L"taken.txt"), 0));
        EXPECT_FALSE(ufile::openWithoutLinks(path, GENERIC_WRITE, 0, OPEN_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE));
        // Made where the link leads, found out, and taken away again.
        EXPECT_FALSE(
            ufile::openWithoutLinks(ufile::getParentDir(path) + L"made.txt", FILE_APPEND_DATA, 0, OPEN_ALWAYS));
        EXPECT_FALSE(ufile::exists(elsewhere.file(L"made.txt")));
        // Nor is a folder made there.
        EXPECT_FALSE(ufile::makeDir(ufile::getParentDir(path) + L"made\\inner"));
        EXPECT_FALSE(ufile::exists(elsewhere.file(L"made")));
        std::vector<ufile::FolderEntry> entries;
        EXPECT_FALSE(ufile::listWithoutLinks(ufile::getParentDir(path), entries));
        EXPECT_EQ(ReadFileBytes(elsewhere.file(L"victim.txt")), "somebody else's");
    }
    // What lies in the data folder itself is used as before.
    const AppPaths::ScopedOverride data(home.file(L"real_data"));
    std::string own;
    EXPECT_TRUE(ufile::readAll(home.file(L"real_data\\own.txt"), own));
    EXPECT_EQ(own, "ours");
    std::vector<ufile::FolderEntry> entries;
    ASSERT_TRUE(ufile::listWithoutLinks(home.file(L"real_data"), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, L"own.txt");
    EXPECT_EQ(entries[0].size, 4u);
    EXPECT_FALSE(entries[0].isFolder);
    // A file is moved into a folder of the data folder, never into one a link names.
    EXPECT_FALSE(ufile::moveFile(home.file(L"real_data\\own.txt"), home.file(L"real_data\\log\\own.txt"), 0));
    EXPECT_TRUE(ufile::exists(home.file(L"real_data\\own.txt")));
    EXPECT_FALSE(ufile::exists(elsewhere.file(L"own.txt")));
}

// A file of the data folder that is a second name of another file: its bytes are neither
// read nor written through it, and a save never writes through an old temporary.
TEST(LinkGuardTest, AHardLinkInTheDataFolderLeadsNoWriteToItsOtherFile) {
    TempFolder data;
    TempFolder elsewhere;
    const AppPaths::ScopedOverride override(data.path());
    const std::wstring victim = elsewhere.file(L"victim.txt");
    WriteFileBytes(victim, "somebody else's");
    for (const wchar_t* name : {L"state.data.tmp", L"linked.txt", L"log.txt"})
        ASSERT_TRUE(::CreateHardLinkW(data.file(name).c_str(), victim.c_str(), nullptr)) << ::GetLastError();

    EXPECT_EQ(ufile::writeAllAtomically(data.file(L"state.data"), "ours"), ufile::AtomicWrite::Replaced);
    EXPECT_EQ(ReadFileBytes(data.file(L"state.data")), "ours");
    EXPECT_FALSE(ufile::exists(data.file(L"state.data.tmp")));
    std::string bytes;
    EXPECT_FALSE(ufile::readAll(data.file(L"linked.txt"), bytes));
    EXPECT_FALSE(ufile::writeAll(data.file(L"linked.txt"), "overwritten"));
    std::error_code error;
    EXPECT_FALSE(ufile::truncateKeepTail(data.file(L"log.txt"), 1, 2, error));
    EXPECT_EQ(ReadFileBytes(victim), "somebody else's");
    // Taking one name away leaves the other file as it is; so does moving it.
    EXPECT_TRUE(ufile::moveFile(data.file(L"log.txt"), data.file(L"moved.txt"), 0));
    EXPECT_TRUE(ufile::removeFile(data.file(L"linked.txt")));
    EXPECT_EQ(ReadFileBytes(victim), "somebody else's");
}

std::wstring numbered(int number) {
    return L"file" + std::to_wstring(number) + L".txt";
}

// A process of the user's swaps a folder of the data folder for a link to another folder
// and back, again and again, while the program writes, appends to, makes and reads files
// in it: no file outside is changed, written or read. Wine itself deletes and renames a
// file by its path when asked to through the file's handle, so a swap just before that
// moves or deletes a file outside whatever the program checked: deletions and renames
// cannot be replayed here (the folder-link test above covers their checks).
TEST(LinkGuardTest, AFolderSwappedForALinkMeanwhileLeadsNothingOutside) {
    TempFolder home;
    TempFolder elsewhere;
    const std::wstring updates = home.file(L"data\\updates");
    ASSERT_TRUE(ufile::makeDir(updates));
    const AppPaths::ScopedOverride data(home.file(L"data"));
    constexpr int kFiles = 800;
    for (int i = 0; i < kFiles; ++i) {
        WriteFileBytes(updates + L"\\" + numbered(i), "ours");
        WriteFileBytes(elsewhere.file(numbered(i)), "theirs");
    }
    WriteFileBytes(elsewhere.file(L"only_elsewhere.txt"), "theirs");
    const auto append = [](const std::wstring& path) {
        // As the logs are written: made when missing, appended to.
        const UniqueHandle file =
            ufile::openWithoutLinks(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
        DWORD written = 0;
        if (file) ::WriteFile(file.get(), "appended", 8, &written, nullptr);
    };
    int outsideSeen = 0;
    const std::function<void(const std::wstring&)> operations[] = {
        [](const std::wstring& path) { ufile::writeAll(path, "written"); },
        append,
        [&](const std::wstring& path) { append(path + L".new"); },
        [&](const std::wstring& path) {
            std::string bytes;
            if (ufile::readAll(path, bytes) && bytes == "theirs") ++outsideSeen;
            std::vector<ufile::FolderEntry> entries;
            ufile::listWithoutLinks(ufile::getParentDir(path), entries);
            for (const auto& entry : entries)
                outsideSeen += entry.name == L"only_elsewhere.txt" ? 1 : 0;
        },
    };
    {
        tarnvex::test::UnixFolderSwapper swapper(updates, elsewhere.path());
        ASSERT_TRUE(swapper.started());
        for (int i = 0; i < kFiles; ++i) {
            operations[i % std::size(operations)](updates + L"\\" + numbered(i));
            swapper.OperationEnded();
        }
        EXPECT_GT(swapper.Stop(), 0);
    }
    int changedOutside = 0;
    for (int i = 0; i < kFiles; ++i)
        changedOutside += ReadFileBytes(elsewhere.file(numbered(i))) == "theirs" ? 0 : 1;
    EXPECT_EQ(changedOutside, 0);
    EXPECT_EQ(outsideSeen, 0);
    // A file made outside is taken away again through its handle, which Wine does by its
    // path (see above): here it may stay, but empty.
    std::vector<ufile::FolderEntry> outside;
    const AppPaths::ScopedOverride elsewhereIsData(elsewhere.path());
    ASSERT_TRUE(ufile::listWithoutLinks(elsewhere.path(), outside));
    for (const auto& entry : outside) {
        if (entry.name.ends_with(L".new")) {
            EXPECT_EQ(entry.size, 0u) << utility::wideToUtf8(entry.name);
        }
    }
}

TEST(MappedFileTest, MapsWholeFilesAndEmptyOnes) {
    TempFolder folder;
    WriteFileBytes(folder.file(L"f"), "mapped");
    ufile::MappedFile file;
    ASSERT_TRUE(file.open(folder.file(L"f")));
    ASSERT_EQ(file.size(), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()), "mapped");
    WriteFileBytes(folder.file(L"empty"), "");
    ASSERT_TRUE(file.open(folder.file(L"empty")));
    EXPECT_EQ(file.size(), 0u);
    EXPECT_EQ(file.data(), nullptr);
    EXPECT_FALSE(file.open(folder.file(L"missing")));
    EXPECT_EQ(file.size(), 0u);
}

TEST(TruncateKeepTailTest, KeepsTheLastPartFromALineBoundary) {
    TempFolder folder;
    const std::wstring path = folder.file(L"std_output.log");
    constexpr uint64_t kMiB = 1024 * 1024;
    // 25 MiB of 100-byte lines.
    std::string line(99, 'x');
    line += '\n';
    std::string content;
    content.reserve(25 * kMiB);
    for (int i = 0; content.size() < 25 * kMiB; ++i) {
        std::string numbered = std::to_string(i);
        content += numbered + line.substr(numbered.size());
    }
    content.resize(25 * kMiB);
    WriteFileBytes(path, content);

    std::error_code error = std::make_error_code(std::errc::io_error);
    ASSERT_TRUE(ufile::truncateKeepTail(path, 20 * kMiB, 10 * kMiB, error));
    EXPECT_FALSE(error);
    const std::string kept = ReadFileBytes(path);
    const size_t cut = content.size() - 10 * kMiB;
    const size_t boundary = content.find('\n', cut) + 1;
    EXPECT_EQ(kept.size(), content.size() - boundary);
    EXPECT_EQ(kept, content.substr(boundary));
    EXPECT_FALSE(ufile::exists(path + L".trunc.tmp"));
}

TEST(TruncateKeepTailTest, LeavesSmallFilesAlone) {
    TempFolder folder;
    const std::wstring path = folder.file(L"err_output.log");
    WriteFileBytes(path, "a\nb\nc\n");
    std::error_code error;
    EXPECT_TRUE(ufile::truncateKeepTail(path, 6, 2, error));
    EXPECT_TRUE(ufile::truncateKeepTail(path, 2, 6, error));
    EXPECT_EQ(ReadFileBytes(path), "a\nb\nc\n");
}

TEST(TruncateKeepTailTest, OverwritesAFileItsWriterHoldsOpen) {
    TempFolder folder;
    const std::wstring path = folder.file(L"std_output.log");
    WriteFileBytes(path, "first line\nsecond line\nthird\n");
    std::error_code error;
    {
        // As the engine host holds its redirected output: writing, sharing reading and writing.
        const UniqueHandle writer = holdOpen(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(writer);
        EXPECT_TRUE(ufile::truncateKeepTail(path, 10, 16, error)) << error.message();
        EXPECT_FALSE(error);
    }
    EXPECT_EQ(ReadFileBytes(path), "third\n");
    EXPECT_FALSE(ufile::exists(path + L".trunc.tmp"));

    // A reader that shares neither deletion nor writing keeps the file as it is.
    const UniqueHandle reader = holdOpen(path, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(ufile::truncateKeepTail(path, 1, 2, error));
    EXPECT_TRUE(error);
    EXPECT_EQ(ReadFileBytes(path), "third\n");
}

TEST(TruncateKeepTailTest, ReportsErrors) {
    TempFolder folder;
    std::error_code error;
    EXPECT_FALSE(ufile::truncateKeepTail(folder.file(L"f"), 1, 0, error));
    EXPECT_EQ(error, std::errc::invalid_argument);
    EXPECT_FALSE(ufile::truncateKeepTail(folder.file(L"missing"), 1, 1, error));
    EXPECT_TRUE(error);
}

}  // namespace
}  // namespace utility
