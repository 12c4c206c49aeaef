/*
 * Checks the update record store and the two version helpers it relies on. Table tests pin
 * FormatDisplayVersion and IsNewerVersion. Fixture tests then save a sample record through the
 * UpdateMetadataStore singleton, compare the exact bytes written, load them back and clear the
 * file. The load cases show that a failed load leaves the caller's record untouched. A successful
 * load replaces it with the file's values, with the display version recomputed from updateVersion.
 * The fixture tests use UpdateTest's DataFile folder and its captured log.
 */
#include "services/update_metadata_store.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "foundation/files/ufile.h"
#include "services/update_info.h"
#include "tests/services/update_fixture.h"

namespace {

using tarnvex::test::ReadFileBytes;
using tarnvex::test::UpdateTest;
using tarnvex::test::WriteFileBytes;

// The cases show six digits read as three two-digit numbers with leading zeros dropped, so
// "010225" gives 1.2.25. A seventh digit is ignored, since "0102259" still gives 1.2.25. Dotted
// text, non-digit text and the empty string come back unchanged.
TEST(FormatDisplayVersionTest, TurnsThreeTwoDigitPiecesIntoADottedVersion) {
    const struct {
        const wchar_t* version;
        const wchar_t* display;
    } cases[] = {
        {L"010225", L"1.2.25"},
        {L"100000", L"10.0.0"},
        {L"0102259", L"1.2.25"},
        {L"1.2.25", L"1.2.25"},
        {L"2.0.1", L"2.0.1"},
        {L"abcdef", L"abcdef"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDisplayVersion(c.version), c.display) << c.version;
}

// Both forms are compared as numbers, so "1.10.0" beats "1.9.99" and "1.2" counts as equal to
// "1.2.0", not newer. A candidate is never newer when it is empty, has a non-number or empty
// piece, or is undotted with other than six digits.
TEST(IsNewerVersionTest, ComparesDottedAndTwoDigitVersionsByTheirNumbers) {
    const struct {
        const wchar_t* candidate;
        const wchar_t* running;
        bool newer;
    } cases[] = {
        {L"010226", L"010225", true},   {L"1.2.26", L"010225", true},  {L"1.10.0", L"1.9.99", true},
        {L"2.0", L"1.2.25", true},      {L"010225", L"010225", false}, {L"1.2.25", L"010225", false},
        {L"010224", L"010225", false},  {L"1.2", L"1.2.0", false},     {L"", L"010225", false},
        {L"1.2.x", L"010225", false},   {L"1..3", L"010225", false},   {L"01022", L"010225", false},
        {L"0102267", L"010225", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNewerVersion(c.candidate, c.running), c.newer) << c.candidate << L" over " << c.running;
}

// Every field is set, and displayVersion deliberately disagrees with updateVersion so the save and
// load tests can show it being recomputed. The timestamp is negative and beyond 32 bits, and the
// notes hold non-ASCII text and a newline.
UpdateInfo SampleRecord() {
    UpdateInfo info;
    info.downloadUrl = L"https://example.test/download/TarnvexSetup_1.2.26.exe";
    info.md5 = "5D41402ABC4B2A76B9719D911017C592";
    info.isForceUpdate = true;
    info.downloadPath = L"C:\\data\\updates\\TarnvexSetup_1.2.26.exe";
    info.downloadTimestamp = -4102444800LL;
    info.updateVersion = L"010226";
    info.displayVersion = L"stale";
    info.updateNotes = L"1. \u65b0\u589e\u8282\u70b9\n2. fixes";
    return info;
}

class UpdateMetadataStoreTest : public UpdateTest {
protected:
    std::wstring RecordPath() const { return DataFile(L"update_info.json"); }
    // GetInstance hands out one process-wide store, so every test here works on the same object
    // and the same record file.
    UpdateMetadataStore& store_ = UpdateMetadataStore::GetInstance();
};

TEST_F(UpdateMetadataStoreTest, SavedRecordIsCompactSortedUtf8AndLoadsBackWithItsDisplayVersionRecomputed) {
    ASSERT_TRUE(store_.Save(SampleRecord()));
    EXPECT_TRUE(log_.contains(L"UpdateMetadataStore: Successfully saved update info to " + RecordPath()));
    // The expected bytes show the writer's format. There are no spaces and the keys are sorted.
    // The notes are raw UTF-8 with only the newline escaped. "stale" is replaced by 1.2.26 derived
    // from updateVersion, and there is an empty "version" key.
    EXPECT_EQ(ReadFileBytes(RecordPath()),
              "{\"displayVersion\":\"1.2.26\",\"downloadPath\":\"C:\\\\data\\\\updates\\\\TarnvexSetup_1.2.26.exe\","
              "\"downloadTimestamp\":-4102444800,"
              "\"downloadUrl\":\"https://example.test/download/TarnvexSetup_1.2.26.exe\",\"isForceUpdate\":true,"
              "\"md5\":\"5D41402ABC4B2A76B9719D911017C592\","
              "\"updateNotes\":\"1. \xe6\x96\xb0\xe5\xa2\x9e\xe8\x8a\x82\xe7\x82\xb9\\n2. fixes\","
              "\"updateVersion\":\"010226\",\"version\":\"\"}");
    // After a successful save, no bytes remain at the ".tmp" path beside the record.
    EXPECT_FALSE(tarnvex::test::ReadFileBytes(RecordPath() + L".tmp").size());

    UpdateInfo loaded;
    ASSERT_TRUE(store_.Load(loaded));
    UpdateInfo expected = SampleRecord();
    // Only displayVersion differs from the sample, because Load derives it again from
    // updateVersion.
    expected.displayVersion = L"1.2.26";
    EXPECT_EQ(loaded, expected);
    EXPECT_TRUE(
        log_.contains(L"UpdateMetadataStore: Successfully loaded update info from " + RecordPath() + L", version="));
}

TEST_F(UpdateMetadataStoreTest, LoadFollowsTheReadersTypeRulesAndLeavesTheTargetAloneOnFailure) {
    // Each case writes the given bytes, or deletes the file, then loads into a fresh sample
    // record. A failure must leave the sample as it was; a success must replace every field, and
    // keys the file lacks take UpdateInfo's defaults. "{}" and "null" load as an empty record, and
    // arrays and numbers fail in value(). A mistyped isForceUpdate or md5, even a null md5, fails.
    // Text fields holding other types, and a null or text timestamp, fall back to defaults
    // instead.
    const struct {
        const char* name;
        std::optional<std::string> file;  // none: no file at all
        bool loads;
        std::wstring logged;
        UpdateInfo expected;  // when it loads
    } cases[] = {
        {"no file", std::nullopt, false, L"UpdateMetadataStore: Update info file does not exist: ", {}},
        {"empty object", "{}", true, L"Successfully loaded", {}},
        {"null document", "null", true, L"Successfully loaded", {}},
        {"array",
         "[1]",
         false,
         L"UpdateMetadataStore: Load failed: [json.exception.type_error.306] cannot use value() with array",
         {}},
        {"number",
         "42",
         false,
         L"UpdateMetadataStore: Load failed: [json.exception.type_error.306] cannot use value() with number",
         {}},
        {"forced as 1", R"({"isForceUpdate":1})", false, L"UpdateMetadataStore: Load failed: ", {}},
        {"md5 as number", R"({"md5":5})", false, L"UpdateMetadataStore: Load failed: ", {}},
        {"md5 as null", R"({"md5":null})", false, L"UpdateMetadataStore: Load failed: ", {}},
        {"empty file", "", false, L"UpdateMetadataStore: Failed to parse update info JSON: ", {}},
        {"truncated", R"({"md5":"ab)", false, L"UpdateMetadataStore: Failed to parse update info JSON: ", {}},
        {"comment", "{} // note", false, L"UpdateMetadataStore: Failed to parse update info JSON: ", {}},
        {"texts of other types",
         R"({"version":5,"downloadUrl":true,"updateNotes":["a"],"downloadTimestamp":"12"})",
         true,
         L"Successfully loaded",
         {}},
        {"timestamp null", R"({"downloadTimestamp":null,"md5":"ab","isForceUpdate":false})", true,
         L"Successfully loaded",
         [] {
             // Only md5 differs from a default record; the null timestamp and false isForceUpdate
             // read as defaults.
             UpdateInfo info;
             info.md5 = "ab";
             return info;
         }()},
        {"display version recomputed", R"({"updateVersion":"010225","displayVersion":"9.9.9","downloadTimestamp":7})",
         true, L"Successfully loaded",
         [] {
             // The file's "9.9.9" is discarded, and displayVersion comes from updateVersion
             // "010225".
             UpdateInfo info;
             info.updateVersion = L"010225";
             info.displayVersion = L"1.2.25";
             info.downloadTimestamp = 7;
             return info;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case means the log check sees only this case's messages.
        tarnvex::test::LogCapture log;
        if (c.file)
            WriteFileBytes(RecordPath(), *c.file);
        else
            utility::ufile::removeFile(RecordPath());
        UpdateInfo target = SampleRecord();
        EXPECT_EQ(store_.Load(target), c.loads);
        // A failed load must leave a fresh sample record behind, proving Load writes nothing into
        // the target unless it succeeds.
        EXPECT_EQ(target, c.loads ? c.expected : SampleRecord());
        EXPECT_TRUE(log.contains(c.logged)) << (log.messages().empty() ? L"" : log.messages().back());
    }
}

TEST_F(UpdateMetadataStoreTest, ClearDeletesTheRecordAndIsSilentWithoutOne) {
    ASSERT_TRUE(store_.Save(SampleRecord()));
    store_.Clear();
    EXPECT_FALSE(utility::ufile::exists(RecordPath()));
    EXPECT_TRUE(log_.contains(L"UpdateMetadataStore: Successfully deleted update info file: " + RecordPath()));

    tarnvex::test::LogCapture quiet;
    // A second Clear with no record present logs nothing, and leaves neither the record nor a
    // ".tmp" file behind.
    store_.Clear();
    EXPECT_TRUE(quiet.messages().empty());
    EXPECT_FALSE(utility::ufile::exists(RecordPath()));
    EXPECT_FALSE(utility::ufile::exists(RecordPath() + L".tmp"));
}

}  // namespace
