// The real program under the display's window manager, driven from outside as a user
// and the system would drive it: its window, a second instance, the tray, the exit.
#include <windows.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/win/win_handle.h"
#include "tests/support/fakes/registry_writes.h"
#include "tests/support/programs/program_driver.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using tarnvex::test::Eventually;
using tarnvex::test::InOrder;
using tarnvex::test::LogSince;
using tarnvex::test::Program;
using tarnvex::test::ScreenColour;
using tarnvex::test::WindowSize;

// Garbage in every state file of the program's data folder, those there and those the
// program looks for; the earlier contents come back at the end, so that later tests
// meet what they expect.
class GarbageStateFiles {
public:
    GarbageStateFiles() {
        for (const std::wstring& path : saved_.paths())
            tarnvex::test::WriteFileBytes(path, std::string(kGarbage, sizeof(kGarbage) - 1));
    }

private:
    static constexpr char kGarbage[] = "\x01\xFF garbage{[\"\0\x7F";
    const tarnvex::test::SavedStateFiles saved_{{L"userinfo.data", L"sid", L"sign.data", L"gamelist.data",
                                                 L"game_regions.data", L"game_start_types.data", L"suppressed.data",
                                                 L"report_cache.data", L"update_info.json", L"desktop.data",
                                                 L"steam.data", L"recent_default.data"}};
};

class TarnvexProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::FindWindowW(tarnvex::test::kMainFrameClass, nullptr), nullptr) << "another instance runs";
        // The program's start-up checks for updates; our installer changes nothing, so the
        // service says there is no new version, or the next start would run the installer.
        std::string reason;
        ASSERT_TRUE(tarnvex::test::StandinService::Locate(reason)) << reason;
        tarnvex::test::StandinService::Reset();
        tarnvex::test::OfferNoUpdate();
        tarnvex::test::OfferNoPopAdvert();
        logStart = tarnvex::test::LogSize();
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
    const utility::UniqueModule program(::LoadLibraryExW(tarnvex::test::ProgramPath().c_str(), nullptr,
                                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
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

// Wine maps an image from its file only when every section starts on a page there; any
// other image, code and all, it reads into the process's private memory.
TEST(TarnvexImageTest, EverySectionStartsOnAPageOfTheFile) {
    const std::string file = tarnvex::test::ReadFileBytes(tarnvex::test::ProgramPath());
    ASSERT_GT(file.size(), sizeof(IMAGE_DOS_HEADER));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(file.data());
    ASSERT_LE(static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS), file.size());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(file.data() + dos->e_lfanew);
    EXPECT_EQ(nt->OptionalHeader.FileAlignment, 4096u);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    ASSERT_LE(reinterpret_cast<const char*>(section + nt->FileHeader.NumberOfSections), file.data() + file.size());
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        const std::string name(reinterpret_cast<const char*>(section->Name),
                               strnlen(reinterpret_cast<const char*>(section->Name), IMAGE_SIZEOF_SHORT_NAME));
        EXPECT_EQ(section->PointerToRawData % 4096, 0u) << name;
    }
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

    program.ExitThroughTheMenu(window);
    const std::string log = LogSince(logStart);
    EXPECT_TRUE(InOrder(log, {"****** Tarnvex start ******", "cmd:", "VostrelImpl: No pending update at startup",
                              "run single instance check", "run CoInitialize", "init socket (WSAStartup)",
                              "montor rate", "init crash report", "init KvCurlDownloader", "enlarge time",
                              "run weftInit", "run createMainFrame", "run MessageLoop"}))
        << log;
    EXPECT_TRUE(InOrder(log, {"loop end", "Stopping model managers...", "Model managers stopped.",
                              "cleanup socket (WSACleanup)", "run CoUninitialize"}))
        << log;
    EXPECT_FALSE(tarnvex::test::EngineHostRunning());
}

TEST_F(TarnvexProcessTest, AStoredUserIsSignedInAndItsPortraitShows) {
    // The demo sign-in of scripts/run; the session id it received is forgotten, so the
    // program asks for one.
    ASSERT_NO_FATAL_FAILURE(tarnvex::test::SignInStoredUser());

    Program program(Program::Quoted() + L" --env=Test");
    const HWND window = Program::ShownWindow();
    ASSERT_NE(window, nullptr);
    // The fixture user's portrait: one flat colour, listed beside the test programs.
    const COLORREF portrait =
        tarnvex::test::ColourOfHex(tarnvex::test::StandinPictureColours()["users"]["10086001"].get<std::string>());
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
    program.ExitThroughTheMenu(window);
}

TEST_F(TarnvexProcessTest, TheHomeRowShowsTheCoversOfTheRecommendedGames) {
    Program program(Program::Quoted() + L" --env=Test");
    const HWND window = Program::ShownWindow();
    ASSERT_NE(window, nullptr);
    // With no recent or local game, my games are the service's recommendations, and the
    // home row shows the first four; each cover's middle is the colour the service lists.
    const nlohmann::json games = tarnvex::test::StandinPictureColours()["games"];
    const struct {
        const char* id;
        POINT coverCentre;
    } tiles[] = {{"1042", {189, 226}}, {"1016", {423, 226}}, {"1015", {657, 226}}, {"1005", {891, 226}}};
    for (const auto& tile : tiles) {
        const COLORREF cover = tarnvex::test::ColourOfHex(games[tile.id].get<std::string>());
        EXPECT_TRUE(Eventually([&] { return ScreenColour(window, tile.coverCentre) == cover; }))
            << tile.id << ": " << std::hex << ScreenColour(window, tile.coverCentre) << " wanted " << cover;
    }
    program.ExitThroughTheMenu(window);
}

TEST_F(TarnvexProcessTest, ASecondInstanceBringsTheHiddenWindowBack) {
    Program program(Program::Quoted());
    const HWND window = Program::ShownWindow();
    ASSERT_NE(window, nullptr);
    // The close button hides the window to the tray (quitWhenClose is off by default).
    const POINT closeButton = {1048, 28};
    ASSERT_TRUE(tarnvex::test::ClickUntil(window, closeButton, [&] { return !::IsWindowVisible(window); }));

    Program second(Program::Quoted());
    EXPECT_EQ(second.WaitForExit(), std::optional<DWORD>(0));
    EXPECT_TRUE(Eventually([&] { return ::IsWindowVisible(window) != FALSE; }));
    // Activation under the X window manager arrives after the call, and other test programs'
    // windows may take the focus again at any time.
    EXPECT_TRUE(Eventually([&] { return ::GetForegroundWindow() == window; }));

    // The tray icon's left click shows it too.
    ASSERT_TRUE(tarnvex::test::ClickUntil(window, closeButton, [&] { return !::IsWindowVisible(window); }));
    ::PostMessageW(window, ::RegisterWindowMessageW(L"VOSTREL_TRAYICON_MESSAGE"), 1, WM_LBUTTONUP);
    EXPECT_TRUE(Eventually([&] { return ::IsWindowVisible(window) != FALSE; }));

    program.ExitThroughTheMenu(window);
    // The log is read once its writer has gone.
    const std::string log = LogSince(logStart);
    EXPECT_TRUE(InOrder(log, {"run single instance check", "run single instance check"})) << log;
}

TEST_F(TarnvexProcessTest, StartedAsTheRunValueStartsIt) {
    tarnvex::test::TempFolder elsewhere;
    Program program(Program::Quoted(), elsewhere.path());
    const HWND window = Program::ShownWindow();
    ASSERT_NE(window, nullptr);
    program.ExitThroughTheMenu(window);
    const std::string log = LogSince(logStart);
    EXPECT_NE(log.find("cmd:" + tarnvex::test::Utf8(Program::Quoted()) + "\r\n"), std::string::npos) << log;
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
    program.ExitThroughTheMenu(window);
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
        const uint64_t logFrom = tarnvex::test::LogSize();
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
        program.ExitThroughTheMenu(window);
    }
}

}  // namespace
