/*
 * Tests UpdateManager end to end against StandinService, an HTTP service steered by per-test
 * rules, with a recording launcher, a fixed clock and a temporary staging root. A check asks the
 * version operation and judges the answer. If an update is offered, it downloads the package into
 * the updates folder, verifies its MD5, saves a record through UpdateMetadataStore, and notifies
 * registered callbacks with an UpdateCheckResult and UpdateInfo. StartPendingUpdate reads that
 * record and refuses wrong paths, names, sizes, versions or signers. Otherwise it copies the
 * package into a folder under the staging root and starts the copy through the launcher. Settle
 * and DrainPostedTasks must run before results are read, because answers and notifications reach
 * the UI thread as posted work.
 */
#include "services/update_manager.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/biz_helper.h"
#include "foundation/crypto/md5.h"
#include "foundation/files/ufile.h"
#include "foundation/strings/strings.h"
#include "foundation/win/win_handle.h"
#include "services/update_downloader.h"
#include "services/update_metadata_store.h"
#include "tests/services/staged_updates.h"
#include "tests/services/update_service_fixture.h"
#include "tests/support/message_pump.h"
#include "tests/support/wait_helpers.h"

namespace {

using tarnvex::test::InstallerReport;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::ReadFileBytes;
using tarnvex::test::StagingFolders;
using tarnvex::test::StandinService;
using tarnvex::test::WriteFileBytes;

constexpr int64_t kNow = 1797200000;
constexpr wchar_t kPackage[] = L"TarnvexSetup_1.2.26.exe";
// These request paths serve both to match rules and to count requests made to the service.
constexpr char kVersionPath[] = "/api/start/pcVersion";
constexpr char kPackagePath[] = "/download/TarnvexSetup_1.2.26.exe";

// The version operation answers with this data instead of the service's own.
nlohmann::json VersionAnswer(const nlohmann::json& data) {
    // The operation's usual envelope wraps the data. The rule answers status 200 with the envelope
    // dumped to a string.
    const nlohmann::json envelope = {{"code", 200}, {"msg", "success"}, {"data", data}, {"time", 1797200000000}};
    return {{"path", kVersionPath}, {"status", 200}, {"body", envelope.dump()}};
}

class UpdateManagerTest : public tarnvex::test::UpdateServiceTest {
protected:
    // One entry per callback call. The info is stored by value, so it survives later changes to
    // the manager's state.
    struct Notification {
        UpdateCheckResult result;
        UpdateInfo info;
    };

    UpdateManagerTest() {
        // Registered in the constructor, so every test records every notification. Each call also
        // checks that delivery happens on the main thread.
        manager_.RegisterCallback(L"recorder", [this](UpdateCheckResult result, const UpdateInfo& info) {
            EXPECT_TRUE(utility::isMainThread());
            notifications_.push_back({result, info});
        });
    }

    // A launcher whose starts are recorded and taken as made; when asked, it really starts
    // the package, or fails.
    UpdateLauncher RecordingLauncher() {
        return UpdateLauncher(&utility::ufile::getExeDir,
                              [this](const UpdateLauncher::ProcessStart& start, DWORD& processId) {
                                  // Only the program path is recorded; tests compare it with the
                                  // staged copies.
                                  shellCalls_.push_back(start.program);
                                  // A failing start sets ERROR_ACCESS_DENIED and never starts
                                  // anything.
                                  if (shellFails_) {
                                      ::SetLastError(ERROR_ACCESS_DENIED);
                                      return false;
                                  }
                                  // With realShell_ false every start is taken as made and nothing
                                  // runs. With realShell_ true the real CreateUpdaterProcess
                                  // starts the copy.
                                  return !realShell_ || UpdateLauncher::CreateUpdaterProcess(start, processId);
                              });
    }

    // The staged copies of the package, one per folder of the staging root.
    std::vector<std::wstring> StagedCopies() const {
        // One path per staging folder, whether or not the copy is still there. Comparing two calls
        // isolates the folders one start created.
        std::vector<std::wstring> copies;
        for (const std::wstring& folder : StagingFolders(staging_.path()))
            copies.push_back(folder + L"\\" + kPackage);
        return copies;
    }

    // A record of the package as the downloader leaves it, for the stand-in's version; the
    // package's MD5 unless another is given.
    static UpdateInfo PackageRecord(const std::wstring& path,
                                    const std::wstring& updateVersion = L"010226",
                                    const std::string& md5 = std::string()) {
        UpdateInfo record;
        // An empty md5 means hashing the file as written, so the record matches whatever bytes a
        // case planted. A given MD5 lets the sparse-file test avoid hashing its large file.
        record.md5 = md5.empty() ? utility::md5::fileHashHex(path) : md5;
        record.downloadPath = path;
        // The address ends in kPackage's name, so the record passes the check that it names the
        // file written for its address.
        record.downloadUrl = L"https://127.0.0.1/download/TarnvexSetup_1.2.26.exe";
        record.updateVersion = updateVersion;
        return record;
    }

    // Waits until the check (and its download) has ended and its notifications ran.
    void Settle() {
        // The message loop must run, because the version answer is handled on this UI thread.
        // Waiting only on state would otherwise never end.
        EXPECT_TRUE(PumpMessagesUntil([&] {
            const UpdateState state = manager_.GetState();
            return state != UpdateState::Checking && state != UpdateState::Downloading;
        }));
        // The notifications run as tasks posted after the state changes, so they are drained
        // before Results is read.
        DrainPostedTasks();
    }

    std::vector<UpdateCheckResult> Results() const {
        std::vector<UpdateCheckResult> results;
        for (const auto& n : notifications_)
            results.push_back(n.result);
        return results;
    }

    // A verified, recorded package, as a user-initiated check leaves it.
    void DownloadOfferedPackage() {
        // The default answer offers an update, so a user-initiated check ends ready. The
        // notifications are cleared afterwards so that a test sees only its own.
        manager_.CheckForUpdatesUserInitiated();
        Settle();
        ASSERT_EQ(manager_.GetState(), UpdateState::ReadyToInstall);
        ASSERT_TRUE(utility::ufile::exists(UpdatesFile(kPackage)));
        notifications_.clear();
    }

    bool HasRecord() const { return utility::ufile::exists(DataFile(L"update_info.json")); }

    bool realShell_ = false;
    bool shellFails_ = false;
    std::vector<std::wstring> shellCalls_;
    std::vector<Notification> notifications_;
    tarnvex::test::TempFolder staging_;
    // Declared last, so it is built after shellCalls_, the flags and staging_ that its lambdas
    // use, and destroyed before them.
    UpdateManager manager_{RecordingLauncher(), [] { return kNow; }, [this] { return staging_.path(); }};
};

// Each case runs once in the background and once user-initiated. Only the user-initiated check
// gets a result, always with an empty UpdateInfo, and no case requests the package.
TEST_F(UpdateManagerTest, OnlyUserInitiatedChecksHearOfNoUpdateFailuresAndUnusableAnswers) {
    const struct {
        const char* name;
        nlohmann::json rule;
        UpdateState state;
        UpdateCheckResult userResult;
        std::wstring logged;
    } cases[] = {
        {"no update", VersionAnswer({{"latestVersion", "1.2.25"}, {"hasNewVersion", 2}}), UpdateState::UpToDate,
         UpdateCheckResult::UpToDate, L"RequestNewVersion: No update available (hasNewVersion=2)"},
        {"request failed",
         {{"path", kVersionPath}, {"status", 500}},
         UpdateState::CheckFailed,
         UpdateCheckResult::CheckFailed,
         L"RequestNewVersion failed: "},
        {"no md5", VersionAnswer({{"hasNewVersion", 1}, {"packageUrl", "https://127.0.0.1/x.exe"}, {"packageMd5", ""}}),
         UpdateState::UnusableAnswer, UpdateCheckResult::CheckFailed,
         L"RequestNewVersion: Missing download URL or MD5, skipping download"},
        {"no url", VersionAnswer({{"hasNewVersion", 1}, {"packageMd5", "5d41402abc4b2a76b9719d911017c592"}}),
         UpdateState::UnusableAnswer, UpdateCheckResult::CheckFailed,
         L"RequestNewVersion: Missing download URL or MD5, skipping download"},
        {"hasNewVersion 0", VersionAnswer({{"hasNewVersion", 0}}), UpdateState::UnusableAnswer,
         UpdateCheckResult::CheckFailed, L"RequestNewVersion: Invalid hasNewVersion value: 0"},
        {"hasNewVersion 3",
         VersionAnswer({{"hasNewVersion", 3},
                        {"packageUrl", "https://127.0.0.1/x.exe"},
                        {"packageMd5", "5d41402abc4b2a76b9719d911017c592"}}),
         UpdateState::UnusableAnswer, UpdateCheckResult::CheckFailed,
         L"RequestNewVersion: Invalid hasNewVersion value: 3"},
        {"hasNewVersion true", VersionAnswer({{"hasNewVersion", true}}), UpdateState::UnusableAnswer,
         UpdateCheckResult::CheckFailed, L"RequestNewVersion: Invalid hasNewVersion value: 0"},
    };
    for (const auto& c : cases) {
        for (const bool userInitiated : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (userInitiated ? ", user-initiated" : ", background"));
            // Reset clears the rules and request counts, so each iteration starts over.
            StandinService::Reset();
            StandinService::AddRule(c.rule);
            notifications_.clear();
            // A local capture holds only this iteration's lines. log_ would still hold earlier
            // iterations' messages.
            tarnvex::test::LogCapture log;
            if (userInitiated)
                manager_.CheckForUpdatesUserInitiated();
            else
                manager_.CheckForUpdatesBackground();
            Settle();
            EXPECT_EQ(manager_.GetState(), c.state);
            EXPECT_TRUE(log.contains(c.logged));
            EXPECT_EQ(Results(),
                      userInitiated ? std::vector<UpdateCheckResult>{c.userResult} : std::vector<UpdateCheckResult>{});
            for (const auto& n : notifications_)
                EXPECT_EQ(n.info, UpdateInfo());
            EXPECT_TRUE(StandinService::Requests(kPackagePath).empty());
        }
    }
}

// The default answer offers 1.2.26. The first notification carries only the answer's fields. The
// second carries the saved record with its path and timestamp.
TEST_F(UpdateManagerTest, AnUpdateIsAnnouncedDownloadedRecordedAndDownloadedAgainByTheNextCheck) {
    manager_.CheckForUpdatesUserInitiated();
    Settle();
    ASSERT_EQ(manager_.GetState(), UpdateState::ReadyToInstall);
    ASSERT_EQ(Results(),
              (std::vector<UpdateCheckResult>{UpdateCheckResult::UpdateFound, UpdateCheckResult::UpdateReady}));
    const std::string md5 = utility::md5::fileHashHex(UpdatesFile(kPackage));
    const std::wstring url = utility::utf8ToWide(StandinService::BaseUrl() + kPackagePath);

    const UpdateInfo& announced = notifications_[0].info;
    EXPECT_EQ(announced.updateVersion, L"1.2.26");
    EXPECT_FALSE(announced.isForceUpdate);
    EXPECT_EQ(announced.downloadUrl, url);
    EXPECT_EQ(announced.md5, md5);
    EXPECT_NE(announced.updateNotes.find(L"\n2. "), std::wstring::npos);
    EXPECT_EQ(announced.downloadPath, L"");
    EXPECT_EQ(announced.displayVersion, L"");
    EXPECT_EQ(announced.downloadTimestamp, 0);

    UpdateInfo saved;
    ASSERT_TRUE(UpdateMetadataStore::GetInstance().Load(saved));
    EXPECT_EQ(notifications_[1].info, saved);
    EXPECT_EQ(saved.downloadPath, UpdatesFile(kPackage));
    EXPECT_EQ(saved.downloadTimestamp, kNow);
    EXPECT_EQ(saved.version, L"");
    EXPECT_EQ(saved.updateNotes, announced.updateNotes);

    // Ready, a background check runs normally: the package comes again, and so does result 2.
    notifications_.clear();
    // Being ready does not stop a background check: it downloads again, making two package
    // requests, and reports UpdateReady with the recorded path.
    manager_.CheckForUpdatesBackground();
    Settle();
    EXPECT_EQ(manager_.GetState(), UpdateState::ReadyToInstall);
    EXPECT_EQ(StandinService::Requests(kPackagePath).size(), 2u);
    ASSERT_EQ(Results(), std::vector<UpdateCheckResult>{UpdateCheckResult::UpdateReady});
    EXPECT_EQ(notifications_[0].info.downloadPath, UpdatesFile(kPackage));
}

TEST_F(UpdateManagerTest, ACheckDuringAnotherCheckOrADownloadOnlyLogsItsSkip) {
    // Only the first version request waits at the "answer" gate. The later check in this test is
    // not held.
    StandinService::AddRule({{"path", kVersionPath}, {"hold", "answer"}, {"times", 1}});
    manager_.CheckForUpdatesBackground();
    // Waiting until the request reaches the gate ensures the first check is still running when the
    // second one arrives.
    ASSERT_TRUE(StandinService::WaitForWaiting("answer", 1));
    manager_.CheckForUpdatesUserInitiated();
    EXPECT_TRUE(log_.contains(L"UpdateManager: Check already in progress, skip this request"));
    StandinService::Release("answer");
    Settle();
    // A single version request shows that the user-initiated check was skipped. Its result would
    // have added UpdateFound.
    EXPECT_EQ(StandinService::Requests(kVersionPath).size(), 1u);
    EXPECT_EQ(Results(), std::vector<UpdateCheckResult>{UpdateCheckResult::UpdateReady});

    notifications_.clear();
    // No times are given, so every package request waits at the "package" gate until it is
    // released.
    StandinService::AddRule({{"path", kPackagePath}, {"hold", "package"}});
    manager_.CheckForUpdatesBackground();
    // The answer is handled on this (UI) thread; the download then waits at the gate.
    ASSERT_TRUE(PumpMessagesUntil([&] { return manager_.GetState() == UpdateState::Downloading; }));
    ASSERT_TRUE(StandinService::WaitForWaiting("package", 1));
    manager_.CheckForUpdatesUserInitiated();
    EXPECT_TRUE(log_.contains(L"UpdateManager: Download already in progress, skip this request"));
    StandinService::Release("package");
    Settle();
    // Two version requests in all: one from each part of this test.
    EXPECT_EQ(StandinService::Requests(kVersionPath).size(), 2u);
    EXPECT_EQ(Results(), std::vector<UpdateCheckResult>{UpdateCheckResult::UpdateReady});
}

TEST_F(UpdateManagerTest, Code3609LeadsToOneUserInitiatedCheck) {
    // With the manager installed, a msgSlotList answer with code 3609 starts a user-initiated
    // check. It is uninstalled before the test ends, while manager_ still exists.
    korvane::BizHelper::SetUserUpdateChecker(&manager_);
    StandinService::AddRule(VersionAnswer({{"latestVersion", "1.2.25"}, {"hasNewVersion", 2}}));
    StandinService::AddRule(
        {{"path", "/api/msg/msgSlotList"}, {"status", 200}, {"body", R"({"code":3609,"msg":"","data":[],"time":0})"}});
    // The callback holds its own copy of the shared_ptr, so the flag lives as long as the callback
    // does.
    auto answered = std::make_shared<bool>(false);
    korvane::BizHelper::GetMsgSlotList(
        [answered](bool, const korvane::ResponseViewListMsg&, const std::string&) { *answered = true; });
    // The answer and the notification may arrive in either order, so the wait is for both.
    EXPECT_TRUE(PumpMessagesUntil([&] { return *answered && !notifications_.empty(); }));
    Settle();
    korvane::BizHelper::SetUserUpdateChecker(nullptr);
    EXPECT_EQ(Results(), std::vector<UpdateCheckResult>{UpdateCheckResult::UpToDate});
    EXPECT_EQ(StandinService::Requests(kVersionPath).size(), 1u);
    EXPECT_TRUE(log_.contains(L"UpdateManager: User initiated check for updates"));
}

TEST_F(UpdateManagerTest, APackageSpoiledOnTheWireIsNeverRecorded) {
    // Both spoil modes end as an MD5 mismatch. Two package requests are expected each time, and
    // neither the record, the package nor its .part file may remain.
    for (const char* spoil : {"tamper", "malformed"}) {
        SCOPED_TRACE(spoil);
        StandinService::Reset();
        StandinService::AddRule({{"path", kPackagePath}, {spoil, true}});
        notifications_.clear();
        tarnvex::test::LogCapture log;
        manager_.CheckForUpdatesUserInitiated();
        Settle();
        EXPECT_EQ(manager_.GetState(), UpdateState::DownloadFailed);
        EXPECT_TRUE(log.contains(L"UpdateDownloader: Download or verification failed: md5 mismatch"));
        EXPECT_EQ(StandinService::Requests(kPackagePath).size(), 2u);
        EXPECT_EQ(Results(),
                  (std::vector<UpdateCheckResult>{UpdateCheckResult::UpdateFound, UpdateCheckResult::CheckFailed}));
        EXPECT_FALSE(HasRecord());
        EXPECT_FALSE(utility::ufile::exists(UpdatesFile(kPackage)));
        EXPECT_FALSE(utility::ufile::exists(UpdatesFile(std::wstring(kPackage) + L".part")));
    }
}

TEST_F(UpdateManagerTest, AFailedDownloadOfAReadyUpdateLeavesItsPackageWholeAndStartable) {
    DownloadOfferedPackage();
    // The package bytes from before the failed download, to show it was left untouched.
    const std::string before = ReadFileBytes(UpdatesFile(kPackage));
    StandinService::AddRule({{"path", kPackagePath}, {"tamper", true}});

    manager_.CheckForUpdatesBackground();
    Settle();
    EXPECT_EQ(manager_.GetState(), UpdateState::DownloadFailed);
    EXPECT_EQ(ReadFileBytes(UpdatesFile(kPackage)), before);
    std::wstring pending;
    EXPECT_TRUE(manager_.HasPendingUpdate(pending));
    UpdateInfo record;
    ASSERT_TRUE(manager_.GetPendingUpdateInfo(record));
    // The kept package still matches its record's MD5, so it can still be started.
    EXPECT_TRUE(VerifyFileMd5(pending, record.md5));
}

TEST_F(UpdateManagerTest, WhatAKilledDownloadLeftIsNeverStarted) {
    utility::ufile::makeDir(UpdatesFile(L""));
    // A .part file without a record is not a pending update.
    WriteFileBytes(UpdatesFile(std::wstring(kPackage) + L".part"), "half a package");
    EXPECT_FALSE(manager_.StartPendingUpdate(UpdateLaunchScenario::kAtStartup));
    EXPECT_TRUE(log_.contains(L"UpdateManager: StartPendingUpdate: no pending update"));
    EXPECT_TRUE(shellCalls_.empty());
}

TEST_F(UpdateManagerTest, APackageAlteredAfterVerificationIsRefusedAndRemoved) {
    DownloadOfferedPackage();
    // One appended byte makes the file differ from the record's MD5. Start is refused, and the
    // record and package are deleted.
    WriteFileBytes(UpdatesFile(kPackage), ReadFileBytes(UpdatesFile(kPackage)) + "!");

    EXPECT_FALSE(manager_.StartPendingUpdate(UpdateLaunchScenario::kAtStartup));
    // LaunchFailed is posted, so it is drained before Results is read.
    DrainPostedTasks();
    EXPECT_TRUE(shellCalls_.empty());
    EXPECT_FALSE(HasRecord());
    EXPECT_FALSE(utility::ufile::exists(UpdatesFile(kPackage)));
    EXPECT_EQ(Results(), std::vector<UpdateCheckResult>{UpdateCheckResult::LaunchFailed});
    EXPECT_TRUE(log_.contains(L"UpdateManager: Refusing to start " + UpdatesFile(kPackage)));
}

// Anyone may write a package and a record naming it with its MD5 into the data folder:
// only one signed by our publisher with our publisher's key starts, and what starts is
// its copy in a folder of its own.
TEST_F(UpdateManagerTest, APlantedPackageStartsOnlyWhenOurPublisherSignedIt) {
    DownloadOfferedPackage();
    const std::string ours = ReadFileBytes(UpdatesFile(kPackage));
    // Each case plants its own bytes, so the downloaded package is removed first.
    ASSERT_TRUE(utility::ufile::removeFile(UpdatesFile(kPackage)));
    std::string oneByteChanged = ours;
    // The lowest bit of the middle byte is flipped, so the signature no longer matches.
    oneByteChanged[oneByteChanged.size() / 2] ^= 1;
    const std::wstring programs = utility::ufile::getExeDir();
    const struct {
        const char* name;
        std::string bytes;
        std::wstring recordVersion;
        bool started;
        std::wstring logged;
    } cases[] = {
        {"unsigned", ReadFileBytes(programs + L"tarnvex_installer.exe"), L"010226", false,
         L"it is not signed by our publisher"},
        {"signed by another publisher", ReadFileBytes(programs + L"tarnvex_installer_stranger.exe"), L"010226", false,
         L"it is not signed by our publisher"},
        {"signed under our publisher's name with another key",
         ReadFileBytes(programs + L"tarnvex_installer_impostor.exe"), L"010226", false,
         L"it is not signed by our publisher"},
        {"ours with one byte changed", oneByteChanged, L"010226", false, L"it is not signed by our publisher"},
        // The record is the user's to write; the package's own version is not.
        {"ours of an older version, under a record claiming 99.0.0",
         ReadFileBytes(programs + L"tarnvex_installer_previous_signed.exe"), L"99.0.0", false,
         L"its own version \"1.2.24.0\" is not newer than this one"},
        {"ours", ours, L"010226", true, L"UpdateManager: Successfully launched updater"},
    };
    const std::wstring planted = UpdatesFile(kPackage);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        WriteFileBytes(planted, c.bytes);
        // The record's MD5 is taken from the planted bytes, so only the signature and version
        // checks can refuse the package.
        ASSERT_TRUE(UpdateMetadataStore::GetInstance().Save(PackageRecord(planted, c.recordVersion)));
        shellCalls_.clear();
        tarnvex::test::LogCapture log;

        // Copies left by earlier cases are subtracted, leaving only what this start staged.
        const std::vector<std::wstring> before = StagedCopies();
        EXPECT_EQ(manager_.StartPendingUpdate(UpdateLaunchScenario::kAtStartup), c.started);
        std::vector<std::wstring> copies = StagedCopies();
        std::erase_if(copies, [&](const std::wstring& copy) {
            return std::find(before.begin(), before.end(), copy) != before.end();
        });
        // A refused copy goes with its folder: what lies under the staging root cannot be
        // removed by the user.
        ASSERT_EQ(copies.size(), c.started ? 1u : 0u);
        EXPECT_EQ(shellCalls_, copies);
        if (c.started) {
            EXPECT_TRUE(ReadFileBytes(copies[0]) == c.bytes);
        }
        // A refused package is deleted; a started one stays in the updates folder.
        EXPECT_EQ(utility::ufile::exists(planted), c.started);
        EXPECT_FALSE(HasRecord());
        EXPECT_TRUE(log.contains(c.logged));
        // Removes the planted file before the next case plants its own bytes.
        utility::ufile::removeFile(planted);
    }
}

TEST_F(UpdateManagerTest, APackageLargerThanTheDownloaderFetchesIsRefusedBeforeItIsCopied) {
    // One byte past the limit, all zeros and sparse, under a record that names its MD5.
    constexpr uint64_t kLimit = 536870912;
    // kLimit matches MaxPackageBytes, as asserted below. The MD5 is the record's claim for the
    // file's content.
    constexpr char kMd5OfLimitAndOneZeros[] = "ea3b62c6b93cb3625a1fd76777985f5a";
    ASSERT_EQ(MaxPackageBytes(), kLimit);
    utility::ufile::makeDir(UpdatesFile(L""));
    const std::wstring planted = UpdatesFile(kPackage);
    {
        // The handle closes at the end of this block, before the manager opens the file.
        // CREATE_NEW fails if the file is already there.
        const utility::UniqueHandle file(
            ::CreateFileW(planted.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        LARGE_INTEGER end{};
        // The end of file is set to kLimit + 1 without writing any data, giving the size one byte
        // past the limit.
        end.QuadPart = static_cast<LONGLONG>(kLimit + 1);
        ASSERT_TRUE(::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(file.get()));
    }
    ASSERT_TRUE(UpdateMetadataStore::GetInstance().Save(PackageRecord(planted, L"010226", kMd5OfLimitAndOneZeros)));

    EXPECT_FALSE(manager_.StartPendingUpdate(UpdateLaunchScenario::kAtStartup));
    DrainPostedTasks();
    // No staging folder is created, so the size is refused before any copy is made.
    EXPECT_TRUE(StagingFolders(staging_.path()).empty());
    EXPECT_TRUE(shellCalls_.empty());
    EXPECT_FALSE(HasRecord());
    EXPECT_FALSE(utility::ufile::exists(planted));
    EXPECT_EQ(Results(), std::vector<UpdateCheckResult>{UpdateCheckResult::LaunchFailed});
    EXPECT_TRUE(log_.contains(L"it is larger than any package the downloader fetches"));
}

// The record may name only the file that the downloader writes for the record's address,
// a program, of a version newer than this one: an older package, even ours and signed,
// would take the user back silently.
TEST_F(UpdateManagerTest, ARecordOfAnotherNameOrOfNoNewerVersionIsRefused) {
    DownloadOfferedPackage();
    const std::string ours = ReadFileBytes(UpdatesFile(kPackage));
    const struct {
        const char* name;
        std::wstring file;
        std::wstring version;
        const wchar_t* logged;
    } cases[] = {
        {"another name", L"Other.exe", L"010226", L"it is not the file the downloader writes for its address"},
        {"the running version", kPackage, L"010225", L"is not newer than this one"},
        {"an older version", kPackage, L"010124", L"is not newer than this one"},
        {"no version", kPackage, L"", L"is not newer than this one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Our verified bytes go under each case's name with a matching record, so only the name or
        // version can cause the refusal.
        WriteFileBytes(UpdatesFile(c.file), ours);
        UpdateInfo record = PackageRecord(UpdatesFile(c.file), c.version);
        ASSERT_TRUE(UpdateMetadataStore::GetInstance().Save(record));
        shellCalls_.clear();

        EXPECT_FALSE(manager_.StartPendingUpdate(UpdateLaunchScenario::kAtStartup));
        EXPECT_TRUE(shellCalls_.empty());
        EXPECT_TRUE(StagedCopies().empty());
        EXPECT_FALSE(HasRecord());
        EXPECT_TRUE(log_.contains(c.logged));
    }
    // A package of the right name whose record names something else is not started either.
    UpdateInfo record = PackageRecord(UpdatesFile(L"Other.exe"));
    record.downloadUrl = L"https://127.0.0.1/download/Other.msi";
    WriteFileBytes(UpdatesFile(L"Other.msi"), ours);
    record.downloadPath = UpdatesFile(L"Other.msi");
    ASSERT_TRUE(UpdateMetadataStore::GetInstance().Save(record));
    EXPECT_FALSE(manager_.StartPendingUpdate(UpdateLaunchScenario::kAtStartup));
    EXPECT_TRUE(log_.contains(L"its name does not end in .exe"));
    EXPECT_TRUE(shellCalls_.empty());
}

TEST_F(UpdateManagerTest, APackageThatSomeoneHoldsOpenWaitsForALaterStart) {
    DownloadOfferedPackage();
    {
        // As a virus scanner holds it: reading, and sharing nothing.
        const utility::UniqueHandle scanner(::CreateFileW(UpdatesFile(kPackage).c_str(), GENERIC_READ, 0, nullptr,
                                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(scanner);
        EXPECT_FALSE(manager_.StartPendingUpdate(UpdateLaunchScenario::kUserRequested));
    }
    DrainPostedTasks();
    EXPECT_TRUE(shellCalls_.empty());
    EXPECT_EQ(Results(), std::vector<UpdateCheckResult>{UpdateCheckResult::LaunchFailed});
    EXPECT_TRUE(HasRecord());
    EXPECT_TRUE(utility::ufile::exists(UpdatesFile(kPackage)));

    // Once it is free, its copy is started.
    manager_.StartPendingUpdate(UpdateLaunchScenario::kUserRequested);
    EXPECT_EQ(shellCalls_, StagedCopies());
    EXPECT_EQ(shellCalls_.size(), 1u);
}

TEST_F(UpdateManagerTest, ARecordNamingAFileOutsideTheUpdatesFolderIsRefusedAndTheFileLeftAlone) {
    utility::ufile::makeDir(UpdatesFile(L""));
    WriteFileBytes(DataFile(L"outside.exe"), "MZ somebody else's program");
    const std::string md5 = utility::md5::fileHashHex(DataFile(L"outside.exe"));
    // An absolute path outside the updates folder, and a path that leaves it through "..". Both
    // are refused and the file keeps its bytes.
    for (const std::wstring& path : {DataFile(L"outside.exe"), UpdatesFile(L"..\\outside.exe")}) {
        SCOPED_TRACE(utility::wideToUtf8(path));
        notifications_.clear();
        UpdateInfo record;
        record.md5 = md5;
        record.downloadPath = path;
        ASSERT_TRUE(UpdateMetadataStore::GetInstance().Save(record));

        EXPECT_FALSE(manager_.StartPendingUpdate(UpdateLaunchScenario::kUserRequested));
        DrainPostedTasks();
        EXPECT_TRUE(shellCalls_.empty());
        EXPECT_FALSE(HasRecord());
        EXPECT_EQ(ReadFileBytes(DataFile(L"outside.exe")), "MZ somebody else's program");
        EXPECT_EQ(Results(), std::vector<UpdateCheckResult>{UpdateCheckResult::LaunchFailed});
    }
}

TEST_F(UpdateManagerTest, AGoodRecordStartsACopyOfOurInstallerSilentlyInAFolderOfItsOwn) {
    DownloadOfferedPackage();
    // The staged copy really runs. Its report in the staging folder shows its command line,
    // arguments and working folder.
    realShell_ = true;

    EXPECT_TRUE(manager_.StartPendingUpdate(UpdateLaunchScenario::kAtStartup));
    EXPECT_FALSE(HasRecord());
    // kAtStartup is logged as scenario 2, which is the scenario that adds -silence.
    EXPECT_TRUE(log_.contains(L"UpdateManager: Successfully launched updater for scenario 2"));

    const std::vector<std::wstring> copies = StagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    // The staging folder is the copy's path up to its last backslash.
    const std::wstring stagingFolder = copies[0].substr(0, copies[0].find_last_of(L'\\'));
    std::string text;
    // The report is read inside the loop; the last non-empty read stays in text.
    ASSERT_TRUE(PumpMessagesUntil([&] { return !(text = InstallerReport(stagingFolder)).empty(); }));
    const std::string programFolder = utility::wideToUtf8(utility::ufile::getExeDir());
    EXPECT_NE(text.find("\ntail=from=update|-silence|path=" + programFolder + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ntoken=from=update\ntoken=-silence\ntoken=path=" + programFolder + "\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nworking_folder=" + utility::wideToUtf8(stagingFolder) + "\n"), std::string::npos) << text;
    // The installer has ended once its copy can go.
    EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return utility::ufile::removeFile(copies[0]); }));
}

TEST_F(UpdateManagerTest, AShellFailureReportsResult4AndKeepsThePackage) {
    DownloadOfferedPackage();
    // The start fails after the copy is made: the record is deleted, the package kept, and the
    // copy removed.
    shellFails_ = true;

    EXPECT_FALSE(manager_.StartPendingUpdate(UpdateLaunchScenario::kUserRequested));
    DrainPostedTasks();
    EXPECT_EQ(shellCalls_.size(), 1u);
    EXPECT_EQ(Results(), std::vector<UpdateCheckResult>{UpdateCheckResult::LaunchFailed});
    EXPECT_FALSE(HasRecord());
    EXPECT_TRUE(utility::ufile::exists(UpdatesFile(kPackage)));
    // Nothing runs from the copy, so it does not stay behind.
    EXPECT_TRUE(StagedCopies().empty());
    EXPECT_TRUE(log_.contains(L"UpdateManager: Failed to launch updater"));
}

TEST_F(UpdateManagerTest, ARecordWhosePackageIsGoneIsDeletedWithoutNotifying) {
    UpdateInfo record;
    // This record has no MD5, and its package was never written. It is deleted without any
    // notification.
    record.downloadPath = UpdatesFile(kPackage);
    ASSERT_TRUE(UpdateMetadataStore::GetInstance().Save(record));
    EXPECT_FALSE(manager_.StartPendingUpdate(UpdateLaunchScenario::kAtStartup));
    DrainPostedTasks();
    EXPECT_FALSE(HasRecord());
    EXPECT_TRUE(notifications_.empty());
    EXPECT_TRUE(shellCalls_.empty());
}

TEST_F(UpdateManagerTest, PeriodicCheckStartsWithABackgroundCheckThatReportsOnlyAReadyPackage) {
    // Starting the periodic check runs one background check at once. It is stopped before the
    // assertions so that no later check adds requests.
    manager_.StartPeriodicCheck();
    Settle();
    manager_.StopPeriodicCheck();
    EXPECT_EQ(StandinService::Requests(kVersionPath).size(), 1u);
    EXPECT_EQ(manager_.GetState(), UpdateState::ReadyToInstall);
    EXPECT_EQ(Results(), std::vector<UpdateCheckResult>{UpdateCheckResult::UpdateReady});
}

TEST_F(UpdateManagerTest, ListenersAreKeptByNameAndEmptyOnesAreSkipped) {
    // A second registration under "main" replaces the first. A null callback and the unregistered
    // "gone" are never called. "once" unregisters itself during its call, so it hears only the
    // first report.
    std::vector<std::string> heard;
    manager_.RegisterCallback(L"main", [&](UpdateCheckResult, const UpdateInfo&) { heard.push_back("first"); });
    manager_.RegisterCallback(L"main", [&](UpdateCheckResult, const UpdateInfo&) { heard.push_back("second"); });
    manager_.RegisterCallback(L"empty", nullptr);
    manager_.RegisterCallback(L"gone", [&](UpdateCheckResult, const UpdateInfo&) { heard.push_back("gone"); });
    manager_.UnregisterCallback(L"gone");
    manager_.RegisterCallback(L"once", [&](UpdateCheckResult, const UpdateInfo&) {
        heard.push_back("once");
        manager_.UnregisterCallback(L"once");
    });
    // A refused start is reported to every listener, twice here.
    WriteFileBytes(DataFile(L"outside.exe"), "MZ");
    for (int i = 0; i < 2; ++i) {
        UpdateInfo record;
        record.downloadPath = DataFile(L"outside.exe");
        ASSERT_TRUE(UpdateMetadataStore::GetInstance().Save(record));
        EXPECT_FALSE(manager_.StartPendingUpdate(UpdateLaunchScenario::kUserRequested));
        DrainPostedTasks();
    }
    // Sorted because the order in which listeners are called is not checked. The constructor's
    // recorder gives the two results.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"once", "second", "second"}));
    EXPECT_EQ(Results(),
              (std::vector<UpdateCheckResult>{UpdateCheckResult::LaunchFailed, UpdateCheckResult::LaunchFailed}));
}

}  // namespace
