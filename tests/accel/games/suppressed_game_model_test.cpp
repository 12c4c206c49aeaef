/*
 * Tests SuppressedGameModel, which keeps a set of game IDs in suppressed.data as a JSON object
 * with one ascending "suppressedGameIds" array. The fixture points AppPaths at a fresh temp folder
 * for each test, so every test starts without a file and reads back exactly what the model wrote.
 * Add, Remove and IsSuppressed work on the set in memory, while Load and Save move it to and from
 * the file. The destructor writes a change back, but an instance that never loaded or failed to
 * load leaves the file as it was.
 */
#include "accel/games/suppressed_game_model.h"

#include <string>

#include <gtest/gtest.h>

#include "foundation/files/app_paths.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/temp_folder.h"

namespace tarnvex {
namespace {

using tarnvex::test::ReadFileBytes;
using tarnvex::test::WriteFileBytes;

class SuppressedGameModelTest : public testing::Test {
protected:
    // Reads raw bytes, so the exact layout, indentation and newlines included, is compared.
    std::string FileText() const { return ReadFileBytes(folder_.file(L"suppressed.data")); }

    tarnvex::test::TempFolder folder_;
    // Declared after folder_, so the override points at a folder that already exists and is undone
    // before that folder is removed.
    AppPaths::ScopedOverride dataFolder_{folder_.path()};
};

TEST_F(SuppressedGameModelTest, IdsAreWrittenAscendingOnePerLine) {
    test::LogCapture log;
    {
        SuppressedGameModel model;
        // The duplicate 7 collapses, so three IDs are saved, ascending whatever the order of the
        // Add calls.
        for (int32_t id : {42, 7, 7, 100})
            model.Add(id);
        EXPECT_TRUE(model.IsSuppressed(7));
        model.Save();
        EXPECT_EQ(FileText(), "{\n  \"suppressedGameIds\": [\n    7,\n    42,\n    100\n  ]\n}");
        EXPECT_TRUE(log.contains(L"SuppressedGameModel: Saved 3 suppressed game IDs"));
        // This change is not saved explicitly: the closing brace runs the destructor, which writes
        // the removal.
        model.Remove(42);
    }
    EXPECT_EQ(FileText(), "{\n  \"suppressedGameIds\": [\n    7,\n    100\n  ]\n}") << "the destructor saves a change";

    SuppressedGameModel fresh;
    fresh.Load();
    EXPECT_TRUE(log.contains(L"SuppressedGameModel: Loaded 2 suppressed game IDs"));
    EXPECT_TRUE(fresh.IsSuppressed(100));
    EXPECT_FALSE(fresh.IsSuppressed(42));
}

TEST_F(SuppressedGameModelTest, AnEmptySetWritesAnEmptyArray) {
    test::LogCapture log;
    SuppressedGameModel model;
    // With no file present, Load logs it and keeps an empty set, which Save still writes as an
    // empty array.
    model.Load();
    EXPECT_TRUE(log.contains(L"SuppressedGameModel: No data file to load, starting with empty set"));
    model.Save();
    EXPECT_EQ(FileText(), "{\n  \"suppressedGameIds\": []\n}");
    EXPECT_TRUE(log.contains(L"SuppressedGameModel: Saved 0 suppressed game IDs"));
}

TEST_F(SuppressedGameModelTest, AnInstanceThatNeverLoadedLeavesTheFileAlone) {
    const std::string previous = "{\"suppressedGameIds\":[5]}";
    WriteFileBytes(folder_.file(L"suppressed.data"), previous);
    { SuppressedGameModel untouched; }
    EXPECT_EQ(FileText(), previous);
}

TEST_F(SuppressedGameModelTest, UnreadableFilesAreReportedAndKept) {
    const struct {
        std::string bytes;
        const wchar_t* line;
    } cases[] = {
        {"{\"suppressedGameIds\":[5,", L"SuppressedGameModel: JSON parse error: "},
        {"[5]", L"SuppressedGameModel: Invalid JSON format, expected object with 'suppressedGameIds' array"},
        {"{\"suppressedGameIds\":5}",
         L"SuppressedGameModel: Invalid JSON format, expected object with 'suppressedGameIds' array"},
        {"VOSTREL_ENCRYPTED0123456789abcdef", L"SuppressedGameModel: Error loading data: "},
    };
    for (const auto& c : cases) {
        WriteFileBytes(folder_.file(L"suppressed.data"), c.bytes);
        test::LogCapture log;
        {
            SuppressedGameModel model;
            model.Load();
            // A failed load leaves the set empty, so the 5 in the file is never seen.
            EXPECT_FALSE(model.IsSuppressed(5));
        }
        EXPECT_TRUE(log.contains(c.line)) << c.bytes;
        EXPECT_EQ(FileText(), c.bytes) << "a file that was not read is not overwritten";
    }
    // Entries of other kinds do not stop the rest from loading: 5 and -3 load, while the string
    // "6" is skipped.
    WriteFileBytes(folder_.file(L"suppressed.data"), "{\"suppressedGameIds\":[5,\"6\",1.5,-3,4294967296]}");
    SuppressedGameModel model;
    model.Load();
    EXPECT_TRUE(model.IsSuppressed(5));
    EXPECT_TRUE(model.IsSuppressed(-3));
    EXPECT_FALSE(model.IsSuppressed(6));
}

}  // namespace
}  // namespace tarnvex
