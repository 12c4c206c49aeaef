#include "services/feedback/feedback_model.h"

#include <windows.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/net/ca_bundle.h"
#include "foundation/net/rest_transfer.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"
#include "foundation/task/main_thread_dispatcher.h"
#include "foundation/win/win_handle.h"
#include "tests/services/feedback/storage_fixture.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/hex_text.h"
#include "tests/support/message_pump.h"
#include "tests/support/temp_folder.h"

namespace korvane::test {
namespace {

using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::StandinService;
using tarnvex::test::TempFolder;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAreArray;

constexpr char kFeedbackPath[] = "/api/userFeedBack/add";
constexpr char kCredentialsPath[] = "/api/tools/stsToken";
// The storage error that appears in reported errors and in the log when the upload is signed with
// a wrong secret.
constexpr char kSignatureMismatch[] =
    "code:SignatureDoesNotMatch, message:The request signature we calculated does not match the signature you "
    "provided.";

// One log file written before a test, together with the zip entry name it must get. Files under
// log keep their sub-path in the entry name. Files under SDK are placed at the root of the
// archive.
struct LogFile {
    std::wstring path;  // below the application-data folder
    std::string entry;
    std::string contents;
    __time64_t time;  // odd seconds, which the zip format rounds down
};

// Covers a nested folder, which also produces a "log/sub/" directory entry, an empty file, CRLF
// text and non-ASCII bytes.
const LogFile kLogFiles[] = {
    {L"Tarnvex\\log\\a.log", "log/a.log", "program log\n", 1700000001},
    {L"Tarnvex\\log\\sub\\b.log", "log/sub/b.log", "older log\r\n", 1690000003},
    {L"Tarnvex\\SDK\\tarn-vex.log", "tarn-vex.log", "engine", 1700000105},
    {L"Tarnvex\\SDK\\std_output.log", "std_output.log", "", 1700000207},
    {L"Tarnvex\\SDK\\err_output.log", "err_output.log", "\xe9\x94\x99\xe8\xaf\xaf", 1700000309},
};

// Writes the bytes and then sets the last-write time. The file is opened with
// FILE_WRITE_ATTRIBUTES because only the time is changed.
void writeLog(const std::wstring& path, const std::string& contents, __time64_t time) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    tarnvex::test::WriteFileBytes(path, contents);
    const utility::UniqueHandle file(
        ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    // Converts Unix seconds to FILETIME ticks. 11644473600 is the number of seconds from 1601 to
    // 1970, and each second is 10,000,000 ticks of 100 ns. For example, time 0 gives
    // 116444736000000000 ticks.
    const ULONGLONG ticks = (static_cast<ULONGLONG>(time) + 11644473600ULL) * 10000000ULL;
    // FILETIME stores the 64-bit count as a low DWORD followed by a high DWORD.
    const FILETIME stamp{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    EXPECT_TRUE(::SetFileTime(file.get(), nullptr, nullptr, &stamp));
}

// The local time a zip entry holds, as seconds since 1970.
__time64_t zipEntryTime(const nlohmann::json& dateTime) {
    // date_time holds year, month, day, hour, minute and second. tm counts years from 1900 and
    // months from 0, hence the offsets. tm_isdst -1 lets _mktime64 work out daylight saving, so
    // the result can be compared with the UTC times in kLogFiles.
    std::tm local{};
    local.tm_year = dateTime[0].get<int>() - 1900;
    local.tm_mon = dateTime[1].get<int>() - 1;
    local.tm_mday = dateTime[2].get<int>();
    local.tm_hour = dateTime[3].get<int>();
    local.tm_min = dateTime[4].get<int>();
    local.tm_sec = dateTime[5].get<int>();
    local.tm_isdst = -1;
    return _mktime64(&local);
}

// What a callback received, and on which thread.
struct Outcome {
    bool called = false;
    bool success = false;
    int64_t id = 0;
    std::string error;
    DWORD threadId = 0;
};

// Counts the UI-thread tasks the test thread takes from its queue while it lives.
class PostedTaskCounter {
public:
    // The hook sees messages that this thread takes from its own queue. The count is static
    // because the hook procedure is static, so the constructor resets it and only one counter
    // should be alive at a time.
    PostedTaskCounter() : hook_(::SetWindowsHookExW(WH_GETMESSAGE, &Count, nullptr, ::GetCurrentThreadId())) {
        count_ = 0;
    }
    ~PostedTaskCounter() { ::UnhookWindowsHookEx(hook_); }
    bool hooked() const { return hook_ != nullptr; }
    int count() const { return count_; }

private:
    static LRESULT CALLBACK Count(int code, WPARAM removal, LPARAM message) {
        const auto* msg = reinterpret_cast<const MSG*>(message);
        // Only messages actually removed (PM_REMOVE) are counted, so a peek that leaves a task
        // queued is not counted twice.
        if (code == HC_ACTION && removal == PM_REMOVE && msg->message == CUtilityImpl::kTaskMessage) ++count_;
        return ::CallNextHookEx(nullptr, code, removal, message);
    }

    static inline int count_ = 0;
    HHOOK hook_;
};

class FeedbackModelTest : public StorageTest {
protected:
    // The model is pointed at the temporary folder after the base setup and reset before the base
    // teardown, so no test leaks the folder into the next one.
    void SetUp() override {
        StorageTest::SetUp();
        FeedbackModel::SetAppDataDirForTesting(appData_.path());
    }
    void TearDown() override {
        FeedbackModel::SetAppDataDirForTesting(std::nullopt);
        StorageTest::TearDown();
    }

    void WriteLogs() {
        for (const LogFile& log : kLogFiles)
            writeLog(appData_.file(log.path), log.contents, log.time);
    }

    // Asks for a log upload and supplies the caller's own logUrl. The tests check that this URL is
    // replaced by the uploaded address when the upload works and kept when it fails.
    static FeedbackRecord Record(const std::wstring& description) {
        FeedbackRecord record;
        record.description = description;
        record.feedbackInlet = 3;
        record.isUploadLog = 1;
        record.logUrl = L"https://caller.example/log";
        return record;
    }

    // The outcome is shared with the callback, so it stays alive however late the callback runs.
    // The thread id is recorded for the UI-thread check.
    static std::shared_ptr<Outcome> Submit(const FeedbackRecord& record) {
        auto outcome = std::make_shared<Outcome>();
        FeedbackModel::submitFeedbackAsync(record, [outcome](bool success, int64_t id, const std::string& error) {
            *outcome = Outcome{true, success, id, error, ::GetCurrentThreadId()};
        });
        return outcome;
    }

    // Pumps this thread's messages until the callback has run.
    static Outcome SubmitAndWait(const FeedbackRecord& record) {
        const auto outcome = Submit(record);
        EXPECT_TRUE(PumpMessagesUntil([&] { return outcome->called; }));
        EXPECT_EQ(outcome->threadId, ::GetCurrentThreadId()) << "not called on the UI thread";
        return *outcome;
    }

    // The records the business API received, in arrival order.
    static std::vector<nlohmann::json> SubmittedRecords() {
        std::vector<nlohmann::json> records;
        for (const auto& request : StandinService::Requests(kFeedbackPath))
            records.push_back(nlohmann::json::parse(request["body"].get<std::string>()));
        return records;
    }

    // The key of the one object uploaded in this test.
    static std::string OnlyUploadedKey() {
        // Expects exactly one PUT and returns an empty key if there is none. The "/bucket/" prefix
        // is removed when present: with bucket "b", the path "/b/feedback/pc/x" gives
        // "feedback/pc/x".
        const nlohmann::json puts = Requests("PUT", "/");
        EXPECT_EQ(puts.size(), 1u);
        if (puts.empty()) return std::string();
        const std::string path = puts[0]["path"];
        const std::string bucketPath = "/" + ObjectStorageClient::DeploymentSettings().bucket + "/";
        return path.rfind(bucketPath, 0) == 0 ? path.substr(bucketPath.size()) : path;
    }

    static std::string CdnAddress(const std::string& key) { return StandinService::BaseUrl() + "/oss/" + key; }

    TempFolder appData_;
};

TEST_F(FeedbackModelTest, LogsAreStoredUnderThePrefixAndTheirAddressIsSubmitted) {
    WriteLogs();

    const Outcome outcome = SubmitAndWait(Record(L"lag spikes"));

    EXPECT_TRUE(outcome.success);
    EXPECT_GT(outcome.id, 0);
    EXPECT_EQ(outcome.error, "");
    // Every caller leaves logsFile empty, so the key is the prefix the server chose.
    const std::string key = OnlyUploadedKey();
    EXPECT_THAT(key, StartsWith("feedback/pc/"));
    // No further slash after the prefix means the object sits directly under feedback/pc/, not in
    // a subfolder.
    EXPECT_EQ(key.find('/', std::string("feedback/pc/").size()), std::string::npos) << key;
    const nlohmann::json stored = StoredObject(key);
    ASSERT_TRUE(stored.is_object()) << key;

    const auto credentialRequests = StandinService::Requests(kCredentialsPath);
    ASSERT_EQ(credentialRequests.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(credentialRequests[0]["body"].get<std::string>()),
              (nlohmann::json{{"fileName", ""}, {"fileSize", stored["size"]}, {"fileType", ".zip"}}));

    const auto records = SubmittedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["logsFile"], CdnAddress(key));
    EXPECT_EQ(records[0]["logUrl"], CdnAddress(key));
    EXPECT_EQ(records[0]["isUploadLog"], true);
    EXPECT_EQ(records[0]["description"], "lag spikes");
    EXPECT_EQ(records[0]["feedbackInlet"], 3);

    const utility::rest::TransferRequest download{CdnAddress(key),         "GET", "", {}, std::chrono::seconds(5),
                                                  std::chrono::seconds(30)};
    std::string bytes;
    std::string error;
    // The archive can be fetched back through the address that was submitted.
    EXPECT_EQ(utility::rest::performTransfer(download, utility::CaBundle::Current(), bytes, error), 200) << error;
    EXPECT_EQ(bytes.size(), stored["size"].get<size_t>());

    std::map<std::string, nlohmann::json> entries;
    for (const auto& entry : StandinService::Inspect("zip?key=" + key))
        entries[entry["name"]] = entry;
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries)
        names.push_back(name);
    // The nested folder adds its own directory entry next to the five files.
    std::vector<std::string> expected = {"log/sub/"};
    for (const LogFile& log : kLogFiles)
        expected.push_back(log.entry);
    EXPECT_THAT(names, UnorderedElementsAreArray(expected));
    for (const LogFile& log : kLogFiles) {
        SCOPED_TRACE(log.entry);
        const nlohmann::json& entry = entries[log.entry];
        EXPECT_EQ(entry["hex"], tarnvex::test::HexText(log.contents));
        const __time64_t time = zipEntryTime(entry["date_time"]);
        // Zip times have two-second resolution, so each odd-second file time is stored as 0 or 1
        // second earlier.
        EXPECT_GE(log.time - time, 0);
        EXPECT_LT(log.time - time, 2);
    }
}

TEST_F(FeedbackModelTest, EachStageThatFailsDecidesWhatIsSubmittedAndReported) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool success;
        std::string error;  // a regular expression
        bool submitted;
        bool uploaded;
    };
    const Case cases[] = {
        {"credentials fail",
         [] {
             StandinService::AddRule({{"path", kCredentialsPath}, {"status", 500}});
         },
         false, "Failed to get STS token: http status 500", false, false},
        // A success reads as one: the missing logs show only in the flag.
        {"upload refused, submission ok", [] { AnswerCredentialsWithWrongSecret(); }, true, "", true, false},
        {"upload refused, submission fails",
         [] {
             AnswerCredentialsWithWrongSecret();
             StandinService::AddRule({{"path", kFeedbackPath}, {"status", 500}});
         },
         false, std::string("Submit failed: http status 500 \\(Log upload also failed: ") + kSignatureMismatch + "\\)",
         true, false},
        {"upload ok, submission fails",
         [] {
             StandinService::AddRule({{"path", kFeedbackPath}, {"status", 503}});
         },
         false, "Submit failed: http status 503", true, true},
    };
    WriteLogs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandinService::Reset();
        c.prepare();

        const Outcome outcome = SubmitAndWait(Record(L"stage"));

        EXPECT_EQ(outcome.success, c.success);
        // An id above zero comes back only when the submission succeeded.
        EXPECT_EQ(outcome.id > 0, c.success);
        EXPECT_TRUE(std::regex_match(outcome.error, std::regex(c.error))) << outcome.error;
        const auto records = SubmittedRecords();
        ASSERT_EQ(records.size(), c.submitted ? 1u : 0u);
        // When the upload failed but the record was still sent, it goes without logs and keeps the
        // caller's logUrl.
        if (c.submitted && !c.uploaded) {
            EXPECT_EQ(records[0]["isUploadLog"], false);
            EXPECT_EQ(records[0]["logsFile"], "");
            EXPECT_EQ(records[0]["logUrl"], "https://caller.example/log");
        }
        if (c.submitted && c.uploaded) {
            EXPECT_EQ(records[0]["logsFile"], CdnAddress(OnlyUploadedKey()));
        }
    }
}

TEST_F(FeedbackModelTest, TheLogTellsTheStagesButNeverTheCredentials) {
    WriteLogs();
    tarnvex::test::LogCapture log;
    const AliStsVo answered = AnswerCredentialsWithWrongSecret();

    const Outcome outcome = SubmitAndWait(Record(L"logged"));

    EXPECT_TRUE(outcome.success);
    for (const wchar_t* line : {L"Successfully packaged logs, size: ", L"Successfully got STS token",
                                L"Failed to upload: code:SignatureDoesNotMatch, message:",
                                L"Log upload failed, submitting feedback without logs"}) {
        EXPECT_TRUE(log.contains(line)) << utility::wideToUtf8(line);
    }
    for (const std::wstring& secret : {answered.accessKeySecret, answered.securityToken}) {
        EXPECT_FALSE(log.contains(secret)) << "a credential reached the log";
    }
}

// Covers an existing but empty folder and an empty path. In both cases an archive is still
// uploaded and the feedback still submitted.
TEST_F(FeedbackModelTest, WithoutAnyLogAnEmptyArchiveIsUploadedAndTheFeedbackSubmitted) {
    // An empty folder, and an application-data folder that cannot be read.
    for (const std::optional<std::wstring>& appData :
         {std::optional<std::wstring>(appData_.path()), std::optional<std::wstring>(std::wstring())}) {
        SCOPED_TRACE(utility::wideToUtf8(*appData));
        StandinService::Reset();
        FeedbackModel::SetAppDataDirForTesting(appData);

        const Outcome outcome = SubmitAndWait(Record(L"no logs"));

        EXPECT_TRUE(outcome.success) << outcome.error;
        EXPECT_EQ(outcome.error, "");
        const std::string key = OnlyUploadedKey();
        // 22 bytes is the size of a zip holding only the end-of-central-directory record, that is,
        // an archive with no entries.
        EXPECT_EQ(StoredObject(key)["size"], 22);
        EXPECT_TRUE(StandinService::Inspect("zip?key=" + key).empty());
        const auto records = SubmittedRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]["logsFile"], CdnAddress(key));
    }
}

TEST_F(FeedbackModelTest, PackingGivesAValidArchiveEvenWithoutLogs) {
    // Starts with stray bytes to show that packing replaces the buffer rather than appending to
    // it.
    std::vector<unsigned char> archive = {1, 2, 3};
    ASSERT_TRUE(FeedbackModel::packageLogs(archive));
    EXPECT_EQ(archive.size(), 22u);
    // 'P' at index 0 and 6 at index 3 belong to the end-of-central-directory signature, the first
    // record of an empty zip.
    EXPECT_EQ(archive[0], 'P');
    EXPECT_EQ(archive[3], 6);

    WriteLogs();
    ASSERT_TRUE(FeedbackModel::packageLogs(archive));
    EXPECT_GT(archive.size(), 22u);
}

TEST_F(FeedbackModelTest, AnEmptyCallbackStillSubmitsAndPostsNothing) {
    WriteLogs();
    PostedTaskCounter posted;
    ASSERT_TRUE(posted.hooked());

    FeedbackModel::submitFeedbackAsync(Record(L"silent"), nullptr);

    // The business client posts its two answers (credentials, submission); the model adds none.
    ASSERT_TRUE(PumpMessagesUntil([] { return SubmittedRecords().size() == 1; }));
    // Waiting for two removals first means both of the business client's answers have been taken
    // from the queue.
    ASSERT_TRUE(PumpMessagesUntil([&] { return posted.count() >= 2; }));
    // Anything the model posted while handling the last answer is queued before this marker.
    bool markerRan = false;
    utility::postToMainThread([&] { markerRan = true; });
    ASSERT_TRUE(PumpMessagesUntil([&] { return markerRan; }));
    // The two answers plus the marker make 3. Any task posted by the model for its missing
    // callback would raise the count.
    EXPECT_EQ(posted.count(), 3);
    EXPECT_EQ(Requests("PUT", "/").size(), 1u);
}

// Two submissions run at the same time and must not share an upload key or a record. Each gets its
// own PUT, its own id and its own record under feedback/pc/.
TEST_F(FeedbackModelTest, TwoSubmissionsAtOnceBothUploadAndSubmit) {
    WriteLogs();

    const auto first = Submit(Record(L"first"));
    const auto second = Submit(Record(L"second"));
    ASSERT_TRUE(PumpMessagesUntil([&] { return first->called && second->called; }));

    EXPECT_TRUE(first->success) << first->error;
    EXPECT_TRUE(second->success) << second->error;
    EXPECT_EQ(first->error + second->error, "");
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(Requests("PUT", "/").size(), 2u);
    std::vector<std::string> descriptions;
    for (const auto& record : SubmittedRecords()) {
        descriptions.push_back(record["description"]);
        EXPECT_THAT(record["logsFile"].get<std::string>(), StartsWith(StandinService::BaseUrl() + "/oss/feedback/pc/"));
    }
    EXPECT_THAT(descriptions, UnorderedElementsAreArray({"first", "second"}));
}

// Uploads logs without submitting a record. The caller's name plus ".zip" goes to the credentials
// request as fileName, and on success the object is stored under a folder of 32 hexadecimal
// digits.
TEST_F(FeedbackModelTest, UploadingLogsAloneNamesTheObjectAfterTheCaller) {
    WriteLogs();
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool success;
        std::string error;  // a regular expression
    };
    const Case cases[] = {
        {"stored", [] {}, true, ""},
        {"refused", [] { AnswerCredentialsWithWrongSecret(); }, false,
         std::string("Upload failed: ") + kSignatureMismatch + ", requestId:[0-9A-F]{24}"},
        {"no credentials",
         [] {
             StandinService::AddRule({{"path", kCredentialsPath}, {"status", 502}});
         },
         false, "Failed to get STS token: http status 502"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandinService::Reset();
        c.prepare();
        auto outcome = std::make_shared<Outcome>();
        FeedbackModel::uploadFeedbackLogAsync(L"crash \u65e5\u5fd7", [outcome](bool success, const std::string& error) {
            *outcome = Outcome{true, success, 0, error, ::GetCurrentThreadId()};
        });
        ASSERT_TRUE(PumpMessagesUntil([&] { return outcome->called; }));

        EXPECT_EQ(outcome->threadId, ::GetCurrentThreadId());
        EXPECT_EQ(outcome->success, c.success);
        EXPECT_TRUE(std::regex_match(outcome->error, std::regex(c.error))) << outcome->error;
        const auto credentialRequests = StandinService::Requests(kCredentialsPath);
        ASSERT_FALSE(credentialRequests.empty());
        EXPECT_EQ(nlohmann::json::parse(credentialRequests.back()["body"].get<std::string>())["fileName"],
                  utility::wideToUtf8(L"crash \u65e5\u5fd7.zip"));
        if (c.success) {
            // The address carries the name percent-encoded; the bucket keeps it raw.
            const std::string path = OnlyUploadedKey();
            // Keeps everything up to and including the last slash, so the prefix can be checked
            // apart from the file name.
            const std::string prefix = path.substr(0, path.rfind('/') + 1);
            EXPECT_TRUE(std::regex_match(prefix, std::regex("feedback/pc/[0-9a-f]{32}/"))) << path;
            EXPECT_TRUE(StoredObject(prefix + utility::wideToUtf8(L"crash \u65e5\u5fd7.zip")).is_object()) << path;
        }
        // Uploading logs alone never posts to the feedback path.
        EXPECT_TRUE(SubmittedRecords().empty());
    }
}

}  // namespace
}  // namespace korvane::test
