#include "foundation/net/file_downloader.h"

#include <filesystem>
#include <future>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/net/ca_bundle.h"
#include "tests/support/patience.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/temp_folder.h"

namespace {

using tarnvex::test::ReadFileBytes;
using tarnvex::test::StandinService;
using tarnvex::test::StandinServiceTest;
using tarnvex::test::TempFolder;
using tarnvex::test::WriteFileBytes;

constexpr uint64_t kResumeThreshold = 4194304;
constexpr uint64_t kBlobSize = kResumeThreshold + 300000;

class KvCurlDownloaderTest : public StandinServiceTest {
protected:
    std::string BlobUrl(uint64_t size = kBlobSize) {
        return StandinService::BaseUrl() + "/blob/" + std::to_string(size);
    }
    bool Download(const std::string& url, KvCurlDownloader::CancelFlag cancel = nullptr) {
        return KvCurlDownloader().downloadFile(file_, url, std::move(cancel));
    }
    std::string SentRange() {
        const auto requests = StandinService::Requests();
        EXPECT_FALSE(requests.empty());
        for (const auto& header : requests.back()["headers"]) {
            if (header[0] == "Range") return header[1];
        }
        return "";
    }

    TempFolder folder_;
    const std::wstring file_ = folder_.file(L"download.bin");
};

TEST_F(KvCurlDownloaderTest, ANewFileIsDownloadedWhole) {
    EXPECT_TRUE(Download(BlobUrl()));
    EXPECT_EQ(ReadFileBytes(file_), StandinService::BlobBytes(0, kBlobSize));
    EXPECT_EQ(SentRange(), "");
}

TEST_F(KvCurlDownloaderTest, APartialFileBelowFourMebibytesStartsAgain) {
    WriteFileBytes(file_, std::string(kResumeThreshold - 1, 'x'));
    EXPECT_TRUE(Download(BlobUrl()));
    EXPECT_EQ(SentRange(), "");
    EXPECT_EQ(ReadFileBytes(file_), StandinService::BlobBytes(0, kBlobSize));
}

TEST_F(KvCurlDownloaderTest, APartialFileOfFourMebibytesIsResumedWithARange) {
    WriteFileBytes(file_, StandinService::BlobBytes(0, kResumeThreshold));
    EXPECT_TRUE(Download(BlobUrl()));
    EXPECT_EQ(SentRange(), "bytes=4194304-");
    EXPECT_EQ(ReadFileBytes(file_), StandinService::BlobBytes(0, kBlobSize));
}

TEST_F(KvCurlDownloaderTest, AResumeFollowsRedirectsBeforeAppending) {
    StandinService::AddRule({{"path", "/old"}, {"redirect", "/blob/" + std::to_string(kBlobSize)}});
    WriteFileBytes(file_, StandinService::BlobBytes(0, kResumeThreshold));
    EXPECT_TRUE(Download(StandinService::BaseUrl() + "/old"));
    EXPECT_EQ(ReadFileBytes(file_), StandinService::BlobBytes(0, kBlobSize));
}

TEST_F(KvCurlDownloaderTest, AServerIgnoringTheRangeGetsTheFileRewritten) {
    StandinService::AddRule({{"path", "/blob/*"}, {"range", "ignore"}});
    WriteFileBytes(file_, std::string(kResumeThreshold, 'x'));
    EXPECT_TRUE(Download(BlobUrl()));
    EXPECT_EQ(SentRange(), "bytes=4194304-");
    EXPECT_EQ(ReadFileBytes(file_), StandinService::BlobBytes(0, kBlobSize));
}

TEST_F(KvCurlDownloaderTest, AnHttpErrorFailsAndKeepsThePartialFileUnchanged) {
    StandinService::AddRule({{"path", "/blob/*"}, {"status", 500}, {"body", "<html>server error</html>"}});
    const std::string partial = StandinService::BlobBytes(0, kResumeThreshold);
    WriteFileBytes(file_, partial);
    EXPECT_FALSE(Download(BlobUrl()));
    const std::string kept = ReadFileBytes(file_);
    EXPECT_EQ(kept.size(), partial.size()) << "the error page must not be appended";
    EXPECT_TRUE(kept == partial);

    StandinService::Reset();
    EXPECT_TRUE(Download(BlobUrl()));
    EXPECT_EQ(ReadFileBytes(file_), StandinService::BlobBytes(0, kBlobSize));
}

TEST_F(KvCurlDownloaderTest, CancellingStopsTheTransferAndLeavesThePartialFile) {
    StandinService::AddRule({{"path", "/blob/*"}, {"stream", {{"chunk", 65536}, {"delay_ms", 100}}}});
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto done = std::async(std::launch::async, [&] { return Download(BlobUrl(), cancel); });
    while (done.wait_for(std::chrono::milliseconds(20)) == std::future_status::timeout) {
        std::error_code error;
        if (std::filesystem::file_size(file_, error) > 0 && !error) break;
    }
    cancel->store(true);
    EXPECT_FALSE(done.get());
    const uint64_t kept = std::filesystem::file_size(file_);
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, kBlobSize);
    EXPECT_EQ(ReadFileBytes(file_), StandinService::BlobBytes(0, kept));
}

// A server that stops sending, before its answer or inside the body, holds no transfer
// for good: the stall limit gives it up, and cancelling ends it without waiting for data.
TEST_F(KvCurlDownloaderTest, AStalledTransferEndsWhileTheServerStillHoldsIt) {
    const nlohmann::json beforeTheAnswer = {{"path", "/blob/*"}, {"hold", "stall"}};
    const nlohmann::json insideTheBody = {{"path", "/blob/*"}, {"stream", {{"chunk", 1000}, {"hold", "stall"}}}};
    constexpr std::chrono::seconds kNeverReached{600};
    struct Case {
        const char* name;
        nlohmann::json rule;
        std::chrono::seconds rateWindow;
        bool cancel;
    };
    for (const Case& c : {Case{"stalled before the answer", beforeTheAnswer, std::chrono::seconds(1), false},
                          Case{"stalled inside the body", insideTheBody, std::chrono::seconds(1), false},
                          Case{"cancelled before the answer", beforeTheAnswer, kNeverReached, true},
                          Case{"cancelled inside the body", insideTheBody, kNeverReached, true}}) {
        SCOPED_TRACE(c.name);
        StandinService::Reset();
        StandinService::AddRule(c.rule);
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        auto done = std::async(std::launch::async, [&] {
            return KvCurlDownloader({.rateWindow = c.rateWindow}).downloadFile(file_, BlobUrl(), cancel);
        });
        ASSERT_TRUE(StandinService::WaitForWaiting("stall", 1));
        if (c.cancel) cancel->store(true);
        EXPECT_FALSE(done.get());
        EXPECT_TRUE(StandinService::WaitForWaiting("stall", 1, std::chrono::milliseconds(0)))
            << "the transfer must end while the server still holds the rest back";
    }
}

// A server that trickles data, or never accepts the connection, would hold a worker for
// hours: the minimum average rate, the total time and the connect timeout give it up.
TEST_F(KvCurlDownloaderTest, ATricklingOrUnreachableServerIsGivenUp) {
    struct Case {
        const char* name;
        std::string url;
        nlohmann::json rule;
    };
    const Case cases[] = {
        {"trickling 100 bytes a second",
         BlobUrl(),
         {{"path", "/blob/*"}, {"stream", {{"chunk", 10}, {"delay_ms", 100}}}}},
        {"trickling 4000 bytes a second, above the minimum rate, past the total time",
         BlobUrl(),
         {{"path", "/blob/*"}, {"stream", {{"chunk", 400}, {"delay_ms", 100}}}}},
        {"never connecting", StandinService::StallingBaseUrl() + "/blob/10", nullptr},
    };
    const KvCurlDownloader::Limits limits{.connectTimeout = std::chrono::milliseconds(300),
                                          .minBytesPerSecond = 1024,
                                          .rateWindow = std::chrono::seconds(1),
                                          .totalTime = std::chrono::seconds(2)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandinService::Reset();
        if (!c.rule.is_null()) StandinService::AddRule(c.rule);
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        auto done =
            std::async(std::launch::async, [&] { return KvCurlDownloader(limits).downloadFile(file_, c.url, cancel); });
        const bool givenUp = done.wait_for(tarnvex::test::kPatience) == std::future_status::ready;
        cancel->store(true);  // a transfer still running ends now, so that the test fails instead of hanging
        EXPECT_FALSE(done.get());
        EXPECT_TRUE(givenUp);
    }
}

TEST_F(KvCurlDownloaderTest, AFileLargerThanItsPurposeAllowsIsRefused) {
    struct Case {
        uint64_t size;
        bool partial;
        bool ok;
    };
    for (const Case& c : {Case{1000, false, true}, Case{1001, false, false}, Case{kBlobSize, true, false},
                          Case{kResumeThreshold + 1000, true, true}}) {
        SCOPED_TRACE(c.size);
        if (c.partial) WriteFileBytes(file_, StandinService::BlobBytes(0, kResumeThreshold));
        const uint64_t limit = c.partial ? kResumeThreshold + 1000 : 1000;
        EXPECT_EQ(KvCurlDownloader({.maxBytes = limit}).downloadFile(file_, BlobUrl(c.size), nullptr), c.ok);
        EXPECT_LE(std::filesystem::file_size(file_), limit);
        std::filesystem::remove(file_);
    }
}

TEST_F(KvCurlDownloaderTest, ARedirectFromHttpsToPlainHttpIsRefused) {
    StandinService::AddRule({{"path", "/old"}, {"redirect", StandinService::PlainBaseUrl() + "/blob/10"}});
    EXPECT_FALSE(Download(StandinService::BaseUrl() + "/old"));
    EXPECT_TRUE(StandinService::Requests("/blob/10").empty());
}

TEST_F(KvCurlDownloaderTest, WithoutABundleNothingIsSentAndTheFileIsUntouched) {
    utility::CaBundle::Clear();
    const std::string partial(kResumeThreshold - 1, 'x');
    WriteFileBytes(file_, partial);
    EXPECT_FALSE(Download(BlobUrl()));
    EXPECT_EQ(ReadFileBytes(file_), partial);
    EXPECT_TRUE(StandinService::Requests().empty());
}

TEST_F(KvCurlDownloaderTest, AServerCertifiedByAnotherCaIsRefused) {
    EXPECT_FALSE(Download(StandinService::ForeignBaseUrl() + "/blob/10"));
    EXPECT_TRUE(StandinService::Requests().empty());
}

}  // namespace
