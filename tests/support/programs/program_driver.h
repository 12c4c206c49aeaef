#pragma once

// The real tarnvex.exe, started and driven from a test program in the same prefix as a user
// would drive it: its window found, clicks and keys posted to it, its log read, what the
// screen shows read back and kept as PNG pictures of each step.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/win/win_handle.h"
#include "tests/support/patience.h"
#include "tests/toolkit/render/pixel_surface.h"

namespace tarnvex::test {

inline constexpr wchar_t kMainFrameClass[] = L"TarnvexMainFrame";
// The tray menu's exit command, posted to the main window.
inline constexpr UINT kExitCommand = 1125;

std::wstring ProgramPath();
// The program's data folder, with its trailing backslash.
std::wstring ProgramDataFolder();
std::wstring LogPath();

// Polls until the condition holds or the patience has passed; a benchmark that times the
// moment polls more often.
template <typename Condition>
bool Eventually(Condition condition,
                std::chrono::milliseconds patience = kPatience,
                std::chrono::milliseconds poll = std::chrono::milliseconds(50)) {
    const auto end = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        ::Sleep(static_cast<DWORD>(poll.count()));
    }
    return true;
}

// The log as UTF-8 text from an offset on: the lines this run wrote. Read beside a
// running program's writer, which shares the file.
std::string LogSince(uint64_t offset);
uint64_t LogSize();
// The same for any file another process writes while the test reads.
std::string FileSince(const std::wstring& path, uint64_t offset);
uint64_t FileSize(const std::wstring& path);
// Whether the texts appear in this order.
bool InOrder(const std::string& log, const std::vector<std::string>& texts);
std::string Utf8(const std::wstring& text);

// The "enginehost.exe" processes running in the prefix, and whether there is any.
std::vector<DWORD> EngineHosts();
bool EngineHostRunning();

// A press and release at the client point, posted as the system posts them, with the
// real pointer moved there first.
void PostClick(HWND window, POINT point);
// Clicks the client point until the condition holds, waiting `settle` after each click:
// the window lays its controls out with its first paint, which may come after it shows,
// and another program's window may take a press away.
template <typename Condition>
bool ClickUntil(HWND window,
                POINT point,
                Condition condition,
                std::chrono::milliseconds settle = std::chrono::milliseconds(500)) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
        PostClick(window, point);
        if (Eventually(condition, settle)) return true;
    }
    return condition();
}
// The characters as typed: one WM_CHAR each.
void PostText(HWND window, const std::wstring& text);
// A key's press and release (WM_KEYDOWN, WM_KEYUP).
void PostKey(HWND window, WPARAM key);

// The colour the screen shows at a client point of the window.
COLORREF ScreenColour(HWND window, POINT point);
SIZE WindowSize(HWND window);
// "#RRGGBB" as GDI's colour.
COLORREF ColourOfHex(const std::string& hex);
// The colours of the stand-in service's pictures: "games" and "users" by id (a cover's
// middle, a portrait), and "background", the games' backgrounds beside the detail page.
nlohmann::json StandinPictureColours();

// What the screen shows over the window's client area now, left as "<name>.png" under
// "pixels" beside the test program unless the name is empty. Pixels are 0xFFRRGGBB, in
// client coordinates.
std::unique_ptr<toolkit_test::PixelSurface> ShotOfWindow(HWND window, const std::wstring& name);
// Pixels of exactly that colour inside the region.
int CountColour(const toolkit_test::PixelSurface& shot, COLORREF colour, const RECT& region);

// The running program: started as the Run value starts it (the quoted path alone) or
// with arguments, in a folder of the test's choice. One still running at the end is
// terminated.
class Program {
public:
    explicit Program(const std::wstring& commandLine, const std::wstring& folder = L"");
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    static std::wstring Quoted() { return L"\"" + ProgramPath() + L"\""; }
    // The shown main window, or null.
    static HWND ShownWindow();
    std::optional<DWORD> WaitForExit();
    bool running() const;
    // Ends it through the tray menu's exit command; the exit code must be 0.
    void ExitThroughTheMenu(HWND window);

private:
    utility::UniqueHandle process_;
};

// Every file at the top of the program's data folder, with those named although they are
// missing, as they are now; the destructor puts them back and removes files added since,
// so that later tests meet what they expect.
class SavedStateFiles {
public:
    explicit SavedStateFiles(const std::vector<std::wstring>& alsoNamed = {});
    ~SavedStateFiles();
    SavedStateFiles(const SavedStateFiles&) = delete;
    SavedStateFiles& operator=(const SavedStateFiles&) = delete;
    // The paths kept, existing or not.
    std::vector<std::wstring> paths() const;

private:
    std::map<std::wstring, std::optional<std::string>> saved_;
};

// The program's start runs no installer: the stand-in service says there is no new version
// (our installer changes nothing, so an offered update would run it at every start), and an
// update left pending in the data folder by an earlier run (scripts/run --offer-update) is
// forgotten.
void OfferNoUpdate();
// The service offers no pop-up advert: one shown at a start dims the window, whose screen the
// tests read, and whether one shows depends on which adverts an earlier run in the same
// prefix showed today.
void OfferNoPopAdvert();
// Signs the fixture user in with scripts/run's demo tool, whose stored user the program's
// automatic login takes, then forgets the session id, as on a first start. Leaves the
// service reset, offering no update and no pop-up advert.
void SignInStoredUser();

}  // namespace tarnvex::test
