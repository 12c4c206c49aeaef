/*
 * Tests a model that loads a channel name and id from a registry key and from files beside the
 * program, reads the environment option from a command line, and between Start and Stop owns the
 * shortcut, Steam and Epic discovery services while asking its neighbours for a catalogue,
 * signatures and trending searches. FakeNeighbours stands in for every outward call: it counts
 * calls and keeps each answer's callback, so a test can answer late, fail, or answer after Stop.
 * Catalogue answers take effect through a task on the main thread, so tests pump messages before
 * checking them. ChannelSourcesFixture clears the test key around each test and supplies a
 * temporary program folder.
 */
#include "app/model/vostrel_model.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/program_discovery.h"
#include "discovery/platforms/epic_monitor.h"
#include "discovery/platforms/steam_monitor.h"
#include "discovery/shortcuts/shortcut_manager.h"
#include "foundation/files/app_paths.h"
#include "foundation/strings/strings.h"
#include "foundation/win/win_handle.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/fakes/registry_writes.h"
#include "tests/support/message_pump.h"
#include "tests/support/programs/unix_shell.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/shortcut_folders.h"
#include "tests/support/temp_folder.h"

namespace {

using korvane::ApiEnv;
using tarnvex::test::LogCapture;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::ScopedMainThread;
using tarnvex::test::ShortcutFolders;
using tarnvex::test::TempFolder;
using tarnvex::test::WriteFileBytes;

// The fixture deletes this key before and after each test, so values written by one case never
// reach the next.
constexpr wchar_t kTestKey[] = L"Software\\TarnvexTests\\VostrelModel";

// Callbacks in the order the model asked for them: index 0 is the request made by Start, and each
// timer tick appends one more.
template <typename Response>
using Pending = std::vector<korvane::BizCallback<Response>>;

// Records what the model asks of its neighbours and keeps the answers' callbacks for the
// test to call. The discovery services are real, over the test's folders.
class FakeNeighbours final : public VostrelModel::Neighbours {
public:
    // folders_ is held by reference, so the ShortcutFolders passed in must outlive this fake;
    // VostrelModelTest declares its folders_ before fake_ for that reason.
    explicit FakeNeighbours(const ShortcutFolders& folders, const std::wstring& epicFolder)
        : folders_(folders), epicFolder_(epicFolder) {}

    std::unique_ptr<ShortcutManager> MakeShortcutManager() override {
        // Each call builds a fresh manager over the test's shortcut folders, with the test helper
        // passed as its wait function.
        return std::make_unique<ShortcutManager>(folders_.folders(), tarnvex::test::WaitForFilesInPlace);
    }
    std::unique_ptr<SteamMonitor> MakeSteamMonitor() override {
        SteamMonitor::Options options;
        // With an empty list the monitor has no registry location to look in, so Steam folders
        // come only from what the test arranges.
        options.registryLocations = {};
        options.sleep = tarnvex::test::WaitForFilesInPlace;
        return std::make_unique<SteamMonitor>(options);
    }
    std::unique_ptr<EPICMonitor> MakeEpicMonitor() override {
        // The monitor reads the test's own temporary folder, where
        // DiscoveryServesTheModelsServicesOnlyWhileStarted writes a .item manifest.
        return std::make_unique<EPICMonitor>(epicFolder_, tarnvex::test::WaitForFilesInPlace);
    }
    // Every call is recorded in order, including repeats of the same value, which
    // SetCommandLinePublishesTheEnvironmentEveryTime relies on.
    void PublishEnvironment(ApiEnv env) override { published.push_back(env); }
    // No real timer is started; calling ticks[0] stands in for one firing.
    // StartsOnceAndStopsOnceOnlyAfterStart expects 3600000 ms, one hour.
    void StartRepeating(utility::MainThreadTimerKey&, uint32_t intervalMs, std::function<void()> callback) override {
        intervals.push_back(intervalMs);
        ticks.push_back(std::move(callback));
    }
    void StopRepeating(utility::MainThreadTimerKey&) override { ++timerStops; }
    // Decides whether the model calls InitUserCentre before signing in; it is false unless a test
    // sets it.
    bool HasUserCentreSid() override { return hasSid; }
    // The completion is kept so the test can report any status to it later, or after Stop.
    void InitUserCentre(std::function<void(const utility::RESTTaskResult&)> completion) override {
        initCompletions.push_back(std::move(completion));
    }
    void AutoLogin() override { ++autoLogins; }
    void AddLoginListener(const std::wstring& name, std::function<void(bool)>) override {
        loginListeners.push_back(name);
    }
    void GetAllPcGames(korvane::BizCallback<korvane::ResponseViewListGameListPcVo> callback) override {
        catalogues.push_back(std::move(callback));
    }
    void GetAllPcGameSignatures(korvane::BizCallback<std::string> callback) override {
        signatures.push_back(std::move(callback));
    }
    void GetTrendingSearch(korvane::BizCallback<korvane::ResponseViewTrendingSearchVo> callback) override {
        trending.push_back(std::move(callback));
    }
    void EnsureRecommendedGames() override { ++recommended; }
    // One list per applied catalogue; ApplyCatalogue waits for this vector to grow by one.
    void SetSupportedGameList(const std::vector<korvane::GameListPcVo>& games) override {
        supportedLists.push_back(games);
    }
    // Only signature texts the model accepts arrive here; the signatures test counts entries to
    // see which were kept.
    void SetSignData(const std::string& text) override { signData.push_back(text); }
    void StartUpdateChecks() override { ++updateStarts; }
    void StopUpdateChecks() override { ++updateStops; }
    void StartLatencyProber() override { ++proberStarts; }

    // Public so tests read and set them directly; counters start at zero and lists empty, so a
    // fresh fake shows no calls.
    std::vector<ApiEnv> published;
    std::vector<uint32_t> intervals;
    std::vector<std::function<void()>> ticks;
    int timerStops = 0;
    bool hasSid = false;
    std::vector<std::function<void(const utility::RESTTaskResult&)>> initCompletions;
    int autoLogins = 0;
    std::vector<std::wstring> loginListeners;
    Pending<korvane::ResponseViewListGameListPcVo> catalogues;
    Pending<std::string> signatures;
    Pending<korvane::ResponseViewTrendingSearchVo> trending;
    int recommended = 0;
    std::vector<std::vector<korvane::GameListPcVo>> supportedLists;
    std::vector<std::string> signData;
    int updateStarts = 0;
    int updateStops = 0;
    int proberStarts = 0;

private:
    // A reference, not a copy: the fake must not outlive the ShortcutFolders given to its
    // constructor.
    const ShortcutFolders& folders_;
    const std::wstring epicFolder_;
};

// Builds one startup entry of a catalogue game; its type and distribute values decide which of
// SplitCatalogue's lists the game lands in.
korvane::PcStartupVo Entry(int32_t type, int32_t distribute, const std::wstring& shortcut, const std::wstring& exe) {
    korvane::PcStartupVo entry;
    entry.startupType = type;
    entry.distributeType = distribute;
    entry.shortcut = shortcut;
    entry.exePath = exe;
    return entry;
}

korvane::GameListPcVo Game(int32_t id, std::vector<korvane::PcStartupVo> startup) {
    korvane::GameListPcVo game;
    game.id = id;
    game.startup = std::move(startup);
    return game;
}

korvane::ResponseViewListGameListPcVo Catalogue(std::vector<korvane::GameListPcVo> games) {
    korvane::ResponseViewListGameListPcVo response;
    response.data = std::move(games);
    return response;
}

// Keeps order and duplicates, so lists in which a game appears more than once can be compared by
// id.
std::vector<int32_t> IdsOf(const std::vector<korvane::GameListPcVo>& games) {
    std::vector<int32_t> ids;
    for (const auto& game : games)
        ids.push_back(game.id);
    return ids;
}

// Runs every task posted before it.
void Drain() {
    // A fatal assertion here only returns from Drain, so the calling test carries on after a
    // failed pump and reports its own expectations too.
    bool drained = false;
    utility::postToMainThread([&drained] { drained = true; });
    ASSERT_TRUE(PumpMessagesUntil([&drained] { return drained; }));
}

// Lower-cases ASCII letters only, via a UTF-8 round trip, to match the lower-cased folder the
// Steam monitor writes to the log.
std::wstring Lower(const std::wstring& text) {
    return utility::utf8ToWide(utility::asciiLower(utility::wideToUtf8(text)));
}

// Per SplitCatalogue's expectations, each type 1 entry lists its game once among shortcut games
// and each type 2 entry with distribute 1 once among Steam games: game 1 gives one shortcut and
// two Steam listings, game 2 two shortcut listings, so the lists are {1, 2, 2} and {1, 1}; (2,2)
// and (3,1) add nothing.
std::vector<korvane::GameListPcVo> TwoGames() {
    return {Game(1, {Entry(1, 0, L"Alpha", L"alpha.exe"), Entry(2, 1, L"", L""), Entry(2, 1, L"", L""),
                     Entry(2, 2, L"", L""), Entry(3, 1, L"", L"")}),
            Game(2, {Entry(1, 0, L"", L"Beta.exe"), Entry(1, 0, L"", L"")})};
}

// The registry key and program folder that a model reads its channel from.
class ChannelSourcesFixture {
protected:
    // Deleting before the test as well as after clears a key left behind by a run that ended
    // early.
    ChannelSourcesFixture() { ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }
    ~ChannelSourcesFixture() { ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }

    VostrelModel::ChannelSources Sources() const {
        // The program folder is given with a trailing backslash; the linked case in
        // ChannelFilesTest keeps that form.
        return VostrelModel::ChannelSources{HKEY_CURRENT_USER, kTestKey, program_.path() + L"\\"};
    }
    // The characters as they stand, without a terminator. The system stores a terminator that
    // follows the counted bytes in memory with them, so none follows them here.
    static void WriteRawText(const wchar_t* name, const std::wstring& text) {
        // The size below counts only text's characters, so the '.' is never stored; "store" is
        // written as 10 bytes.
        const std::wstring followed = text + L'.';
        ASSERT_TRUE(tarnvex::test::WriteRegistryValue(HKEY_CURRENT_USER, kTestKey, name, REG_SZ, followed.data(),
                                                      static_cast<DWORD>(text.size() * sizeof(wchar_t))));
    }

    TempFolder program_;
};

// A model over fake neighbours and real discovery services in the test's folders.
class VostrelModelTest : public ::testing::Test, protected ChannelSourcesFixture {
protected:
    VostrelModel& Started() {
        model_.Start();
        return model_;
    }
    // Answers as a success with empty error text; at() throws if the model has not yet made that
    // request.
    void AnswerCatalogue(size_t index, const std::vector<korvane::GameListPcVo>& games) {
        fake_.catalogues.at(index)(true, Catalogue(games), "");
    }
    // True once the model's posted handling has reached SetSupportedGameList, false if the pump
    // gives up first.
    bool ApplyCatalogue(size_t index, const std::vector<korvane::GameListPcVo>& games) {
        const size_t before = fake_.supportedLists.size();
        AnswerCatalogue(index, games);
        return PumpMessagesUntil([&] { return fake_.supportedLists.size() == before + 1; });
    }

    // Members are built in declaration order, after the base's program_: the data-folder override
    // and main-thread scope exist before the model, and folders_ and epic_ before the fake that
    // refers to them; destruction runs the other way, so model_ goes first.
    TempFolder data_;
    AppPaths::ScopedOverride override_{data_.path()};
    ScopedMainThread ui_;
    ShortcutFolders folders_;
    TempFolder epic_;
    FakeNeighbours fake_{folders_, epic_.path()};
    VostrelModel model_{fake_, Sources()};
};

struct ChannelCase {
    const char* name;
    std::vector<std::pair<const wchar_t*, std::wstring>> registry;  // written without terminator
    // Empty means no channel.txt is written, which differs from an empty file.
    std::string channelFile;
    std::string channelIdFile;
    std::wstring channel;
    // 27 is the id LoadChannel keeps when none is valid, as the "keeping default 27" lines show.
    int32_t channelId;
    std::vector<std::wstring> lines;
    std::vector<std::wstring> absentLines;
};

class ChannelLoadingTest : public ::testing::TestWithParam<ChannelCase>, protected ChannelSourcesFixture {};

// Registry values are written before the files, and the log capture starts just before
// LoadChannel, so lines is checked against what the load itself logged.
TEST_P(ChannelLoadingTest, RegistryThenFilesFilteredThenCut) {
    const ChannelCase& test = GetParam();
    for (const auto& [name, text] : test.registry)
        WriteRawText(name, text);
    if (!test.channelFile.empty()) WriteFileBytes(program_.file(L"channel.txt"), test.channelFile);
    if (!test.channelIdFile.empty()) WriteFileBytes(program_.file(L"channelid.txt"), test.channelIdFile);
    LogCapture log;
    const VostrelModel::Channel channel = VostrelModel::LoadChannel(Sources());
    EXPECT_EQ(channel.name, test.channel);
    EXPECT_EQ(channel.id, test.channelId);
    for (const std::wstring& line : test.lines)
        EXPECT_TRUE(log.contains(line)) << utility::wideToUtf8(line);
    for (const std::wstring& line : test.absentLines)
        EXPECT_FALSE(log.contains(line)) << utility::wideToUtf8(line);
}

// Written with WriteRawText, 256 characters fill the 512-byte query with no room for a terminator;
// the expected name is its first 128 characters, so the Z never shows.
const std::wstring kLongChannel = std::wstring(255, L'a') + L"Z";  // 512 bytes, no terminator

// The cases pin these rules: each value is taken from the registry before the files; a registry id
// below 1 logs, keeps 27 and still stops the file being read, while one with letters falls through
// to the file; a file id may end in a line break but "35x" is not used; the name loses spaces,
// underscores, path characters, tabs and non-ASCII, then is cut to 128, so 10 underscores, 100 x
// and 100 y give 100 x and 28 y; a registry value of 257 characters (514 bytes) is not read at
// all.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    ChannelLoadingTest,
    ::testing::Values(
        ChannelCase{"Nothing", {}, "", "", L"", 27, {L"Channel not found in registry or file, keeping empty"}, {}},
        ChannelCase{"RegistryBoth",
                    {{L"Channel", L"store"}, {L"ChannelId", L"35"}},
                    "file",
                    "40",
                    L"store",
                    35,
                    {L"Channel loaded from registry: store", L"ChannelId loaded from registry: 35",
                     L"Channel after filtering: store"},
                    {L"from file"}},
        ChannelCase{"RegistryIdZeroKeepsDefaultAndSkipsFile",
                    {{L"ChannelId", L"0"}},
                    "",
                    "40",
                    L"",
                    27,
                    {L"ChannelId loaded from registry is invalid (0), keeping default 27",
                     L"ChannelId loaded from registry: 27"},
                    {L"ChannelId loaded from file"}},
        ChannelCase{"RegistryIdNegative",
                    {{L"ChannelId", L"-5"}},
                    "",
                    "",
                    L"",
                    27,
                    {L"ChannelId loaded from registry is invalid (-5), keeping default 27"},
                    {}},
        ChannelCase{"RegistryIdWithLettersFallsToFileWithLineBreak",
                    {{L"ChannelId", L"12ab"}},
                    "",
                    "35\r\n",
                    L"",
                    35,
                    {L"ChannelId loaded from file: 35"},
                    {L"ChannelId loaded from registry"}},
        ChannelCase{"RegistryIdLettersOnly", {{L"ChannelId", L"abc"}}, "", "35\n", L"", 35, {}, {}},
        ChannelCase{
            "FileIdBelowOne",
            {},
            "",
            "0",
            L"",
            27,
            {L"ChannelId loaded from file is invalid (0), keeping default 27", L"ChannelId loaded from file: 27"},
            {}},
        ChannelCase{"FileIdTrailingGarbageIgnored", {}, "", "35x", L"", 27, {}, {L"ChannelId loaded from file"}},
        ChannelCase{"FileChannelUnderscoresAndSpacesRemoved",
                    {},
                    "my channel_name\r\n",
                    "",
                    L"mychannelname",
                    27,
                    {L"Channel loaded from file: my channel_name", L"Channel after filtering: mychannelname"},
                    {}},
        ChannelCase{"RegistryWinsOverFile", {{L"Channel", L"reg"}}, "file", "", L"reg", 27, {}, {L"from file"}},
        ChannelCase{"OnlyDroppedCharacters",
                    {},
                    "___   \\/:*?\"<>|\t\xE9",
                    "",
                    L"",
                    27,
                    {L"Channel not found in registry or file, keeping empty"},
                    {}},
        ChannelCase{"PrintableKept", {{L"Channel", L"a!~{}-.b\x00E9"}}, "", "", L"a!~{}-.b", 27, {}, {}},
        ChannelCase{"LongFileChannelCutAfterFiltering",
                    {},
                    std::string(10, '_') + std::string(100, 'x') + std::string(100, 'y'),
                    "",
                    std::wstring(100, L'x') + std::wstring(28, L'y'),
                    27,
                    {},
                    {}},
        ChannelCase{"UnterminatedRegistryChannel",
                    {{L"Channel", kLongChannel}},
                    "",
                    "",
                    std::wstring(128, L'a'),
                    27,
                    {},
                    {}},
        // Past the 512 bytes of the query, a value is not read at all: the files stand in.
        ChannelCase{"RegistryChannelPastTheQueryReadsTheFile",
                    {{L"Channel", std::wstring(257, L'c')}},
                    "file",
                    "",
                    L"file",
                    27,
                    {L"Channel loaded from file: file"},
                    {L"Channel loaded from registry"}},
        ChannelCase{"RegistryIdPastTheQueryReadsTheFile",
                    {{L"ChannelId", std::wstring(255, L'0') + L"35"}},
                    "",
                    "40",
                    L"",
                    40,
                    {L"ChannelId loaded from file: 40"},
                    {L"ChannelId loaded from registry"}},
        ChannelCase{"UnterminatedIdAfterLongChannel",
                    {{L"Channel", kLongChannel}, {L"ChannelId", L"35"}},
                    "",
                    "40",
                    std::wstring(128, L'a'),
                    35,
                    {L"ChannelId loaded from registry: 35"},
                    {}}),
    [](const ::testing::TestParamInfo<ChannelCase>& info) { return std::string(info.param.name); });

// A file that is there but cannot be read says so and leaves the value as it was; a missing
// one says nothing.
class ChannelFileFailureTest : public ::testing::Test, protected ChannelSourcesFixture {};

TEST_F(ChannelFileFailureTest, AnUnreadableFileIsLoggedAndChangesNothing) {
    for (const wchar_t* name : {L"channel.txt", L"channelid.txt"})
        ASSERT_TRUE(::CreateDirectoryW(program_.file(name).c_str(), nullptr));
    LogCapture log;
    const VostrelModel::Channel channel = VostrelModel::LoadChannel(Sources());
    EXPECT_EQ(channel.name, L"");
    EXPECT_EQ(channel.id, 27);
    // A folder in a file's place cannot be opened for reading: the line carries the
    // system's own text for that refusal.
    const std::wstring denied = utility::utf8ToWide(std::system_category().message(ERROR_ACCESS_DENIED));
    // An empty system message would let the expected line reduce to its prefix and match too
    // easily.
    ASSERT_FALSE(denied.empty());
    const std::vector<std::wstring> messages = log.messages();
    for (const wchar_t* name : {L"channel.txt", L"channelid.txt"}) {
        // Matched against whole messages rather than by substring, so the system text must follow
        // the file name exactly.
        const std::wstring line = std::wstring(L"Failed to read ") + name + L": " + denied;
        EXPECT_TRUE(std::find(messages.begin(), messages.end(), line) != messages.end()) << utility::wideToUtf8(line);
    }
    EXPECT_TRUE(log.contains(L"Channel not found in registry or file, keeping empty"));
}

// The channel files lie beside the program, never in the data folder, and are read as a text
// stream reads them: while an installer or a tool holds them open for writing, and through
// links. The data folder laid over the link shows the second, where the link guard would refuse
// them (Wine shows a link to a file as the file itself).
class ChannelFilesTest : public ::testing::Test, protected ChannelSourcesFixture {};

TEST_F(ChannelFilesTest, AreReadWhileHeldForWritingAndThroughLinks) {
    WriteFileBytes(program_.file(L"channel.txt"), "store");
    WriteFileBytes(program_.file(L"channelid.txt"), "41");
    {
        std::vector<utility::UniqueHandle> held;
        for (const wchar_t* name : {L"channel.txt", L"channelid.txt"}) {
            // The reader can open these only if its own share mode allows writing, because this
            // handle already holds write access.
            held.emplace_back(::CreateFileW(program_.file(name).c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(held.back());
        }
        const VostrelModel::Channel channel = VostrelModel::LoadChannel(Sources());
        EXPECT_EQ(channel.name, L"store");
        EXPECT_EQ(channel.id, 41);
    }
    TempFolder data;
    const AppPaths::ScopedOverride laidOver(data.path());
    const tarnvex::test::UnixFolderLink link(data.file(L"program"), program_.path());
    // The test stops here when no link can be made, instead of reading the plain folder and
    // passing by accident.
    ASSERT_TRUE(link.made());
    VostrelModel::ChannelSources linked = Sources();
    linked.programFolder = data.file(L"program") + L"\\";
    const VostrelModel::Channel channel = VostrelModel::LoadChannel(linked);
    EXPECT_EQ(channel.name, L"store");
    EXPECT_EQ(channel.id, 41);
}

TEST_F(ChannelFileFailureTest, AMissingFileIsNoFailure) {
    LogCapture log;
    VostrelModel::LoadChannel(Sources());
    EXPECT_FALSE(log.contains(L"Failed to read"));
}

// The cases show the option must start exactly "--env=" in lower case, its value matches in any
// case, a later valid option overrides an earlier one, an unknown value such as Mock is skipped so
// the earlier Test stands, and an empty value or none leaves the default passed in.
TEST(VostrelModelCommandLineTest, LastValidEnvOptionWinsPrefixWithCaseValueWithout) {
    struct Case {
        const wchar_t* commandLine;
        ApiEnv expected;
    };
    const Case cases[] = {
        {L"tarnvex.exe --env=test", ApiEnv::Test},
        {L"tarnvex.exe --env=TEST", ApiEnv::Test},
        {L"tarnvex.exe --ENV=Test", ApiEnv::Prod},
        {L"tarnvex.exe -env=Test", ApiEnv::Prod},
        {L"tarnvex.exe --env=Test --env=Prod", ApiEnv::Prod},
        {L"tarnvex.exe --env=Test --env=Mock", ApiEnv::Test},
        {L"tarnvex.exe --env=", ApiEnv::Prod},
        {L"tarnvex.exe", ApiEnv::Prod},
        {L"\"C:\\Program Files\\Tarnvex\\tarnvex.exe\"", ApiEnv::Prod},
        {L"\"C:\\Program Files\\Tarnvex\\tarnvex.exe\" \"--env=Test\"", ApiEnv::Test},
        {L"", ApiEnv::Prod},
    };
    for (const Case& test : cases)
        EXPECT_EQ(VostrelModel::ParseEnvironment(test.commandLine, ApiEnv::Prod), test.expected)
            << utility::wideToUtf8(test.commandLine);
}

// Before any SetCommandLine the environment is Prod; "other" is not a known value, so Test stays
// but is published again, and the full text is stored regardless.
TEST_F(VostrelModelTest, SetCommandLinePublishesTheEnvironmentEveryTime) {
    EXPECT_EQ(model_.GetEnvironment(), ApiEnv::Prod);
    model_.SetCommandLine(L"tarnvex.exe");
    model_.SetCommandLine(L"tarnvex.exe --env=Test");
    model_.SetCommandLine(L"tarnvex.exe --env=other");
    EXPECT_EQ(fake_.published, (std::vector<ApiEnv>{ApiEnv::Prod, ApiEnv::Test, ApiEnv::Test}));
    EXPECT_EQ(model_.GetCommandLine(), L"tarnvex.exe --env=other");
}

// Stop before Start neither stops timers nor builds services; the second Start adds no second
// request, timer or listener.
TEST_F(VostrelModelTest, StartsOnceAndStopsOnceOnlyAfterStart) {
    model_.Stop();
    EXPECT_EQ(fake_.timerStops, 0);
    EXPECT_EQ(model_.GetShortcutManager(), nullptr);

    LogCapture log;
    Started();
    model_.Start();
    ASSERT_NE(model_.GetShortcutManager(), nullptr);
    EXPECT_NE(model_.GetSteamMonitor(), nullptr);
    EXPECT_NE(model_.GetEpicMonitor(), nullptr);
    EXPECT_EQ(fake_.intervals, (std::vector<uint32_t>{3600000u}));
    EXPECT_EQ(fake_.loginListeners, (std::vector<std::wstring>{L"VostrelModel"}));
    EXPECT_EQ(fake_.catalogues.size(), 1u);
    EXPECT_EQ(fake_.signatures.size(), 1u);
    EXPECT_EQ(fake_.trending.size(), 1u);
    EXPECT_EQ(fake_.recommended, 1);
    EXPECT_EQ(fake_.updateStarts, 1);
    EXPECT_EQ(fake_.proberStarts, 1);
    // The rules in force before any catalogue answer are 88 characters of JSON, logged once, with
    // cmake, uu and word as name fragments.
    EXPECT_EQ(log.count(L"DesktopShortcutManager: App match rules updated, json_length=88"), 1u);
    EXPECT_EQ(log.functionOf(L"App match rules updated"), "ShortcutManager::SetAppMatchRulesJson");
    EXPECT_EQ(model_.GetShortcutManager()->rules().nameContains(),
              (std::vector<std::wstring>{L"cmake", L"uu", L"word"}));

    // The second Stop counts no second timer or update stop, and the Start after it brings nothing
    // back: services stay null and no new catalogue request is made.
    model_.Stop();
    model_.Stop();
    model_.Start();
    EXPECT_EQ(model_.GetShortcutManager(), nullptr);
    EXPECT_EQ(model_.GetSteamMonitor(), nullptr);
    EXPECT_EQ(model_.GetEpicMonitor(), nullptr);
    EXPECT_EQ(fake_.timerStops, 1);
    EXPECT_EQ(fake_.updateStops, 1);
    EXPECT_EQ(fake_.catalogues.size(), 1u);
    EXPECT_TRUE(model_.WithDiscovery([](ShortcutManager* shortcuts, SteamMonitor* steam, EPICMonitor* epic) {
        return shortcuts == nullptr && steam == nullptr && epic == nullptr;
    }));
}

TEST_F(VostrelModelTest, DiscoveryServesTheModelsServicesOnlyWhileStarted) {
    ShortcutFolders::Write(folders_.desktop(L"Game.lnk"), L"C:\\game.exe");
    WriteFileBytes(epic_.file(L"Fortnite.item"),
                   R"({"InstallLocation":"C:\\Epic\\Fortnite","AppName":"Fortnite","CatalogItemId":"id-1"})");
    // ProgramDiscovery reaches the services through the model, so each check below follows the
    // model's state rather than the discovery object's own.
    ProgramDiscovery discovery(model_);
    const auto listenAll = [&discovery] {
        return std::vector<bool>{discovery.SetShortcutListener(L"Test", {}, {}, {}),
                                 discovery.SetSteamListener(L"Test", {}, {}),
                                 discovery.SetEpicListener(L"Test", {}, [](const GameInfo&) {})};
    };
    EXPECT_FALSE(discovery.HasShortcutManager());
    EXPECT_TRUE(discovery.ScanShortcuts().empty());
    // Each listener setter returns false while the model has no services to attach it to.
    EXPECT_EQ(listenAll(), (std::vector<bool>{false, false, false}));

    Started();
    EXPECT_TRUE(discovery.HasShortcutManager());
    // What the manager's reader has seen, once its first scan has ended.
    EXPECT_TRUE(PumpMessagesUntil([&] { return discovery.ScanShortcuts().size() == 1u; }));
    // Steam has no registry locations and no stream shortcuts here, so its list stays empty.
    EXPECT_TRUE(discovery.GetSteamGames().empty());
    EXPECT_EQ(listenAll(), (std::vector<bool>{true, true, true}));

    model_.Stop();
    EXPECT_FALSE(discovery.HasShortcutManager());
    EXPECT_EQ(listenAll(), (std::vector<bool>{false, false, false}));
}

// With a sid the model signs in at once without initialising; without one it initialises first,
// and only statuses 204 and 0-based success sign in, while 500 and -1 log the failure text.
TEST_F(VostrelModelTest, SignInWithSidAtOnceElseAfterSuccessfulInit) {
    struct Case {
        bool hasSid;
        int32_t status;
        int autoLogins;
        bool failureLogged;
    };
    for (const Case& test :
         {Case{true, 0, 1, false}, Case{false, 204, 1, false}, Case{false, 500, 0, true}, Case{false, -1, 0, true}}) {
        // A fresh fake and model per case, so counts and completions from one case never reach the
        // next.
        FakeNeighbours fake(folders_, epic_.path());
        fake.hasSid = test.hasSid;
        VostrelModel model(fake, Sources());
        LogCapture log;
        model.Start();
        ASSERT_EQ(fake.initCompletions.size(), test.hasSid ? 0u : 1u);
        if (!test.hasSid) fake.initCompletions[0](utility::RESTTaskResult{0, test.status, "", "no route"});
        EXPECT_EQ(fake.autoLogins, test.autoLogins) << test.status;
        EXPECT_EQ(log.contains(L"InitSDK failed in _login: no route"), test.failureLogged) << test.status;
        // Each model is stopped before the next case builds its own over the same folders.
        model.Stop();
    }
}

// A path containing "stream" in any case gives its folder part, lower-cased, with either kind of
// slash; a name with no folder comes back whole, and a Steam path without "stream", or an empty
// one, gives empty text.
TEST(VostrelModelSteamFolderTest, FolderOfAStreamPathLowerCased) {
    EXPECT_EQ(VostrelModel::SteamFolderOf(L"D:\\Games\\Stream\\game.exe"), L"d:\\games\\stream");
    EXPECT_EQ(VostrelModel::SteamFolderOf(L"D:/STREAMING/bin/run.exe"), L"d:/streaming/bin");
    EXPECT_EQ(VostrelModel::SteamFolderOf(L"streamer.exe"), L"streamer.exe");
    EXPECT_EQ(VostrelModel::SteamFolderOf(L"C:\\Program Files (x86)\\Steam\\steam.exe"), L"");
    EXPECT_EQ(VostrelModel::SteamFolderOf(L""), L"");
}

TEST_F(VostrelModelTest, ShortcutsIntoAStreamFolderBecomeSteamDirectories) {
    TempFolder games;
    // Both folders exist with an executable in each, so the only difference between the two
    // shortcuts is the folder name.
    for (const wchar_t* folder : {L"Stream", L"Steam"})
        ASSERT_TRUE(::CreateDirectoryW(games.file(folder).c_str(), nullptr));
    for (const wchar_t* target : {L"Stream\\game.exe", L"Steam\\steam.exe"})
        WriteFileBytes(games.file(target), "MZ");
    ShortcutFolders::Write(folders_.desktop(L"Streamed.lnk"), games.file(L"Stream\\game.exe"));
    ShortcutFolders::Write(folders_.desktop(L"Steam.lnk"), games.file(L"Steam\\steam.exe"));
    LogCapture log;
    Started();
    EXPECT_TRUE(PumpMessagesUntil(
        [&] { return log.contains(L"SteamMonitor: Adding steam directory " + Lower(games.file(L"Stream"))); }));
    // Lets any remaining posted tasks run, so the absence check below also covers work queued
    // after the Stream line appeared.
    Drain();
    EXPECT_FALSE(log.contains(L"Adding steam directory " + Lower(games.file(L"Steam"))));
}

TEST_F(VostrelModelTest, CatalogueGivesTwoListsAndRulesAddedOnEveryAnswer) {
    // TwoGames traced: game 1 once and game 2 twice among shortcut games, game 1 twice among Steam
    // games.
    const VostrelModel::CatalogueLists lists = VostrelModel::SplitCatalogue(TwoGames());
    EXPECT_EQ(IdsOf(lists.shortcutGames), (std::vector<int32_t>{1, 2, 2}));
    EXPECT_EQ(IdsOf(lists.steamGames), (std::vector<int32_t>{1, 1}));

    LogCapture log;
    Started();
    ASSERT_TRUE(ApplyCatalogue(0, TwoGames()));
    EXPECT_TRUE(log.contains(L"GetAllPcGames success: entries=2"));
    // The supported list holds each catalogue game once, however many entries it has.
    EXPECT_EQ(IdsOf(fake_.supportedLists.back()), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(IdsOf(model_.GetSteamMonitor()->GetServerGames()), (std::vector<int32_t>{1, 1}));
    const AppMatchRules& rules = model_.GetShortcutManager()->rules();
    const auto nameEquals = rules.nameEquals();
    const auto exeEquals = rules.exeEquals();
    // "excel" comes before the answer's entries, with the shortcut name lower-cased; empty
    // shortcut names add nothing.
    EXPECT_EQ(nameEquals, (std::vector<std::wstring>{L"excel", L"alpha"}));
    // Game 2 is listed once per shortcut entry, and each listing adds its entries.
    EXPECT_EQ(exeEquals, (std::vector<std::wstring>{L"stream.exe", L"alpha.exe", L"beta.exe", L"beta.exe"}));

    // Two more hourly answers: each adds its rules after those already held.
    for (size_t tick = 1; tick <= 2; ++tick) {
        fake_.ticks.at(0)();
        ASSERT_EQ(fake_.catalogues.size(), tick + 1);
        ASSERT_TRUE(ApplyCatalogue(tick, TwoGames()));
    }
    // Name rules grow too: one alpha per answer after excel, three in all.
    EXPECT_EQ(rules.nameEquals(), (std::vector<std::wstring>{L"excel", L"alpha", L"alpha", L"alpha"}));
    // The leading stream.exe, then the first answer's three exe rules repeated once per answer,
    // ten names in all.
    std::vector<std::wstring> threeAnswers = {exeEquals[0]};
    for (int answer = 0; answer < 3; ++answer)
        threeAnswers.insert(threeAnswers.end(), exeEquals.begin() + 1, exeEquals.end());
    EXPECT_EQ(rules.exeEquals(), threeAnswers);
    // Name fragments are never changed by catalogue answers.
    EXPECT_EQ(rules.nameContains(), (std::vector<std::wstring>{L"cmake", L"uu", L"word"}));
}

TEST_F(VostrelModelTest, SignaturesStoredWhateverTheJsonKindUnlessNotJson) {
    struct Case {
        bool ok;
        std::string text;
        std::wstring line;
        bool stored;
    };
    const Case cases[] = {
        {true, "{\"a\":1}", L"GetAllPcGameSignatures success, entries=0", true},
        {true, "[1,2,3]", L"GetAllPcGameSignatures success, entries=3", true},
        {true, "not json", L"GetAllPcGameSignatures: invalid JSON data array: ", false},
        {false, "", L"GetAllPcGameSignatures failed: HTTP 500", false},
    };
    // Each case after the first fires a tick so the model makes a new request whose callback sits
    // at index i.
    Started();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& test = cases[i];
        if (i > 0) fake_.ticks.at(0)();
        LogCapture log;
        const size_t before = fake_.signData.size();
        // An object counts 0 entries and an array its length, yet both are stored as raw text;
        // text that is not JSON and a failed answer are not stored.
        fake_.signatures.at(i)(test.ok, test.text, test.ok ? "" : "HTTP 500");
        EXPECT_TRUE(log.contains(test.line)) << test.text;
        ASSERT_EQ(fake_.signData.size(), before + (test.stored ? 1 : 0)) << test.text;
        if (test.stored) {
            EXPECT_EQ(fake_.signData.back(), test.text);
        }
    }
}

TEST_F(VostrelModelTest, AnswersAfterStopChangeNothing) {
    Started();
    // A catalogue answered before the stop whose task runs after it, and answers after it.
    AnswerCatalogue(0, TwoGames());
    model_.Stop();
    LogCapture log;
    // Every late answer below, and the tick, arrives after Stop; the checks show none of them is
    // applied, logged or leads to a new request.
    fake_.catalogues.at(0)(true, Catalogue(TwoGames()), "");
    fake_.signatures.at(0)(true, "[]", "");
    fake_.trending.at(0)(false, {}, "late");
    // Index 0 exists because hasSid defaults to false, so Start asked for initialisation.
    fake_.initCompletions.at(0)(utility::RESTTaskResult{0, 200, "", ""});
    fake_.ticks.at(0)();
    Drain();
    EXPECT_TRUE(fake_.supportedLists.empty());
    EXPECT_TRUE(fake_.signData.empty());
    EXPECT_EQ(fake_.autoLogins, 0);
    EXPECT_EQ(fake_.catalogues.size(), 1u);
    for (const wchar_t* line : {L"GetAllPcGames", L"GetTrendingSearch", L"InitSDK"})
        EXPECT_FALSE(log.contains(line)) << utility::wideToUtf8(line);
}

TEST_F(VostrelModelTest, FailedAndGarbageAnswersKeepDataUntilTheNextTickLoadsIt) {
    // Unreadable data files must not keep the model from starting or from applying its first
    // catalogue.
    for (const wchar_t* file : {L"desktop.data", L"steam.data", L"epic.data"})
        WriteFileBytes(data_.file(file), "\x01garbage{[");
    Started();
    ASSERT_NE(model_.GetShortcutManager(), nullptr);
    ASSERT_TRUE(ApplyCatalogue(0, TwoGames()));

    LogCapture log;
    fake_.ticks.at(0)();
    // A failed catalogue and a failed trending answer are logged, and the last applied lists stay
    // as they were.
    fake_.catalogues.at(1)(false, {}, "answer is not JSON");
    fake_.trending.at(1)(false, {}, "HTTP 500");
    Drain();
    EXPECT_TRUE(log.contains(L"GetAllPcGames failed: answer is not JSON"));
    EXPECT_TRUE(log.contains(L"GetTrendingSearch failed: HTTP 500"));
    EXPECT_EQ(fake_.supportedLists.size(), 1u);
    EXPECT_EQ(IdsOf(model_.GetSteamMonitor()->GetServerGames()), (std::vector<int32_t>{1, 1}));

    fake_.ticks.at(0)();
    // Game 7 has only a Steam entry, yet appears in the supported list; unlike the rules, the
    // Steam games are replaced, {1, 1} becoming {7}.
    ASSERT_TRUE(ApplyCatalogue(2, {Game(7, {Entry(2, 1, L"", L"")})}));
    EXPECT_EQ(IdsOf(fake_.supportedLists.back()), (std::vector<int32_t>{7}));
    EXPECT_EQ(IdsOf(model_.GetSteamMonitor()->GetServerGames()), (std::vector<int32_t>{7}));
}

}  // namespace
