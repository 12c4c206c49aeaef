#include "foundation/crypto/zip_writer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "foundation/files/app_paths.h"
#include "foundation/files/ufile.h"
#include "foundation/win/win_handle.h"
#include "tests/support/programs/unix_shell.h"
#include "tests/support/temp_folder.h"

namespace utility {
namespace {

using tarnvex::test::ReadFileBytes;
using tarnvex::test::RunUnixScript;
using tarnvex::test::TempFolder;
using tarnvex::test::UnixPath;
using tarnvex::test::WriteFileBytes;
using Code = ZipWriter::ErrorCode;

TEST(ZipWriterTest, FinalizeWithoutEntriesFails) {
    ZipWriter writer(6);
    Code error = Code::Ok;
    EXPECT_TRUE(writer.finalize(&error).empty());
    EXPECT_EQ(error, Code::NotStarted);
}

TEST(ZipWriterTest, ArchivePassesUnzipTest) {
    if (UnixPath(L"C:\\").empty()) GTEST_SKIP() << "needs Wine to reach unzip";
    TempFolder folder;
    ASSERT_TRUE(ufile::makeDir(folder.file(L"logs\\SDK")));
    ASSERT_TRUE(ufile::makeDir(folder.file(L"logs\\empty")));
    WriteFileBytes(folder.file(L"logs\\tarnvex.log"), std::string(100000, 'L'));
    WriteFileBytes(folder.file(L"logs\\SDK\\std_output.log"), "engine output\n");

    ZipWriter writer(6);
    const std::string text = "hello zip";
    EXPECT_EQ(writer.addMemory("notes\\hello.txt", text.data(), text.size(), ZipWriter::EntryInfo{1700000000, "c"}),
              Code::Ok);
    EXPECT_EQ(writer.addMemory("empty.txt", nullptr, 0), Code::Ok);
    EXPECT_EQ(writer.addDirectory(folder.file(L"logs"), "feedback", true), Code::Ok);
    Code error = Code::ArchiveFailed;
    const std::vector<unsigned char> archive = writer.finalize(&error);
    ASSERT_EQ(error, Code::Ok);
    ASSERT_FALSE(archive.empty());
    WriteFileBytes(folder.file(L"out.zip"), std::string(archive.begin(), archive.end()));

    const std::string zip = "'" + UnixPath(folder.file(L"out.zip")) + "'";
    const std::string names = "'" + UnixPath(folder.file(L"names.txt")) + "'";
    const std::string hello = "'" + UnixPath(folder.file(L"hello.out")) + "'";
    ASSERT_EQ(RunUnixScript(folder, "unzip -Z1 " + zip + " > " + names + " && unzip -p " + zip + " notes/hello.txt > " +
                                        hello + " && unzip -tq " + zip + " > /dev/null"),
              "0");
    EXPECT_EQ(ReadFileBytes(folder.file(L"hello.out")), text);
    const std::string listed = ReadFileBytes(folder.file(L"names.txt"));
    for (const char* name : {"notes/hello.txt\n", "empty.txt\n", "feedback/tarnvex.log\n", "feedback/SDK/\n",
                             "feedback/SDK/std_output.log\n", "feedback/empty/\n"}) {
        EXPECT_NE(listed.find(name), std::string::npos) << name;
    }
}

TEST(ZipWriterTest, RefusesDuplicateNamesAfterNormalising) {
    TempFolder folder;
    WriteFileBytes(folder.file(L"a.log"), "a");
    ZipWriter writer(6);
    EXPECT_EQ(writer.addFile("logs\\a.log", folder.file(L"a.log"), true), Code::Ok);
    EXPECT_EQ(writer.addFile("/logs/a.log", folder.file(L"a.log"), false), Code::DuplicateName);
    EXPECT_EQ(writer.addDirectoryEntry("logs"), Code::Ok);
    EXPECT_EQ(writer.addDirectoryEntry("logs/"), Code::DuplicateName);
}

TEST(ZipWriterTest, ReportsBadInputs) {
    TempFolder folder;
    ZipWriter writer(6);
    EXPECT_EQ(writer.addMemory("", "x", 1), Code::BadArgument);
    EXPECT_EQ(writer.addMemory("x", nullptr, 1), Code::BadArgument);
    EXPECT_EQ(writer.addFile("x", folder.file(L"missing"), true), Code::SourceUnavailable);
    EXPECT_EQ(writer.addDirectory(folder.file(L"missing"), "", true), Code::SourceUnavailable);
    WriteFileBytes(folder.file(L"file"), "x");
    EXPECT_EQ(writer.addDirectory(folder.file(L"file"), "", true), Code::SourceUnavailable);
}

TEST(ZipWriterTest, WriterIsReusableAfterFinalize) {
    ZipWriter writer(6);
    ASSERT_EQ(writer.addMemory("a.txt", "a", 1), Code::Ok);
    const auto first = writer.finalize();
    ASSERT_FALSE(first.empty());
    // Names are forgotten with the finished archive.
    ASSERT_EQ(writer.addMemory("a.txt", "a", 1), Code::Ok);
    EXPECT_FALSE(writer.finalize().empty());
    Code error = Code::Ok;
    EXPECT_TRUE(writer.finalize(&error).empty());
    EXPECT_EQ(error, Code::NotStarted);
}

TEST(ZipWriterTest, TheWalkNeverFollowsALink) {
    TempFolder folder;
    TempFolder elsewhere;
    WriteFileBytes(elsewhere.file(L"secret.txt"), "not ours to upload");
    ASSERT_TRUE(ufile::makeDir(folder.file(L"log")));
    WriteFileBytes(folder.file(L"log\\tarnvex.log"), "ours");
    const tarnvex::test::UnixFolderLink inside(folder.file(L"log\\SDK"), elsewhere.path());
    const tarnvex::test::UnixFolderLink instead(folder.file(L"linked_log"), elsewhere.path());
    ASSERT_TRUE(inside.made() && instead.made());

    ZipWriter writer(6);
    EXPECT_EQ(writer.addDirectory(folder.file(L"log"), "log", true), Code::Ok);
    EXPECT_EQ(writer.addDirectory(folder.file(L"linked_log"), "linked", true), Code::SourceUnavailable);
    // What the walk added is taken; what a link names was never added.
    EXPECT_EQ(writer.addMemory("log/tarnvex.log", "x", 1), Code::DuplicateName);
    EXPECT_EQ(writer.addDirectoryEntry("log/SDK"), Code::Ok);
    EXPECT_EQ(writer.addMemory("log/SDK/secret.txt", "x", 1), Code::Ok);
    EXPECT_EQ(writer.addMemory("linked/secret.txt", "x", 1), Code::Ok);
}

// The logs packed for feedback lie in the user's data folder: a file there that is a
// second name of another file (a hard link) is not read into the archive.
TEST(ZipWriterTest, AHardLinkInTheDataFolderIsNotPacked) {
    TempFolder data;
    TempFolder elsewhere;
    const AppPaths::ScopedOverride override(data.path());
    WriteFileBytes(elsewhere.file(L"secret.txt"), "not ours to upload");
    ASSERT_TRUE(ufile::makeDir(data.file(L"log")));
    ASSERT_TRUE(
        ::CreateHardLinkW(data.file(L"log\\tarnvex.log").c_str(), elsewhere.file(L"secret.txt").c_str(), nullptr));

    ZipWriter writer(6);
    EXPECT_EQ(writer.addFile("tarnvex.log", data.file(L"log\\tarnvex.log"), true), Code::SourceUnavailable);
    EXPECT_EQ(writer.addDirectory(data.file(L"log"), "log", true), Code::SourceUnavailable);
    EXPECT_EQ(writer.addMemory("tarnvex.log", "x", 1), Code::Ok);
}

// A file that is there but cannot be opened, and a folder there that cannot be listed, at the
// top of the walk or below it, each say which they are.
TEST(ZipWriterTest, ASourceThatCannotBeOpenedOrListedSaysWhich) {
    TempFolder folder;
    ASSERT_TRUE(ufile::makeDir(folder.file(L"logs\\held")));
    WriteFileBytes(folder.file(L"logs\\held\\a.log"), "a");
    WriteFileBytes(folder.file(L"logs\\b.log"), "b");
    WriteFileBytes(folder.file(L"shut.log"), "shut");
    // Held without sharing, as a program that keeps others out holds them.
    const UniqueHandle shut(::CreateFileW(folder.file(L"shut.log").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    const UniqueHandle held(::CreateFileW(folder.file(L"logs\\held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(shut && held);

    ZipWriter writer(6);
    EXPECT_EQ(writer.addFile("shut.log", folder.file(L"shut.log"), true), Code::SourceUnavailable);
    EXPECT_EQ(writer.addDirectory(folder.file(L"logs\\held"), "held", true), Code::FileSystemError);
    EXPECT_EQ(writer.addDirectory(folder.file(L"logs"), "logs", true), Code::FileSystemError);
    // The walk stopped at the folder it could not list: what came before it was added.
    EXPECT_EQ(writer.addMemory("logs/b.log", "b", 1), Code::DuplicateName);
    EXPECT_EQ(writer.addDirectoryEntry("logs/held"), Code::DuplicateName);
    EXPECT_EQ(writer.addMemory("logs/held/a.log", "a", 1), Code::Ok);
}

TEST(ZipWriterTest, OneLevelWalkSkipsSubfolderContents) {
    TempFolder folder;
    ASSERT_TRUE(ufile::makeDir(folder.file(L"sub")));
    WriteFileBytes(folder.file(L"top.log"), "t");
    WriteFileBytes(folder.file(L"sub\\deep.log"), "d");
    ZipWriter writer(6);
    EXPECT_EQ(writer.addDirectory(folder.path(), "", false), Code::Ok);
    // The walk added "sub/" but not its file, so adding the file now succeeds.
    EXPECT_EQ(writer.addDirectoryEntry("sub"), Code::DuplicateName);
    EXPECT_EQ(writer.addMemory("sub/deep.log", "d", 1), Code::Ok);
    EXPECT_EQ(writer.addMemory("top.log", "t", 1), Code::DuplicateName);
}

}  // namespace
}  // namespace utility
