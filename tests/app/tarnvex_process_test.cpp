// The real program under the display's window manager, driven from outside as a user
// and the system would drive it: its window, a second instance, the tray, the exit.
#include <windows.h>

#include <tlhelp32.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/files/ufile.h"
#include "foundation/win/win_handle.h"
#include "tests/support/child_process.h"
#include "tests/support/registry_writes.h"
#include "tests/support/standin_service.h"
#include "tests/support/start_retry.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

constexpr wchar_t kMainFrameClass[] = L"TarnvexMainFrame";
constexpr UINT kExitCommand = 1125;

std::wstring ProgramPath() {
    return utility::ufile::getExeDir() + L"tarnvex.exe";
}

std::wstring LogPath() {
    return utility::ufile::getAppDataDir() + L"\\Tarnvex\\log\\tarnvex.log";
}

// Polls until the condition holds or the patience has passed.
template <typename Condition>
bool Eventually(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + tarnvex::test::kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        ::Sleep(50);
    }
    return true;
}

// The log as UTF-8 text from an offset on: the lines this run wrote. Read beside a
// running program's writer, which shares the file.
std::string LogSince(uint64_t offset) {
    const utility::UniqueHandle file(::CreateFileW(LogPath().c_str(), GENERIC_READ,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string text;
    char buffer[65536];
    DWORD read = 0;
    while (file && ::ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        text.append(buffer, read);
    return offset <= text.size() ? text.substr(static_cast<size_t>(offset)) : text;
}

uint64_t LogSize() {
    uint64_t size = 0;
    return utility::ufile::getFileSize(LogPath(), size) ? size : 0;
}

std::string Utf8(const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    return out;
}

// Whether the texts appear in this order.
bool InOrder(const std::string& log, const std::vector<std::string>& texts) {
    size_t at = 0;
    for (const std::string& text : texts) {
        at = log.find(text, at);
        if (at == std::string::npos) return false;
        at += text.size();
    }
    return true;
}

bool EngineHostRunning() {
    const utility::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (_wcsicmp(entry.szExeFile, L"enginehost.exe") == 0) return true;
    }
    return false;
}

// Clicks the client point until the condition holds: the window lays its controls out
// with its first paint, which may come after it shows.
template <typename Condition>
bool ClickUntil(HWND window, POINT point, Condition condition) {
    const LPARAM at = MAKELPARAM(point.x, point.y);
    const auto end = std::chrono::steady_clock::now() + tarnvex::test::kPatience;
    while (std::chrono::steady_clock::now() < end) {
        ::PostMessageW(window, WM_MOUSEMOVE, 0, at);
        ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::PostMessageW(window, WM_LBUTTONUP, 0, at);
        for (int i = 0; i < 10; ++i) {
            if (condition()) return true;
            ::Sleep(50);
        }
    }
    return condition();
}

// The colour the screen shows at a client point of the window.
COLORREF ScreenColour(HWND window, POINT point) {
    ::ClientToScreen(window, &point);
    const HDC screen = ::GetDC(nullptr);
    const COLORREF colour = ::GetPixel(screen, point.x, point.y);
    ::ReleaseDC(nullptr, screen);
    return colour;
}

SIZE WindowSize(HWND window) {
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// The running program: started as the Run value starts it (the quoted path alone) or
// with arguments, in a folder of the test's choice.
class Program {
public:
    explicit Program(const std::wstring& commandLine, const std::wstring& folder = L"") {
        std::wstring line = commandLine;
        std::optional<bool> started = tarnvex::test::StartWithRetries([&]() -> std::optional<bool> {
            STARTUPINFOW startup = {};
            startup.cb = sizeof(startup);
            PROCESS_INFORMATION info = {};
            if (!::CreateProcessW(ProgramPath().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
                return std::nullopt;
            }
            process_.reset(info.hProcess);
            ::CloseHandle(info.hThread);
            return true;
        });
        EXPECT_TRUE(started.has_value()) << ::GetLastError();
    }
    ~Program() {
        if (process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process_.get(), 1);
            ::WaitForSingleObject(process_.get(), 5000);
        }
    }

    static std::wstring Quoted() { return L"\"" + ProgramPath() + L"\""; }

    // The shown main window, or null.
    static HWND ShownWindow() {
        HWND window = nullptr;
        Eventually([&] {
            window = ::FindWindowW(kMainFrameClass, nullptr);
            return window != nullptr && ::IsWindowVisible(window);
        });
        return window != nullptr && ::IsWindowVisible(window) ? window : nullptr;
    }

    std::optional<DWORD> WaitForExit() {
        if (!process_ || ::WaitForSingleObject(process_.get(), static_cast<DWORD>(tarnvex::test::kPatience.count())) !=
                             WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        ::GetExitCodeProcess(process_.get(), &code);
        return code;
    }

private:
    utility::UniqueHandle process_;
};

// Ends the program through its tray menu's exit command; nothing is accelerated.
void ExitThroughTheMenu(Program& program, HWND window) {
    ::PostMessageW(window, kExitCommand, 0, 0);
    EXPECT_EQ(program.WaitForExit(), std::optional<DWORD>(0));
}

// Garbage in every state file of the program's data folder, those there and those the
// program looks for; the earlier contents come back at the end, so that later tests
// meet what they expect.
class GarbageStateFiles {
public:
    GarbageStateFiles() {
        const std::wstring folder = utility::ufile::getAppDataDir() + L"\\Tarnvex\\";
        ::CreateDirectoryW(folder.c_str(), nullptr);
        std::vector<std::wstring> names = {L"userinfo.data",     L"sid",
                                           L"sign.data",         L"gamelist.data",
                                           L"game_regions.data", L"game_start_types.data",
                                           L"suppressed.data",   L"report_cache.data",
                                           L"update_info.json",  L"desktop.data",
                                           L"steam.data",        L"recent_default.data"};
        WIN32_FIND_DATAW found = {};
        const utility::UniqueFindHandle search(::FindFirstFileW((folder + L"*").c_str(), &found));
        for (BOOL more = search.valid(); more; more = ::FindNextFileW(search.get(), &found)) {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(found.cFileName);
        }
        for (const std::wstring& name : names) {
            const std::wstring path = folder + name;
            if (saved_.count(path) != 0) continue;
            std::string bytes;
            saved_[path] = utility::ufile::readAll(path, bytes) ? std::optional<std::string>(bytes) : std::nullopt;
            tarnvex::test::WriteFileBytes(path, std::string(kGarbage, sizeof(kGarbage) - 1));
        }
    }
    ~GarbageStateFiles() {
        for (const auto& [path, bytes] : saved_) {
            if (bytes) {
                tarnvex::test::WriteFileBytes(path, *bytes);
            } else {
                ::DeleteFileW(path.c_str());
            }
        }
    }
    GarbageStateFiles(const GarbageStateFiles&) = delete;
    GarbageStateFiles& operator=(const GarbageStateFiles&) = delete;

private:
    static constexpr char kGarbage[] = "\x01\xFF garbage{[\"\0\x7F";
    std::map<std::wstring, std::optional<std::string>> saved_;
};

class TarnvexProcessTest : public ::testing::Test {
protected:
    static void AddNoUpdateRule() {
        tarnvex::test::StandinService::AddRule(
            {{"path", "/api/start/pcVersion"},
             {"status", 200},
             {"body", R"({"code":200,"msg":"success","data":{"latestVersion":"1.2.25","hasNewVersion":2,)"
                      R"("forceUpdate":2,"content":"","packageUrl":"","packageMd5":""},"time":0})"}});
    }
    void SetUp() override {
        ASSERT_EQ(::FindWindowW(kMainFrameClass, nullptr), nullptr) << "another instance runs";
        // The program's start-up checks for updates; our installer changes nothing, so the
        // service says there is no new version, or the next start would run the installer.
        std::string reason;
        ASSERT_TRUE(tarnvex::test::StandinService::Locate(reason)) << reason;
        tarnvex::test::StandinService::Reset();
        AddNoUpdateRule();
        logStart = LogSize();
    }
    void TearDown() override { tarnvex::test::StandinService::Reset(); }
    uint64_t logStart = 0;
};

// The bytes of one resource of the program, empty when it has none.
std::string ResourceOf(HMODULE program, LPCWSTR type, WORD id) {
    const HRSRC found = ::FindResourceW(program, MAKEINTRESOURCEW(id), type);
    if (found == nullptr) return "";
    const HGLOBAL loaded = ::LoadResource(program, found);
    const auto* bytes = static_cast<const char*>(::LockResource(loaded));
    return bytes != nullptr ? std::string(bytes, ::SizeofResource(program, found)) : "";
}

int CALLBACK CountFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return 1;
}

TEST(TarnvexResourcesTest, TheIconTheEmbeddedFontAndTheManifest) {
    const utility::UniqueModule program(
        ::LoadLibraryExW(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    ASSERT_TRUE(program);
    const HICON icon = static_cast<HICON>(::LoadImageW(program.get(), MAKEINTRESOURCEW(107), IMAGE_ICON, 16, 16, 0));
    EXPECT_NE(icon, nullptr);
    if (icon != nullptr) ::DestroyIcon(icon);

    // The font's family is the name the skin's fonts give.
    std::string font = ResourceOf(program.get(), RT_RCDATA, 302);
    ASSERT_FALSE(font.empty());
    DWORD added = 0;
    const HANDLE registered = ::AddFontMemResourceEx(font.data(), static_cast<DWORD>(font.size()), nullptr, &added);
    ASSERT_NE(registered, nullptr);
    LOGFONTW wanted = {};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcscpy_s(wanted.lfFaceName, L"false");
    int families = 0;
    const HDC screen = ::GetDC(nullptr);
    ::EnumFontFamiliesExW(screen, &wanted, &CountFamily, reinterpret_cast<LPARAM>(&families), 0);
    ::ReleaseDC(nullptr, screen);
    ::RemoveFontMemResourceEx(registered);
    EXPECT_GT(families, 0);

    const std::string manifest = ResourceOf(program.get(), MAKEINTRESOURCEW(24), 1);
    EXPECT_NE(manifest.find("level=\"requireAdministrator\" uiAccess=\"false\""), std::string::npos);
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
}

TEST_F(TarnvexProcessTest, TheWindowShowsAtItsFixedSizeAndTheExitStopsInOrder) {
    Program program(Program::Quoted() + L" --env=Test");
    const HWND window = Program::ShownWindow();
    ASSERT_NE(window, nullptr);
    const SIZE size = WindowSize(window);
    EXPECT_EQ(size.cx, 1080);
    EXPECT_EQ(size.cy, 692);
    ::SetWindowPos(window, nullptr, 0, 0, 800, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const SIZE after = WindowSize(window);
    EXPECT_EQ(after.cx, 1080) << "cannot be resized";
    EXPECT_EQ(after.cy, 692) << "cannot be resized";
    // The title bar and the page background, once the first paint is on the screen.
    const COLORREF titleBar = RGB(0x1B, 0x1D, 0x22);
    const COLORREF page = RGB(0x14, 0x16, 0x1A);
    EXPECT_TRUE(Eventually([&] {
        return ScreenColour(window, {400, 48}) == titleBar && ScreenColour(window, {20, 600}) == page;
    })) << std::hex
        << ScreenColour(window, {400, 48}) << " " << ScreenColour(window, {20, 600});

    ExitThroughTheMenu(program, window);
    const std::string log = LogSince(logStart);
    EXPECT_TRUE(InOrder(log, {"****** Tarnvex start ******", "cmd:", "VostrelImpl: No pending update at startup",
                              "run single instance check", "run CoInitialize", "init socket (WSAStartup)",
                              "montor rate", "init crash report", "init KvCurlDownloader", "enlarge time",
                              "run weftInit", "run createMainFrame", "run MessageLoop"}))
        << log;
    EXPECT_TRUE(InOrder(log, {"loop end", "Stopping model managers...", "Model managers stopped.",
                              "cleanup socket (WSACleanup)", "run CoUninitialize"}))
        << log;
    EXPECT_FALSE(EngineHostRunning());
}

TEST_F(TarnvexProcessTest, AStoredUserIsSignedInAndItsPortraitShows) {
    // The demo sign-in of scripts/run, whose stored user the program's automatic login takes.
    tarnvex::test::ChildProcess login(utility::ufile::getExeDir() + L"demo_login.exe", {L"lanjing", L"Blue-Whale-7"});
    ASSERT_EQ(login.WaitForExit(), std::optional<unsigned long>(0));
    tarnvex::test::StandinService::Reset();
    AddNoUpdateRule();
    // A first start: the session id the tool received is forgotten, so the program asks for one.
    ::DeleteFileW((utility::ufile::getAppDataDir() + L"\\Tarnvex\\sid").c_str());

    Program program(Program::Quoted() + L" --env=Test");
    const HWND window = Program::ShownWindow();
    ASSERT_NE(window, nullptr);
    // The fixture user's portrait: one flat colour, listed beside the test programs.
    std::string colours;
    ASSERT_TRUE(utility::ufile::readAll(utility::ufile::getExeDir() + L"standin_image_colours.json", colours));
    const std::string hex = nlohmann::json::parse(colours)["users"]["10086001"].get<std::string>();
    const unsigned long rgb = std::stoul(hex.substr(1), nullptr, 16);
    const COLORREF portrait = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    const POINT logoCentre = {916, 28};
    EXPECT_TRUE(Eventually([&] { return ScreenColour(window, logoCentre) == portrait; }))
        << std::hex << ScreenColour(window, logoCentre) << " wanted " << portrait;

    for (const char* path : {"/sdk/initSdk", "/api/account/getAccountInfo", "/api/pcGame/all", "/api/pcGame/signature",
                             "/api/pcGame/trendingSearch"}) {
        EXPECT_TRUE(Eventually([&] { return !tarnvex::test::StandinService::Requests(path).empty(); })) << path;
    }
    EXPECT_TRUE(Eventually([] {
        for (const auto& request : tarnvex::test::StandinService::Requests("/user/login")) {
            if (nlohmann::json::parse(request["body"].get<std::string>())["loginMode"] == "auto") return true;
        }
        return false;
    })) << "the automatic login";
    ExitThroughTheMenu(program, window);
}

TEST_F(TarnvexProcessTest, TheHomeRowShowsTheCoversOfTheRecommendedGames) {
    Program program(Program::Quoted() + L" --env=Test");
    const HWND window = Program::ShownWindow();
    ASSERT_NE(window, nullptr);
    // With no recent or local game, my games are the service's recommendations, and the
    // home row shows the first four; each cover is one flat colour the service lists.
    std::string colours;
    ASSERT_TRUE(utility::ufile::readAll(utility::ufile::getExeDir() + L"standin_image_colours.json", colours));
    const nlohmann::json games = nlohmann::json::parse(colours)["games"];
    const struct {
        const char* id;
        POINT coverCentre;
    } tiles[] = {{"1016", {189, 226}}, {"1015", {423, 226}}, {"1005", {657, 226}}, {"1022", {891, 226}}};
    for (const auto& tile : tiles) {
        const unsigned long rgb = std::stoul(games[tile.id].get<std::string>().substr(1), nullptr, 16);
        const COLORREF cover = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        EXPECT_TRUE(Eventually([&] { return ScreenColour(window, tile.coverCentre) == cover; }))
            << tile.id << ": " << std::hex << ScreenColour(window, tile.coverCentre) << " wanted " << cover;
    }
    ExitThroughTheMenu(program, window);
}

TEST_F(TarnvexProcessTest, ASecondInstanceBringsTheHiddenWindowBack) {
    Program program(Program::Quoted());
    const HWND window = Program::ShownWindow();
    ASSERT_NE(window, nullptr);
    // The close button hides the window to the tray (quitWhenClose is off by default).
    const POINT closeButton = {1048, 28};
    ASSERT_TRUE(ClickUntil(window, closeButton, [&] { return !::IsWindowVisible(window); }));

    Program second(Program::Quoted());
    EXPECT_EQ(second.WaitForExit(), std::optional<DWORD>(0));
    EXPECT_TRUE(Eventually([&] { return ::IsWindowVisible(window) != FALSE; }));
    // Activation under the X window manager arrives after the call, and other test programs'
    // windows may take the focus again at any time.
    EXPECT_TRUE(Eventually([&] { return ::GetForegroundWindow() == window; }));

    // The tray icon's left click shows it too.
    ASSERT_TRUE(ClickUntil(window, closeButton, [&] { return !::IsWindowVisible(window); }));
    ::PostMessageW(window, ::RegisterWindowMessageW(L"VOSTREL_TRAYICON_MESSAGE"), 1, WM_LBUTTONUP);
    EXPECT_TRUE(Eventually([&] { return ::IsWindowVisible(window) != FALSE; }));

    ExitThroughTheMenu(program, window);
    // The log is read once its writer has gone.
    const std::string log = LogSince(logStart);
    EXPECT_TRUE(InOrder(log, {"run single instance check", "run single instance check"})) << log;
}

TEST_F(TarnvexProcessTest, StartedAsTheRunValueStartsIt) {
    tarnvex::test::TempFolder elsewhere;
    Program program(Program::Quoted(), elsewhere.path());
    const HWND window = Program::ShownWindow();
    ASSERT_NE(window, nullptr);
    ExitThroughTheMenu(program, window);
    const std::string log = LogSince(logStart);
    EXPECT_NE(log.find("cmd:" + Utf8(Program::Quoted()) + "\r\n"), std::string::npos) << log;
}

TEST_F(TarnvexProcessTest, AtOneHundredFiftyPercentTheWindowGrows) {
    const std::wstring desktop = L"Control Panel\\Desktop";
    const DWORD high = 144;
    const DWORD normal = 96;
    ASSERT_TRUE(
        tarnvex::test::WriteRegistryValue(HKEY_CURRENT_USER, desktop, L"LogPixels", REG_DWORD, &high, sizeof(high)));
    Program program(Program::Quoted());
    const HWND window = Program::ShownWindow();
    // Each process reads the value when it starts: other tests' programs keep 96.
    tarnvex::test::WriteRegistryValue(HKEY_CURRENT_USER, desktop, L"LogPixels", REG_DWORD, &normal, sizeof(normal));
    ASSERT_NE(window, nullptr);
    const SIZE size = WindowSize(window);
    EXPECT_EQ(size.cx, 1620);
    EXPECT_EQ(size.cy, 1038);
    ExitThroughTheMenu(program, window);
    EXPECT_NE(LogSince(logStart).find("it is a large streen"), std::string::npos);
}

TEST_F(TarnvexProcessTest, GarbageStateAndAFailingServiceLeaveTheWindowSignedOut) {
    const GarbageStateFiles garbage;
    // The signed-out picture's middle, between its head and shoulders.
    const COLORREF signedOut = RGB(0x2E, 0x32, 0x38);
    const POINT logoCentre = {916, 28};
    const struct {
        const char* what;
        int status;
        const char* body;
    } services[] = {
        {"answers that are not JSON", 200, "<html><body>busy</body></html>"},
        {"HTTP 500", 500, ""},
    };
    for (const auto& service : services) {
        SCOPED_TRACE(service.what);
        tarnvex::test::StandinService::Reset();
        // Every business and user-centre route.
        for (const char* routes : {"/api/*", "/sdk/*", "/user/*", "/userCenterApi/*"}) {
            tarnvex::test::StandinService::AddRule(
                {{"path", routes}, {"status", service.status}, {"body", service.body}});
        }
        const uint64_t logFrom = LogSize();
        Program program(Program::Quoted() + L" --env=Test");
        const HWND window = Program::ShownWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(Eventually([&] { return ScreenColour(window, logoCentre) == signedOut; }))
            << std::hex << ScreenColour(window, logoCentre);
        // The log is written every half second: the failures are seen before the exit.
        EXPECT_TRUE(Eventually([&] {
            const std::string log = LogSince(logFrom);
            return log.find("GetAllPcGames failed") != std::string::npos &&
                   log.find("GetAllPcGameSignatures failed") != std::string::npos;
        })) << LogSince(logFrom);
        ExitThroughTheMenu(program, window);
    }
}

}  // namespace
