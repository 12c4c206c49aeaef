#include "tests/support/programs/program_driver.h"

#include <tlhelp32.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "foundation/files/ufile.h"
#include "tests/support/programs/child_process.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/programs/start_retry.h"
#include "tests/support/shared_pointer.h"
#include "tests/support/temp_folder.h"

namespace tarnvex::test {

std::wstring ProgramPath() {
    return utility::ufile::getExeDir() + L"tarnvex.exe";
}

std::wstring ProgramDataFolder() {
    return utility::ufile::getAppDataDir() + L"\\Tarnvex\\";
}

std::wstring LogPath() {
    return ProgramDataFolder() + L"log\\tarnvex.log";
}

// The share flags let a process that is still writing keep the file open. The whole file is read,
// and then the first `offset` bytes are dropped: a 10-byte file read from offset 4 gives bytes 4
// to 9, but an offset of 12 returns all 10 bytes. A file that cannot be opened gives an empty
// string.
std::string FileSince(const std::wstring& path, uint64_t offset) {
    const utility::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string text;
    char buffer[65536];
    DWORD read = 0;
    while (file && ::ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        text.append(buffer, read);
    return offset <= text.size() ? text.substr(static_cast<size_t>(offset)) : text;
}

uint64_t FileSize(const std::wstring& path) {
    uint64_t size = 0;
    // A size that cannot be read is reported as 0.
    return utility::ufile::getFileSize(path, size) ? size : 0;
}

std::string LogSince(uint64_t offset) {
    return FileSince(LogPath(), offset);
}

uint64_t LogSize() {
    return FileSize(LogPath());
}

// Each search starts where the previous match ended, so matches cannot overlap: for the log "abc"
// with {"ab", "bc"}, "ab" ends at 2, "bc" is not found from there, and the result is false. An
// empty list gives true.
bool InOrder(const std::string& log, const std::vector<std::string>& texts) {
    size_t at = 0;
    for (const std::string& text : texts) {
        at = log.find(text, at);
        if (at == std::string::npos) return false;
        at += text.size();
    }
    return true;
}

std::string Utf8(const std::wstring& text) {
    // With a length of -1 the count includes the terminator, so the string is made one shorter,
    // and a failed conversion (size 0) gives an empty string.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    return out;
}

// Unlike RunningEngineHost, this matches enginehost.exe whatever its parent. When the first entry
// cannot be read, the list is empty.
std::vector<DWORD> EngineHosts() {
    std::vector<DWORD> ids;
    const utility::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (_wcsicmp(entry.szExeFile, L"enginehost.exe") == 0) ids.push_back(entry.th32ProcessID);
    }
    return ids;
}

bool EngineHostRunning() {
    return !EngineHosts().empty();
}

void PostClick(HWND window, POINT point) {
    // The real pointer goes there too: a window that tracks the mouse's leaving asks where
    // it is, and would otherwise take its hover state away before the press arrives.
    POINT screen = point;
    ::ClientToScreen(window, &screen);
    ::SetCursorPos(screen.x, screen.y);
    // The lParam packs the client coordinates, with x in the low word and y in the high word.
    const LPARAM at = MAKELPARAM(point.x, point.y);
    ::PostMessageW(window, WM_MOUSEMOVE, 0, at);
    ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(window, WM_LBUTTONUP, 0, at);
}

void PostText(HWND window, const std::wstring& text) {
    // Each UTF-16 unit goes out as its own WM_CHAR with a repeat count of 1, so a character
    // outside the BMP becomes two messages.
    for (wchar_t unit : text)
        ::PostMessageW(window, WM_CHAR, unit, 1);
}

void PostKey(HWND window, WPARAM key) {
    // The scan code sits in lParam bits 16 to 23 and the repeat count of 1 in bit 0. The release
    // also sets bit 30 (the key was down) and bit 31 (it is being released).
    const LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC)) << 16;
    ::PostMessageW(window, WM_KEYDOWN, key, scan | 1);
    ::PostMessageW(window, WM_KEYUP, key, scan | 1 | (1u << 30) | (1u << 31));
}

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

COLORREF ColourOfHex(const std::string& hex) {
    // The leading '#' is skipped, and input that is not hex makes stoul throw. For example,
    // "#3A7BFF" reads as 0x3A7BFF and becomes RGB(0x3A, 0x7B, 0xFF).
    const unsigned long rgb = std::stoul(hex.substr(1), nullptr, 16);
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

nlohmann::json StandinPictureColours() {
    std::string colours;
    EXPECT_TRUE(utility::ufile::readAll(utility::ufile::getExeDir() + L"standin_image_colours.json", colours));
    // Parsing without exceptions turns malformed JSON into a discarded value instead of throwing.
    return nlohmann::json::parse(colours, nullptr, false);
}

std::unique_ptr<toolkit_test::PixelSurface> ShotOfWindow(HWND window, const std::wstring& name) {
    RECT client = {};
    ::GetClientRect(window, &client);
    POINT origin = {0, 0};
    ::ClientToScreen(window, &origin);
    // The client rectangle starts at 0,0, so its right and bottom edges are the width and height.
    // The copy comes from the screen, so anything overlapping the window appears in the shot.
    auto shot = std::make_unique<toolkit_test::PixelSurface>(client.right, client.bottom);
    const HDC screen = ::GetDC(nullptr);
    ::BitBlt(shot->dc(), 0, 0, client.right, client.bottom, screen, origin.x, origin.y, SRCCOPY);
    ::ReleaseDC(nullptr, screen);
    shot->MakeOpaque();
    if (!name.empty()) shot->SavePng(name);
    return shot;
}

int CountColour(const toolkit_test::PixelSurface& shot, COLORREF colour, const RECT& region) {
    // The target is built as 0xFFRRGGBB to match the shot's pixels, so RGB(0x10, 0x20, 0x30)
    // becomes 0xFF102030. The region is clipped to the shot's bounds.
    const uint32_t wanted = 0xFF000000u | (static_cast<uint32_t>(GetRValue(colour)) << 16) |
                            (static_cast<uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
    int count = 0;
    for (LONG y = std::max<LONG>(region.top, 0); y < std::min<LONG>(region.bottom, shot.height()); ++y) {
        for (LONG x = std::max<LONG>(region.left, 0); x < std::min<LONG>(region.right, shot.width()); ++x)
            count += shot.At(x, y) == wanted ? 1 : 0;
    }
    return count;
}

namespace {

// A test program that CTest ends on a hang must not leave its program, and the engine host
// that program started, running into the next test: every program started here joins one
// job, which ends them when this test process ends, however it ends.
HANDLE ProgramsJob() {
    // The static is made once and its handle stays open until the process ends, which is when the
    // kill-on-close limit ends the programs. If the job cannot be made, the handle is null and the
    // AssignProcessToJobObject expectation below fails.
    static const utility::UniqueHandle job = [] {
        utility::UniqueHandle made(::CreateJobObjectW(nullptr, nullptr));
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (made) ::SetInformationJobObject(made.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));
        return made;
    }();
    return job.get();
}

}  // namespace

Program::Program(const std::wstring& commandLine, const std::wstring& folder) {
    ParkPointer();
    // CreateProcessW needs a writable command line, so a copy is passed.
    std::wstring line = commandLine;
    // The attempt returns nullopt when CreateProcessW fails and true once the process has been
    // started and resumed. The process handle stays in process_, while the thread handle is closed
    // after the resume.
    std::optional<bool> started = StartWithRetries([&]() -> std::optional<bool> {
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        // Suspended until it is in the job, so that whatever it starts is in the job too.
        if (!::CreateProcessW(ProgramPath().c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                              folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
            return std::nullopt;
        }
        process_.reset(info.hProcess);
        const utility::UniqueHandle thread(info.hThread);
        EXPECT_TRUE(::AssignProcessToJobObject(ProgramsJob(), process_.get())) << ::GetLastError();
        ::ResumeThread(thread.get());
        return true;
    });
    EXPECT_TRUE(started.has_value()) << ::GetLastError();
}

Program::~Program() {
    // A program left running is ended with exit code 1, and the destructor waits up to five
    // seconds for it.
    if (running()) {
        ::TerminateProcess(process_.get(), 1);
        ::WaitForSingleObject(process_.get(), 5000);
    }
}

HWND Program::ShownWindow() {
    HWND window = nullptr;
    // Polls for a visible window of the main frame class. The result is checked again afterwards
    // because the poll may run out of patience with a window that is found but hidden.
    Eventually([&] {
        window = ::FindWindowW(kMainFrameClass, nullptr);
        return window != nullptr && ::IsWindowVisible(window);
    });
    return window != nullptr && ::IsWindowVisible(window) ? window : nullptr;
}

std::optional<DWORD> Program::WaitForExit() {
    // Returns nullopt when there is no process or it has not exited within kPatience.
    if (!process_ || ::WaitForSingleObject(process_.get(), static_cast<DWORD>(kPatience.count())) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process_.get(), &code);
    return code;
}

bool Program::running() const {
    return process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

void Program::ExitThroughTheMenu(HWND window) {
    ::PostMessageW(window, kExitCommand, 0, 0);
    EXPECT_EQ(WaitForExit(), std::optional<DWORD>(0));
}

SavedStateFiles::SavedStateFiles(const std::vector<std::wstring>& alsoNamed) {
    const std::wstring folder = ProgramDataFolder();
    ::CreateDirectoryW(folder.c_str(), nullptr);
    std::vector<std::wstring> names = alsoNamed;
    WIN32_FIND_DATAW found = {};
    const utility::UniqueFindHandle search(::FindFirstFileW((folder + L"*").c_str(), &found));
    // Only plain files at the top level are kept, with the alsoNamed entries first. Duplicates
    // collapse into one map entry, and a file that cannot be read is recorded as nullopt.
    for (BOOL more = search.valid(); more; more = ::FindNextFileW(search.get(), &found)) {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(found.cFileName);
    }
    for (const std::wstring& name : names) {
        const std::wstring path = folder + name;
        std::string bytes;
        saved_[path] = utility::ufile::readAll(path, bytes) ? std::optional<std::string>(bytes) : std::nullopt;
    }
}

SavedStateFiles::~SavedStateFiles() {
    const std::wstring folder = ProgramDataFolder();
    WIN32_FIND_DATAW found = {};
    const utility::UniqueFindHandle search(::FindFirstFileW((folder + L"*").c_str(), &found));
    // Files not recorded at construction are deleted first. Then each recorded file is rewritten
    // or, if it was missing at the start, deleted. A name passed in alsoNamed that was absent at
    // the start but created during the test is therefore removed.
    for (BOOL more = search.valid(); more; more = ::FindNextFileW(search.get(), &found)) {
        const std::wstring path = folder + found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && saved_.count(path) == 0)
            ::DeleteFileW(path.c_str());
    }
    for (const auto& [path, bytes] : saved_) {
        if (bytes) {
            WriteFileBytes(path, *bytes);
        } else {
            ::DeleteFileW(path.c_str());
        }
    }
}

std::vector<std::wstring> SavedStateFiles::paths() const {
    std::vector<std::wstring> paths;
    // The paths come in the map's sorted order.
    for (const auto& entry : saved_)
        paths.push_back(entry.first);
    return paths;
}

void OfferNoUpdate() {
    ::DeleteFileW((ProgramDataFolder() + L"update_info.json").c_str());
    StandinService::AddRule(
        {{"path", "/api/start/pcVersion"},
         {"status", 200},
         {"body", R"({"code":200,"msg":"success","data":{"latestVersion":"1.2.25","hasNewVersion":2,)"
                  R"("forceUpdate":2,"content":"","packageUrl":"","packageMd5":""},"time":0})"}});
}

void OfferNoPopAdvert() {
    StandinService::AddRule({{"path", "/api/advert/getPopAdvertList"},
                             {"status", 200},
                             {"body", R"({"code":200,"msg":"success","data":[],"time":0})"}});
}

void SignInStoredUser() {
    // If the login tool fails, ASSERT_EQ returns from the function at once, which skips the reset
    // and the rules.
    ChildProcess login(utility::ufile::getExeDir() + L"demo_login.exe", {L"lanjing", L"Blue-Whale-7"});
    ASSERT_EQ(login.WaitForExit(), std::optional<unsigned long>(0));
    // The reset comes after the login so that the rules from before it are cleared; the no-update
    // and no-advert rules are added again afterwards, and then the session id is deleted.
    StandinService::Reset();
    OfferNoUpdate();
    OfferNoPopAdvert();
    ::DeleteFileW((ProgramDataFolder() + L"sid").c_str());
}

}  // namespace tarnvex::test
