#include "foundation/net/cached_downloader.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/crypto/md5.h"
#include "foundation/files/app_paths.h"
#include "foundation/files/ufile.h"
#include "foundation/net/file_downloader.h"
#include "foundation/strings/strings.h"
#include "foundation/win/win_handle.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/joined_jobs.h"
#include "tests/support/message_pump.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/programs/unix_shell.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using tarnvex::test::JoinedJobs;
using tarnvex::test::LogCapture;
using tarnvex::test::PumpMessagesFor;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::ReadFileBytes;
using tarnvex::test::ScopedMainThread;
using tarnvex::test::StandinService;
using tarnvex::test::StandinServiceTest;
using tarnvex::test::TempFolder;
using tarnvex::test::WriteFileBytes;

// Hex MD5 of the text's bytes, used to predict cache names from a URL.
std::string Digest(const std::string& text) {
    std::string hex;
    utility::md5::hashHex(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int64_t>(text.size()), hex);
    return hex;
}

TEST(CachedDownloaderNameTest, NamesJoinTheUrlDigestAndItsMappedLastSegment) {
    struct Case {
        std::wstring url;
        std::wstring name;
    };
    // A name is the first 16 digest characters, an underscore, then the last path segment with its
    // query, lowercased. Characters outside a kept set become underscores, and a segment ending in
    // a slash becomes file. The same path on two hosts gets two digests, so the whole URL is
    // hashed.
    for (const Case& c :
         {Case{L"https://h/img/Icon.PNG?x=1&y=%20", L"29c7c4e83a34a9cc_icon.png_x_1_y__20"},
          Case{L"https://other/Icon.PNG?x=1&y=%20", L"57de216b101aae5d_icon.png_x_1_y__20"},
          Case{L"https://h/dir/", L"15267cf71cece33a_file"}, Case{L"https://h/\u00e9.png", L"33c13ba36c3bfa03___.png"},
          Case{L"plain", L"ac7938d40cfc2307_plain"},
          // The name has no length limit of its own.
          Case{L"https://h/" + std::wstring(47, L'a'), L"7527195c6edf6a3b_" + std::wstring(47, L'a')},
          Case{L"https://h/" + std::wstring(48, L'a'), L"87a36c09f8d153cf_" + std::wstring(48, L'a')},
          Case{L"https://h/" + std::wstring(300, L'a'), L"bc3bca96b5f3266d_" + std::wstring(300, L'a')}}) {
        EXPECT_EQ(CachedDownloader::MakeFileName(c.url), c.name);
    }
}

// One call of the callback as recorded, including the thread it ran on.
struct Answer {
    bool ok = false;
    std::wstring path;
    std::string error;
    std::thread::id thread;
};

class CachedDownloaderTest : public StandinServiceTest {
protected:
    // Small enough that the four 100-byte files of the eviction test exceed it.
    static constexpr uint64_t kSizeLimit = 250;

    // The service answers /blob/<size>/<name> with size bytes, which the tests compare with
    // BlobBytes(0, size). The name keeps addresses and cache files apart.
    std::wstring Url(const std::string& name, int size = 10) {
        return utility::utf8ToWide(StandinService::BaseUrl() + "/blob/" + std::to_string(size) + "/" + name);
    }
    std::wstring Folder() const { return folder_.path() + L"\\"; }
    std::wstring CachedPath(const std::wstring& url) { return Folder() + CachedDownloader::MakeFileName(url); }
    uint64_t Start(const std::wstring& url) { return Start(downloader_, url); }
    uint64_t Start(CachedDownloader& downloader, const std::wstring& url) {
        return downloader.StartDownload(url, [this](bool ok, const std::wstring& path, const std::string& error) {
            answers_.push_back({ok, path, error, std::this_thread::get_id()});
        });
    }
    // Pumps this thread's messages, since answers arrive through its queue. Returns false if the
    // count is not reached within PumpMessagesUntil's wait.
    bool WaitForAnswers(size_t count) {
        return PumpMessagesUntil([&] { return answers_.size() >= count; });
    }
    std::vector<std::wstring> Entries() {
        std::vector<std::wstring> names;
        for (const auto& entry : fs::directory_iterator(folder_.path()))
            names.push_back(entry.path().filename().wstring());
        std::sort(names.begin(), names.end());
        return names;
    }

    ScopedMainThread mainThread_;
    TempFolder folder_;
    std::vector<Answer> answers_;
    CachedDownloader downloader_{Folder(), kSizeLimit,
                                 [this](std::function<void()> job) { jobs_.Run(std::move(job)); }};
    JoinedJobs jobs_;
};

TEST_F(CachedDownloaderTest, AMissIsDownloadedAndAnsweredOnTheUiThread) {
    const auto url = Url("icon.png");
    // Request ids start at 1 for a fresh downloader.
    EXPECT_EQ(Start(url), 1u);
    ASSERT_TRUE(WaitForAnswers(1));
    EXPECT_TRUE(answers_[0].ok);
    EXPECT_EQ(answers_[0].path, CachedPath(url));
    EXPECT_EQ(answers_[0].error, "");
    // The answer ran on the thread that pumped the messages.
    EXPECT_EQ(answers_[0].thread, std::this_thread::get_id());
    EXPECT_EQ(ReadFileBytes(CachedPath(url)), StandinService::BlobBytes(0, 10));
    EXPECT_EQ(Entries(), std::vector<std::wstring>{CachedDownloader::MakeFileName(url)});
}

TEST_F(CachedDownloaderTest, AHitIsAnsweredLaterWithoutATransfer) {
    const auto url = Url("icon.png");
    WriteFileBytes(CachedPath(url), "cached");
    EXPECT_EQ(Start(url), 1u);
    EXPECT_TRUE(answers_.empty()) << "answers always arrive through the UI thread's queue";
    ASSERT_TRUE(WaitForAnswers(1));
    EXPECT_TRUE(answers_[0].ok);
    EXPECT_EQ(answers_[0].path, CachedPath(url));
    // No request reached the service, so the hit was served from the file.
    EXPECT_TRUE(StandinService::Requests().empty());
}

TEST_F(CachedDownloaderTest, CopiesThatAreEmptyOrStillBeingWrittenAreFetchedAgain) {
    const auto empty = Url("empty.png");
    const auto writing = Url("writing.png");
    WriteFileBytes(CachedPath(empty), "");
    WriteFileBytes(CachedPath(writing), "old");
    // A file named like a partial download beside the copy makes the copy count as still being
    // written.
    WriteFileBytes(CachedPath(writing) + L".tmp.77", "partial");
    Start(empty);
    Start(writing);
    ASSERT_TRUE(WaitForAnswers(2));
    // Both were fetched again: an empty copy and a copy with a .tmp file beside it are both
    // misses.
    EXPECT_EQ(StandinService::Requests().size(), 2u);
    EXPECT_EQ(ReadFileBytes(CachedPath(empty)), StandinService::BlobBytes(0, 10));
    EXPECT_EQ(ReadFileBytes(CachedPath(writing)), StandinService::BlobBytes(0, 10));
}

TEST_F(CachedDownloaderTest, AFailedDownloadAnswersFailureAndLeavesNoFile) {
    StandinService::AddRule({{"path", "/blob/*"}, {"status", 404}});
    Start(Url("missing.png"));
    ASSERT_TRUE(WaitForAnswers(1));
    EXPECT_FALSE(answers_[0].ok);
    EXPECT_EQ(answers_[0].path, L"");
    // A failed transfer answers with an empty path and, in this case, an empty error text.
    EXPECT_EQ(answers_[0].error, "");
    EXPECT_TRUE(Entries().empty());
}

TEST_F(CachedDownloaderTest, AFailedMoveIntoPlaceAnswersFailureAndRemovesTheDownload) {
    const auto url = Url("blocked.png");
    fs::create_directory(CachedPath(url));  // nothing can replace a folder
    Start(url);
    ASSERT_TRUE(WaitForAnswers(1));
    EXPECT_FALSE(answers_[0].ok);
    EXPECT_EQ(answers_[0].path, L"");
    // Only the blocking folder remains; the download was removed after the move failed.
    EXPECT_EQ(Entries(), std::vector<std::wstring>{CachedDownloader::MakeFileName(url)});
}

// Two tiles of one game ask for its picture at once, and the first copy is being read when
// the second download would replace it.
TEST_F(CachedDownloaderTest, ACopyInUseThatCannotBeReplacedAnswersTheRequest) {
    const auto url = Url("shared.png");
    WriteFileBytes(CachedPath(url), "first copy");
    WriteFileBytes(CachedPath(url) + L".tmp.9", "partial");
    // Opened with read sharing only, so the copy cannot be replaced while this handle is open.
    const utility::UniqueHandle reading(::CreateFileW(CachedPath(url).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(reading);
    Start(url);
    ASSERT_TRUE(WaitForAnswers(1));
    // The request is still answered ok with the existing copy, whose content is unchanged.
    EXPECT_TRUE(answers_[0].ok);
    EXPECT_EQ(answers_[0].path, CachedPath(url));
    EXPECT_EQ(ReadFileBytes(CachedPath(url)), "first copy");
}

// One picture address must not fill the disk, and one that comes over plain HTTP could
// have been changed on its way.
TEST_F(CachedDownloaderTest, PicturesPastTheImageLimitOrNotOnHttpsAreRefused) {
    const uint64_t limit = KvCurlDownloader::kImageLimits.maxBytes;
    // Uses the default size limit instead of the fixture's 250 bytes, so a picture of maxBytes
    // fits the cache.
    CachedDownloader roomy(Folder(), CachedDownloader::kDefaultSizeLimit,
                           [this](std::function<void()> job) { jobs_.Run(std::move(job)); });
    struct Case {
        const char* name;
        std::wstring url;
        bool ok;
        size_t requests;
    };
    const Case cases[] = {
        {"at the limit", Url("big.png", static_cast<int>(limit)), true, 1},
        {"past the limit", Url("huge.png", static_cast<int>(limit + 1)), false, 1},
        {"plain http", utility::utf8ToWide(StandinService::PlainBaseUrl() + "/blob/10/plain.png"), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandinService::Reset();
        answers_.clear();
        Start(roomy, c.url);
        ASSERT_TRUE(WaitForAnswers(1));
        EXPECT_EQ(answers_[0].ok, c.ok);
        // A picture past the limit still makes one request and is refused from its answer; plain
        // http makes no request at all.
        EXPECT_EQ(StandinService::Requests().size(), c.requests);
        std::error_code error;
        // The file exists exactly when the request succeeded; the error_code form does not throw.
        EXPECT_EQ(fs::exists(CachedPath(c.url), error), c.ok);
    }
}

// Two tiles of one game ask for its cover at once: one transfer serves both, so no two
// copies race to be moved into place, and neither request is left without its picture.
TEST_F(CachedDownloaderTest, RequestsOfOneAddressWhoseTransfersWouldEndTogetherShareOne) {
    StandinService::AddRule({{"path", "/blob/*"}, {"hold", "image"}});
    const auto url = Url("shared.png");
    Start(url);
    Start(url);
    ASSERT_TRUE(StandinService::WaitForWaiting("image", 1));
    // The service holds the first transfer, and the 200 ms pump gives a second transfer time to
    // show up if one had been started.
    PumpMessagesFor(std::chrono::milliseconds(200));  // a second transfer would be waiting by now
    StandinService::Release("image");
    ASSERT_TRUE(WaitForAnswers(2));
    for (const Answer& answer : answers_) {
        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(answer.path, CachedPath(url));
    }
    // A single request at the service shows that both calls shared one transfer.
    EXPECT_EQ(StandinService::Requests().size(), 1u);
    EXPECT_EQ(Entries(), std::vector<std::wstring>{CachedDownloader::MakeFileName(url)});
}

// Requests keep coming while the one transfer writes its copy and moves it into place:
// each either waits for that transfer or finds the copy in place, and every one is answered
// with the picture.
TEST_F(CachedDownloaderTest, RequestsArrivingWhileTheCopyIsWrittenAndMovedAllGetThePicture) {
    // The blob streams in 2-byte chunks 40 ms apart, so ten bytes take about five chunks and 200
    // ms, which leaves a window for more requests.
    StandinService::AddRule({{"path", "/blob/*"}, {"stream", {{"chunk", 2}, {"delay_ms", 40}}}});
    const auto url = Url("busy.png");
    Start(url);
    size_t started = 1;
    ASSERT_TRUE(PumpMessagesUntil([&] {
        // A new request starts on every check until the first answer arrives, so requests land
        // both during the write and around the move. started counts all of them.
        if (answers_.empty()) {
            Start(url);
            ++started;
        }
        return answers_.size() == started;
    }));
    // More than two requests show that some arrived while the transfer ran.
    EXPECT_GT(started, 2u);
    for (const Answer& answer : answers_) {
        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(answer.path, CachedPath(url));
    }
    EXPECT_EQ(StandinService::Requests().size(), 1u);
    EXPECT_EQ(ReadFileBytes(CachedPath(url)), StandinService::BlobBytes(0, 10));
}

// A request cancelled while another waits for the same transfer leaves it running; once
// every request of a transfer is cancelled it stops, and a later request starts afresh.
TEST_F(CachedDownloaderTest, ATransferStopsOnlyWhenEveryRequestForItIsCancelled) {
    StandinService::AddRule({{"path", "/blob/*"}, {"hold", "image"}, {"times", 1}});
    const auto url = Url("shared.png");
    const uint64_t first = Start(url);
    Start(url);
    ASSERT_TRUE(StandinService::WaitForWaiting("image", 1));
    // Cancelling the first request leaves the second one waiting, so the transfer goes on and only
    // that second request is answered.
    downloader_.Cancel(first);
    StandinService::Release("image");
    ASSERT_TRUE(WaitForAnswers(1));
    // The extra pump gives any answer for the cancelled id time to appear.
    PumpMessagesFor(std::chrono::milliseconds(100));
    ASSERT_EQ(answers_.size(), 1u);
    EXPECT_TRUE(answers_[0].ok);

    StandinService::Reset();
    StandinService::AddRule({{"path", "/blob/*"}, {"hold", "again"}, {"times", 1}});
    answers_.clear();
    const auto other = Url("other.png");
    const uint64_t cancelled = Start(other);
    ASSERT_TRUE(StandinService::WaitForWaiting("again", 1));
    downloader_.Cancel(cancelled);
    // The hold rule was used up by the cancelled transfer, so this request is not held and must
    // get its picture.
    Start(other);  // the cancelled transfer may still be ending
    ASSERT_TRUE(WaitForAnswers(1));
    EXPECT_TRUE(answers_[0].ok);
    EXPECT_EQ(ReadFileBytes(CachedPath(other)), StandinService::BlobBytes(0, 10));
}

TEST_F(CachedDownloaderTest, ACancelledRequestIsNeverAnswered) {
    StandinService::AddRule({{"path", "/blob/*"}, {"hold", "image"}});
    const uint64_t id = Start(Url("slow.png"));
    ASSERT_TRUE(StandinService::WaitForWaiting("image", 1));
    downloader_.Cancel(id);
    // Joining must finish while the service still holds the answer, so cancelling stops a blocked
    // transfer instead of waiting for it.
    jobs_.JoinAll();
    EXPECT_TRUE(StandinService::WaitForWaiting("image", 1, std::chrono::milliseconds(0)))
        << "the job must end while the server still holds the answer back";
    PumpMessagesFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(answers_.empty());
    // Neither a copy nor a partial file is left behind.
    EXPECT_TRUE(Entries().empty());
}

// Every path of a cached copy, its partial files' too, must fit the path limit that each open
// is held to: only a name that would pass it becomes the URL's whole digest.
TEST_F(CachedDownloaderTest, AnAddressKeepsItsNameWhereverItsPathsFitThePathLimit) {
    // A partial file adds ".tmp.", the run's 16-digit token, "." and a request id of up to 20 digits.
    constexpr size_t kLongestPartialSuffix = 5 + 16 + 1 + 20;
    const std::string base = StandinService::BaseUrl() + "/blob/10/";
    // The longest segment that keeps its name is MAX_PATH, less one for the terminator, less 42
    // for the partial suffix, less the folder path, less 17 for the 16 digest characters and the
    // underscore.
    const size_t fitting = MAX_PATH - 1 - kLongestPartialSuffix - Folder().size() - 17;
    const struct {
        std::string segment;
        bool keepsName;
    } cases[] = {
        {std::string(120, 'o') + ".png", true},
        {std::string(fitting, 'f'), true},
        {std::string(fitting + 1, 'p'), false},
        {std::string(300, 'n') + ".png", false},
    };
    for (const auto& c : cases) {
        const std::wstring url = utility::utf8ToWide(base + c.segment);
        SCOPED_TRACE(c.segment.size());
        // The segments need no mapping.
        const std::string digest = Digest(base + c.segment);
        const std::wstring expected =
            utility::utf8ToWide(c.keepsName ? digest.substr(0, 16) + "_" + c.segment : digest);
        EXPECT_EQ(downloader_.CachedPath(url), Folder() + expected);
        answers_.clear();
        Start(url);
        ASSERT_TRUE(WaitForAnswers(1));
        EXPECT_TRUE(answers_[0].ok);
        EXPECT_EQ(answers_[0].path, Folder() + expected);
        EXPECT_EQ(ReadFileBytes(Folder() + expected), StandinService::BlobBytes(0, 10));
    }
}

TEST_F(CachedDownloaderTest, APartialFileLeftByAnEarlierRunIsNotResumed) {
    const auto url = Url("icon.png");
    // An earlier run's first request, stopped past the size from which partial files are resumed.
    WriteFileBytes(CachedPath(url) + L".tmp.1", std::string(4194304, 'x'));
    CachedDownloader roomy(Folder(), CachedDownloader::kDefaultSizeLimit,
                           [this](std::function<void()> job) { jobs_.Run(std::move(job)); });
    Start(roomy, url);
    ASSERT_TRUE(WaitForAnswers(1));
    EXPECT_TRUE(answers_[0].ok);
    EXPECT_EQ(ReadFileBytes(CachedPath(url)), StandinService::BlobBytes(0, 10));
    // Only the finished copy remains, so the old partial file was removed as well.
    EXPECT_EQ(Entries(), std::vector<std::wstring>{CachedDownloader::MakeFileName(url)});
}

TEST_F(CachedDownloaderTest, CancellingAHitChangesNothing) {
    const auto url = Url("icon.png");
    WriteFileBytes(CachedPath(url), "cached");
    // A hit is still answered even when it is cancelled right after Start.
    downloader_.Cancel(Start(url));
    ASSERT_TRUE(WaitForAnswers(1));
    EXPECT_TRUE(answers_[0].ok);
}

TEST_F(CachedDownloaderTest, ADownloadFirstEvictsTheOldestFilesDownToTheLimit) {
    const auto now = fs::file_time_type::clock::now();
    const auto place = [&](const wchar_t* name, std::chrono::hours age) {
        WriteFileBytes(folder_.file(name), std::string(100, 'x'));
        // The ages set through last_write_time decide the eviction order.
        fs::last_write_time(folder_.file(name), now - age);
    };
    place(L"d_oldest", std::chrono::hours(30));
    place(L"a_same_age", std::chrono::hours(20));
    place(L"b_same_age", std::chrono::hours(20));
    place(L"c_newest", std::chrono::hours(10));
    const auto url = Url("fresh.png");
    Start(url);
    ASSERT_TRUE(WaitForAnswers(1));
    EXPECT_TRUE(answers_[0].ok);
    // Four 100-byte files make 400 bytes, over the 250 limit. Removing d_oldest leaves 300, still
    // over, so one 20-hour file also goes: a_same_age before b_same_age. That leaves 200 bytes
    // plus the new 10-byte copy.
    std::vector<std::wstring> expected{L"b_same_age", L"c_newest", CachedDownloader::MakeFileName(url)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected);
}

// The error texts that follow each line's fixed words, one per line that begins with them.
std::vector<std::wstring> LoggedErrors(const LogCapture& log, const std::wstring& words) {
    std::vector<std::wstring> errors;
    for (const std::wstring& message : log.messages()) {
        // Only lines that begin with the words count, and the text after the words is kept so
        // tests can check that it is not empty.
        if (message.starts_with(words)) errors.push_back(message.substr(words.size()));
    }
    return errors;
}

// Neither check stops a request: each failure is logged with the system's text and the
// request goes on to the network.
TEST_F(CachedDownloaderTest, FailedCacheAndSizeChecksAreLoggedAndTheRequestGoesOn) {
    const auto url = Url("icon.png");
    const std::wstring key = CachedDownloader::MakeFileName(url).substr(0, 16);
    const std::wstring cacheCheckFailed = L"CachedDownloader: cache check failed for key " + key + L": ";
    const std::wstring sizeCheckFailed = L"CachedDownloader: cache size check failed: ";
    // As in the program, the cache folder lies in the data folder.
    const AppPaths::ScopedOverride data(folder_.path());
    const auto downloader = [this](const wchar_t* name) {
        // Each downloader gets its own cache folder under the data folder.
        return std::make_unique<CachedDownloader>(folder_.file(name) + L"\\", kSizeLimit,
                                                  [this](std::function<void()> job) { jobs_.Run(std::move(job)); });
    };
    {
        SCOPED_TRACE("a cache folder that cannot be listed");
        TempFolder elsewhere;
        // The cache folder is a link to a folder outside the data folder. Each check fails on it
        // and is logged exactly once, and the request still gets an answer.
        const tarnvex::test::UnixFolderLink link(folder_.file(L"linked"), elsewhere.path());
        ASSERT_TRUE(link.made());
        LogCapture log;
        const auto linked = downloader(L"linked");
        Start(*linked, url);
        ASSERT_TRUE(WaitForAnswers(1));
        const auto cacheCheck = LoggedErrors(log, cacheCheckFailed);
        ASSERT_EQ(cacheCheck.size(), 1u);
        EXPECT_FALSE(cacheCheck[0].empty());
        const auto sizeCheck = LoggedErrors(log, sizeCheckFailed);
        ASSERT_EQ(sizeCheck.size(), 1u);
        EXPECT_FALSE(sizeCheck[0].empty());
    }
    {
        SCOPED_TRACE("the first download, before the cache folder exists");
        answers_.clear();
        LogCapture log;
        const auto fresh = downloader(L"imgCache");
        Start(*fresh, url);
        ASSERT_TRUE(WaitForAnswers(1));
        EXPECT_TRUE(answers_[0].ok);
        EXPECT_EQ(ReadFileBytes(fresh->CachedPath(url)), StandinService::BlobBytes(0, 10));
        EXPECT_TRUE(LoggedErrors(log, cacheCheckFailed).empty()) << "a missing copy is no failure";
        const auto sizeCheck = LoggedErrors(log, sizeCheckFailed);
        // The size check fails once on the missing folder, while the download goes on and creates
        // that folder.
        ASSERT_EQ(sizeCheck.size(), 1u);
        EXPECT_FALSE(sizeCheck[0].empty());
    }
    {
        SCOPED_TRACE("an entry of the cache folder whose attributes cannot be read");
        answers_.clear();
        // A name ending in a dot is listed as it stands, but a path made from it loses the dot.
        const std::wstring unreadable = folder_.file(L"imgCache\\stuck.");
        ASSERT_TRUE(utility::UniqueHandle(::CreateFileW((L"\\\\?\\" + unreadable).c_str(), GENERIC_WRITE, 0, nullptr,
                                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
        LogCapture log;
        const auto cache = downloader(L"imgCache");
        Start(*cache, Url("other.png"));
        ASSERT_TRUE(WaitForAnswers(1));
        EXPECT_TRUE(answers_[0].ok);
        const auto stat =
            LoggedErrors(log, L"CachedDownloader: cache size check: failed to stat file " + unreadable + L": ");
        ASSERT_EQ(stat.size(), 1u);
        EXPECT_FALSE(stat[0].empty());
        // The unreadable entry is logged on its own, and the size check as a whole does not fail.
        EXPECT_TRUE(LoggedErrors(log, sizeCheckFailed).empty());
        ::DeleteFileW((L"\\\\?\\" + unreadable).c_str());
    }
}

TEST_F(CachedDownloaderTest, ACacheFolderReplacedByALinkDeletesNothingWhereItPoints) {
    TempFolder elsewhere;
    const auto url = Url("icon.png");
    const std::wstring big = elsewhere.file(L"big_and_old");
    const std::wstring partialName = elsewhere.file(CachedDownloader::MakeFileName(url) + L".tmp.1");
    WriteFileBytes(big, std::string(1000, 'x'));
    fs::last_write_time(big, fs::file_time_type::clock::now() - std::chrono::hours(100));
    WriteFileBytes(partialName, "somebody else's");
    // As in the program, the cache folder lies in the data folder.
    const AppPaths::ScopedOverride data(folder_.path());
    // imgCache becomes a link to elsewhere, which holds an old 1000-byte file that eviction would
    // pick and a file named like this URL's partial download.
    const tarnvex::test::UnixFolderLink link(folder_.file(L"imgCache"), elsewhere.path());
    ASSERT_TRUE(link.made());
    CachedDownloader linked(folder_.file(L"imgCache\\"), kSizeLimit,
                            [this](std::function<void()> job) { jobs_.Run(std::move(job)); });

    Start(linked, url);
    ASSERT_TRUE(WaitForAnswers(1));
    // The request fails, and nothing in elsewhere is deleted, overwritten or created.
    EXPECT_FALSE(answers_[0].ok);
    EXPECT_EQ(ReadFileBytes(big), std::string(1000, 'x'));
    EXPECT_EQ(ReadFileBytes(partialName), "somebody else's");
    EXPECT_FALSE(utility::ufile::exists(elsewhere.file(CachedDownloader::MakeFileName(url))));
}

}  // namespace
