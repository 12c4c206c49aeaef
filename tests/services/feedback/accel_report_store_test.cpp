/*
 * Checks AccelReportStore, which keeps the set of game ids shown on one day and saves it as JSON
 * in a file under the data folder. The store gets the date from a callback, so the fixture can
 * move to the next day by changing `today`. The first test checks marking, the file written for
 * each day and the reset when the date changes. The second writes a file before the store is built
 * and checks that the store reads it only once. It also checks that one wrong value, date or shape
 * makes the whole file count as empty.
 */
#include "services/feedback/accel_report_store.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/files/app_paths.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"

namespace {

using tarnvex::test::ReadFileBytes;
using tarnvex::test::WriteFileBytes;

constexpr char kToday[] = "2026-12-14";

class ReportStore : public ::testing::Test {
protected:
    AccelReportStore Store() {
        // The lambda captures the fixture, so every check reads the current value of `today`. A
        // store must therefore not outlive the fixture.
        return AccelReportStore([this] { return today; });
    }
    std::wstring File() const { return folder_.file(AccelReportStore::kFileName); }

    tarnvex::test::ScopedMainThread mainThread_;
    tarnvex::test::TempFolder folder_;
    // Declared after folder_, so the temporary folder already exists when the data-folder override
    // is built from its path.
    AppPaths::ScopedOverride dataFolder_{folder_.path()};
    std::string today = kToday;
};

TEST_F(ReportStore, AGameIsAskedAboutOnceADayAndAGameWithoutIdEveryTime) {
    AccelReportStore store = Store();
    EXPECT_FALSE(store.IsShownToday(42));
    store.MarkShownToday(42);
    EXPECT_TRUE(store.IsShownToday(42));
    EXPECT_FALSE(store.IsShownToday(7));
    store.MarkShownToday(7);
    // The stop listener never marks id 0, so it never counts as shown.
    EXPECT_FALSE(store.IsShownToday(0));
    // Ids are written as strings in numeric order, not in the order they were marked: 42 was
    // marked before 7 but is listed after it.
    EXPECT_EQ(ReadFileBytes(File()),
              "{\n    \"date\": \"2026-12-14\",\n    \"ids\": [\n        \"7\",\n        \"42\"\n    ]\n}");

    // The next day starts an empty list, in memory and in the file.
    today = "2026-12-15";
    EXPECT_FALSE(store.IsShownToday(42));
    store.MarkShownToday(9);
    EXPECT_EQ(ReadFileBytes(File()), "{\n    \"date\": \"2026-12-15\",\n    \"ids\": [\n        \"9\"\n    ]\n}");
}

TEST_F(ReportStore, TheFileIsReadOnceAndWhatCannotBeReadWholeCountsAsEmpty) {
    // Each case lists the ids that must count as shown and those that must not. Only the first
    // file is accepted. There, " 12", "+5" and "8x" still read as 12, 5 and 8. In every other case
    // one bad part empties the whole list: a wrong date, a non-string id, "x4", an id too large
    // for an int, a date or id list of the wrong type, a top-level array, or text cut off
    // mid-object.
    const struct {
        const char* text;
        std::vector<int> shown;
        std::vector<int> notShown;
    } cases[] = {
        {R"({"date": "2026-12-14", "ids": ["3", " 12", "+5", "8x"]})", {3, 12, 5, 8}, {4}},
        {R"({"date": "2026-12-13", "ids": ["3"]})", {}, {3}},
        {R"({"date": "2026-12-14", "ids": ["3", 4]})", {}, {3, 4}},
        {R"({"date": "2026-12-14", "ids": ["3", "x4"]})", {}, {3}},
        {R"({"date": "2026-12-14", "ids": ["3", "99999999999"]})", {}, {3}},
        {R"({"date": 20261214, "ids": ["3"]})", {}, {3}},
        {R"({"date": "2026-12-14", "ids": "3"})", {}, {3}},
        {R"(["2026-12-14"])", {}, {3}},
        {"{\"date\": ", {}, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFileBytes(File(), c.text);
        AccelReportStore store = Store();
        for (const int id : c.shown)
            EXPECT_TRUE(store.IsShownToday(id)) << id;
        for (const int id : c.notShown)
            EXPECT_FALSE(store.IsShownToday(id)) << id;
        // Read once: a file changed later is not seen.
        WriteFileBytes(File(), R"({"date": "2026-12-14", "ids": ["4"]})");
        // Id 4 appears only in the rewritten file, so it stays unshown in every case, because the
        // store ignores the rewrite.
        EXPECT_FALSE(store.IsShownToday(4));
    }
}

}  // namespace
