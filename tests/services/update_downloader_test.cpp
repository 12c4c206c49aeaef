#include "services/update_downloader.h"

#include <windows.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/biz_helper.h"
#include "foundation/crypto/md5.h"
#include "foundation/files/app_paths.h"
#include "foundation/files/ufile.h"
#include "foundation/strings/strings.h"
#include "foundation/win/win_handle.h"
#include "tests/services/update_service_fixture.h"
#include "tests/support/programs/unix_shell.h"

namespace {

using tarnvex::test::StandinService;

struct Outcome {
    bool called = false;
    bool ok = false;
    std::wstring path;
    std::string error;
    DWORD threadId = 0;
};

std::string BlobMd5(uint64_t size) {
    const std::string bytes = StandinService::BlobBytes(0, size);
    std::string hex;
    utility::md5::hashHex(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int64_t>(bytes.size()),
                          hex);
    return hex;
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(::toupper(static_cast<unsigned char>(c)));
    return text;
}

class UpdateDownloaderTest : public tarnvex::test::UpdateServiceTest {
protected:
    Outcome Download(const std::string& url, const std::string& md5, int retries) {
        auto outcome = std::make_shared<Outcome>();
        const uint64_t id = downloader_.StartDownload(
            url, md5,
            [outcome](bool ok, const std::wstring& path, const std::string& error) {
                *outcome = {true, ok, path, error, ::GetCurrentThreadId()};
            },
            retries);
        EXPECT_EQ(id, ++lastId_);
        EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return outcome->called; }));
        EXPECT_EQ(outcome->threadId, ::GetCurrentThreadId()) << "not delivered on the UI thread";
        return *outcome;
    }

    static std::string Blob(uint64_t size, const std::string& name) {
        return StandinService::BaseUrl() + "/blob/" + std::to_string(size) + "/" + name;
    }

    std::vector<uint32_t> pauses_;
    UpdateDownloader downloader_{[this](uint32_t milliseconds) { pauses_.push_back(milliseconds); }};
    uint64_t lastId_ = 0;
};

TEST_F(UpdateDownloaderTest, RetriesOnceAfterAFailedTransferOrCheckAndKeepsTheFirstErrorText) {
    const std::string path = "/blob/1000/TarnvexSetup.exe";
    const std::string md5 = BlobMd5(1000);
    const nlohmann::json failOnce = {{"path", path}, {"status", 500}, {"times", 1}};
    const nlohmann::json failAlways = {{"path", path}, {"status", 500}};
    const struct {
        const char* name;
        nlohmann::json rule;  // null: none
        std::string md5;
        int retries;
        size_t transfers;
        bool ok;
        std::string error;
    } cases[] = {
        {"no retry, failing", failAlways, md5, 0, 1, false, "download failed"},
        {"one retry, failing", failAlways, md5, 1, 2, false, "download failed"},
        {"failure then success", failOnce, md5, 1, 2, true, "download failed"},
        {"success at once", nullptr, md5, 1, 1, true, ""},
        {"upper-case md5", nullptr, Upper(md5), 0, 1, true, ""},
        {"wrong md5", nullptr, BlobMd5(999), 1, 2, false, "md5 mismatch"},
        {"empty md5", nullptr, "", 0, 1, false, "md5 mismatch"},
        {"mismatch then failed transfer",
         {{"path", path}, {"status", 500}, {"times", 1}},
         BlobMd5(999),
         1,
         2,
         false,
         "md5 mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandinService::Reset();
        utility::ufile::removeFile(UpdatesFile(L"TarnvexSetup.exe"));
        if (!c.rule.is_null()) StandinService::AddRule(c.rule);
        const Outcome outcome = Download(StandinService::BaseUrl() + path, c.md5, c.retries);
        EXPECT_EQ(StandinService::Requests(path).size(), c.transfers);
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.path, c.ok ? UpdatesFile(L"TarnvexSetup.exe") : L"");
        EXPECT_EQ(utility::ufile::exists(UpdatesFile(L"TarnvexSetup.exe")), c.ok);
        EXPECT_FALSE(utility::ufile::exists(UpdatesFile(L"TarnvexSetup.exe.part")));
    }
    EXPECT_TRUE(pauses_.empty());
}

TEST_F(UpdateDownloaderTest, TheOfferedPackageVerifiesAgainstTheVersionAnswersMd5) {
    auto version = std::make_shared<korvane::ResponseViewUpdateInfoVo>();
    auto answered = std::make_shared<bool>(false);
    korvane::BizHelper::RequestNewVersion(
        [version, answered](bool, const korvane::ResponseViewUpdateInfoVo& response, const std::string&) {
            *version = response;
            *answered = true;
        });
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return *answered; }));
    const std::string url = utility::wideToUtf8(version->data.packageUrl);
    ASSERT_EQ(url, StandinService::BaseUrl() + "/download/TarnvexSetup_1.2.26.exe");

    const Outcome outcome = Download(url, Upper(utility::wideToUtf8(version->data.packageMd5)), 1);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.path, UpdatesFile(L"TarnvexSetup_1.2.26.exe"));
    EXPECT_EQ(utility::md5::fileHashHex(outcome.path), utility::wideToUtf8(version->data.packageMd5));
    EXPECT_TRUE(log_.contains(L"UpdateDownloader: Download and verification complete: " + outcome.path));
}

TEST_F(UpdateDownloaderTest, AnOldFileIsDeletedFirstAndNeverResumed) {
    utility::ufile::makeDir(UpdatesFile(L""));
    // Large enough for the transfer to resume it, were it left in place.
    tarnvex::test::WriteFileBytes(UpdatesFile(L"TarnvexSetup.exe.part"), std::string(5u << 20, 'x'));
    tarnvex::test::WriteFileBytes(UpdatesFile(L"TarnvexSetup.exe"), "an older package");

    const Outcome outcome = Download(Blob(6u << 20, "TarnvexSetup.exe"), BlobMd5(6u << 20), 0);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(utility::md5::fileHashHex(outcome.path), BlobMd5(6u << 20));
    const nlohmann::json requests = StandinService::Requests("/blob/6291456/TarnvexSetup.exe");
    ASSERT_EQ(requests.size(), 1u);
    for (const auto& header : requests[0]["headers"])
        EXPECT_NE(header[0].get<std::string>(), "Range");
}

TEST_F(UpdateDownloaderTest, PackageNameComesFromTheUrl) {
    const Outcome slash = Download(StandinService::BaseUrl() + "/blob/64/", BlobMd5(64), 0);
    ASSERT_TRUE(slash.ok) << slash.error;
    EXPECT_EQ(slash.path, UpdatesFile(L"tarnvexinstaller.exe"));

    const Outcome query = Download(Blob(64, "Setup%20(1).exe") + "?sig=ab", BlobMd5(64), 0);
    ASSERT_TRUE(query.ok) << query.error;
    EXPECT_EQ(query.path, UpdatesFile(L"Setup_20_1_.exe"));
}

TEST_F(UpdateDownloaderTest, AFolderThatCannotBeMadeSendsNoRequest) {
    tarnvex::test::WriteFileBytes(DataFile(L"not_a_folder"), "");
    const AppPaths::ScopedOverride unusable(DataFile(L"not_a_folder\\data"));

    const Outcome outcome = Download(Blob(64, "TarnvexSetup.exe"), BlobMd5(64), 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.path, L"");
    EXPECT_EQ(outcome.error, "failed to create updates directory");
    EXPECT_TRUE(log_.contains(L"UpdateDownloader: Failed to create updates directory (Error: "));
    EXPECT_TRUE(StandinService::Requests().empty());
}

TEST_F(UpdateDownloaderTest, AFileThatCannotBeDeletedIsTriedFiveTimesWithPausesBetween) {
    utility::ufile::makeDir(UpdatesFile(L""));
    tarnvex::test::WriteFileBytes(UpdatesFile(L"TarnvexSetup.exe.part"), "held");
    const utility::UniqueHandle held(::CreateFileW(UpdatesFile(L"TarnvexSetup.exe.part").c_str(), GENERIC_READ,
                                                   FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                                   nullptr));
    ASSERT_TRUE(held);

    const Outcome outcome = Download(Blob(64, "TarnvexSetup.exe"), BlobMd5(64), 0);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "download failed");
    // Four pauses before the attempt and four after it.
    EXPECT_EQ(pauses_, std::vector<uint32_t>(8, 500u));
    EXPECT_EQ(tarnvex::test::ReadFileBytes(UpdatesFile(L"TarnvexSetup.exe.part")), "held");
    EXPECT_FALSE(utility::ufile::exists(UpdatesFile(L"TarnvexSetup.exe")));
}

// A folder of the profile on the way to the data folder swapped for a link that leads out
// of it, as any process of the user may: the program, which may hold the administrator's
// token, makes no updates folder where the link leads and fetches nothing.
TEST_F(UpdateDownloaderTest, NoUpdatesFolderIsMadeThroughALinkOnTheWayToTheDataFolder) {
    const std::wstring roaming = utility::ufile::getAppDataDir();
    ASSERT_FALSE(roaming.empty());
    const tarnvex::test::TempFolder profilePart(roaming);
    // Outside the profile, on Windows as under Wine.
    const tarnvex::test::TempFolder elsewhere(L"C:\\ProgramData");
    const struct {
        const wchar_t* link;        // in the profile
        const wchar_t* target;      // elsewhere
        const wchar_t* dataFolder;  // in the profile
        const wchar_t* leadsTo;     // elsewhere, where the data folder leads; it exists
    } cases[] = {
        {L"Roaming", L"roaming", L"Roaming\\Tarnvex", L"roaming\\Tarnvex"},
        {L"Tarnvex", L"data", L"Tarnvex", L"data"},
    };
    size_t refused = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(utility::wideToUtf8(c.link));
        ASSERT_TRUE(utility::ufile::makeDir(elsewhere.file(c.leadsTo)));
        const tarnvex::test::UnixFolderLink link(profilePart.file(c.link), elsewhere.file(c.target));
        ASSERT_TRUE(link.made());
        const std::wstring data = profilePart.file(c.dataFolder);
        const AppPaths::ScopedOverride linked(data);

        const Outcome outcome = Download(Blob(64, "TarnvexSetup.exe"), BlobMd5(64), 1);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.path, L"");
        EXPECT_EQ(outcome.error, "failed to create updates directory");
        EXPECT_TRUE(log_.contains(L"UpdateDownloader: Creating updates directory: " + data + L"\\updates\\"));
        EXPECT_EQ(log_.count(L"UpdateDownloader: Failed to create updates directory (Error: 1920)"), ++refused);
        EXPECT_FALSE(utility::ufile::exists(elsewhere.file(std::wstring(c.leadsTo) + L"\\updates")));
    }
    EXPECT_TRUE(StandinService::Requests().empty());
}

// The updates folder replaced by a link once the package was in place: the program, which
// may hold the administrator's token, reads nothing of where it leads, and so never logs the
// digest of a file the user could not read.
TEST_F(UpdateDownloaderTest, APackageIsNeverHashedThroughALinkUnderTheDataFolder) {
    tarnvex::test::TempFolder elsewhere;
    const std::string secret = "somebody else's";
    tarnvex::test::WriteFileBytes(elsewhere.file(L"TarnvexSetup.exe"), secret);
    std::string digest;
    ASSERT_TRUE(utility::md5::hashHex(reinterpret_cast<const unsigned char*>(secret.data()),
                                      static_cast<int64_t>(secret.size()), digest));
    const tarnvex::test::UnixFolderLink link(DataFile(L"updates"), elsewhere.path());
    ASSERT_TRUE(link.made());

    EXPECT_FALSE(VerifyFileMd5(UpdatesFile(L"TarnvexSetup.exe"), digest));
    EXPECT_FALSE(VerifyFileMd5(UpdatesFile(L"TarnvexSetup.exe"), BlobMd5(64)));
    EXPECT_TRUE(log_.contains(L"UpdateDownloader: Failed to compute MD5 for " + UpdatesFile(L"TarnvexSetup.exe")));
    EXPECT_FALSE(log_.contains(utility::utf8ToWide(digest)));
}

}  // namespace
