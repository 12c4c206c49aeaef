/*
 * Checks that the shortcut store writes a map of records and reads it back, and how the reader
 * treats every text form a stored file may hold. Each test runs against a fresh temporary data
 * folder, which the fixture installs as the program's data location for its lifetime. The
 * parameterised suite writes raw text and compares the resulting status and keys. The last test
 * separates text that fails to parse, reported as Corrupt with nothing read, from parseable text
 * with a wrongly typed field, which escapes the reader as a JSON type error.
 */
#include "discovery/shortcuts/shortcut_store.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/files/app_paths.h"
#include "tests/support/temp_folder.h"

namespace {

using tarnvex::test::ReadFileBytes;
using tarnvex::test::TempFolder;
using tarnvex::test::WriteFileBytes;

class ShortcutStoreTest : public ::testing::Test {
protected:
    // Resolved on every call rather than stored, so it follows whatever location override_ has
    // installed.
    std::wstring storePath() const { return AppPaths::GetDataFilePath(kShortcutStoreFileName); }
    void write(const std::string& text) { WriteFileBytes(storePath(), text); }

    TempFolder data_;
    // Members initialise in declaration order, so data_ exists before the override takes its path
    // and is destroyed only after the override ends.
    AppPaths::ScopedOverride override_{data_.path()};
};

// Records differ only in name and link path, so comparing one with its rebuilt twin checks that
// each field survives a round trip.
GameInfo storedShortcut(const std::wstring& name, const std::wstring& path) {
    GameInfo record;
    record.linkName = name;
    record.linkPath = path;
    record.targetPath = L"C:\\\x6e38\x620f\\game.exe";
    record.type = kLaunchShortcut;
    return record;
}

TEST_F(ShortcutStoreTest, WritesTheListAndReadsItBack) {
    // Before anything is written there is no file, which the reader reports as Missing rather than
    // as an empty Ok list.
    EXPECT_EQ(ReadShortcutStore().status, ShortcutStoreStatus::Missing);
    WriteShortcutStore({});
    EXPECT_EQ(ReadFileBytes(storePath()), "[]");
    EXPECT_EQ(ReadShortcutStore().status, ShortcutStoreStatus::Ok);

    WriteShortcutStore(
        {{L"C:\\a.lnk", storedShortcut(L"a", L"C:\\a.lnk")}, {L"C:\\b.lnk", storedShortcut(L"b", L"C:\\b.lnk")}});
    // The written form is an array of wrappers, each tagged with type "shortcut" around the record
    // itself.
    const auto written = nlohmann::json::parse(ReadFileBytes(storePath()));
    ASSERT_TRUE(written.is_array());
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0]["type"], "shortcut");
    auto read = ReadShortcutStore();
    ASSERT_EQ(read.status, ShortcutStoreStatus::Ok);
    ASSERT_EQ(read.shortcuts.size(), 2u);
    // Records are compared through their JSON form, and looked up by the link path used as the map
    // key.
    EXPECT_EQ(GameInfoToJson(read.shortcuts.at(L"C:\\b.lnk")), GameInfoToJson(storedShortcut(L"b", L"C:\\b.lnk")));
}

// name becomes the generated test's name; keys lists the expected keys in the order the read
// result iterates them.
struct FormCase {
    const char* name;
    std::string text;
    ShortcutStoreStatus status;
    std::vector<std::wstring> keys;
};

class ShortcutStoreFormTest : public ShortcutStoreTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(ShortcutStoreFormTest, AcceptsTheThreeForms) {
    write(GetParam().text);
    auto read = ReadShortcutStore();
    EXPECT_EQ(read.status, GetParam().status);
    std::vector<std::wstring> keys;
    // Only keys are gathered; which of several records with the same path was kept is shown by the
    // key list alone.
    for (const auto& [key, record] : read.shortcuts)
        keys.push_back(key);
    EXPECT_EQ(keys, GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    ShortcutStoreFormTest,
    ::testing::Values(
        FormCase{"Skips_other_types_and_non_object_details",
                 R"([1,{"type":"Shortcut","detail":{"linkPath":"C:\\x.lnk"}},{"type":"shortcut","detail":[]},)"
                 R"({"detail":{"linkPath":"C:\\y.lnk"}},{"type":"shortcut","detail":{"linkPath":"C:\\z.lnk"}}])",
                 ShortcutStoreStatus::Ok,
                 {L"C:\\z.lnk"}},
        FormCase{"Later_record_of_a_path_wins_and_names_stand_in_for_paths",
                 R"([{"type":"shortcut","detail":{"linkPath":"C:\\a.lnk","targetPath":"1"}},)"
                 R"({"type":"shortcut","detail":{"linkPath":"C:\\a.lnk","targetPath":"2"}},)"
                 R"({"type":"shortcut","detail":{"linkName":"NoPath"}},{"type":"shortcut","detail":{}}])",
                 ShortcutStoreStatus::Ok,
                 {L"C:\\a.lnk", L"NoPath"}},
        FormCase{"Items_object",
                 R"({"items":{"k":{"linkPath":"C:\\i.lnk"},"n":5}})",
                 ShortcutStoreStatus::Ok,
                 {L"C:\\i.lnk"}},
        FormCase{"Items_array_gives_none", R"({"items":[{"linkPath":"C:\\i.lnk"}]})", ShortcutStoreStatus::Ok, {}},
        FormCase{"Null", "null", ShortcutStoreStatus::Ok, {}},
        FormCase{"Number", "42", ShortcutStoreStatus::Ok, {}},
        FormCase{"String", "\"text\"", ShortcutStoreStatus::Ok, {}},
        FormCase{"Trailing_comma", "[1,]", ShortcutStoreStatus::Corrupt, {}},
        FormCase{"Comment", "[] // note", ShortcutStoreStatus::Corrupt, {}},
        FormCase{"Empty_file", "", ShortcutStoreStatus::Corrupt, {}},
        FormCase{"Deep_nesting", std::string(100000, '['), ShortcutStoreStatus::Corrupt, {}},
        FormCase{"Encrypted_marker_without_cipher_text",
                 std::string("VOSTREL_ENCRYPTED") + "garbage!",
                 ShortcutStoreStatus::OpenFailed,
                 {}}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// The first three texts are rejected by the parser: an unclosed array and two numbers too large
// for a double. The last three parse but carry a string where a number is expected or a number as
// the type.
TEST_F(ShortcutStoreTest, TextThatDoesNotParseIsCorruptAndAWronglyTypedRecordRaisesTheTypeError) {
    const struct {
        const char* text;
        bool parses;
    } cases[] = {
        {R"([{"type":"shortcut","detail":{"linkPath":"C:\\a.lnk"})", false},
        {R"([{"type":"shortcut","detail":{"linkPath":"C:\\a.lnk","lastUpdated":1e400}}])", false},
        {R"({"items":{"k":{"linkPath":"C:\\i.lnk"}},"n":-1e999})", false},
        {R"([{"type":"shortcut","detail":{"linkPath":"C:\\a.lnk","lastUpdated":"soon"}}])", true},
        {R"([{"type":7,"detail":{}}])", true},
        {R"({"items":{"k":{"linkPath":"C:\\i.lnk","lastUpdated":"soon"}}})", true},
    };
    for (const auto& c : cases) {
        // Tags any failure inside the loop with the text that caused it.
        SCOPED_TRACE(c.text);
        write(c.text);
        if (c.parses) {
            // The type error is expected to escape the reader, not to become a status.
            EXPECT_THROW(ReadShortcutStore(), nlohmann::json::type_error);
            continue;
        }
        // Declared outside the check so that, if the call throws, the status check still runs on a
        // default result.
        ShortcutStoreReadResult read;
        EXPECT_NO_THROW(read = ReadShortcutStore());
        EXPECT_EQ(read.status, ShortcutStoreStatus::Corrupt);
        EXPECT_TRUE(read.shortcuts.empty());
    }
}

}  // namespace
