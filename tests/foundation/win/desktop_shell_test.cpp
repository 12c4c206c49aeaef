// Games and web addresses start with the desktop shell's token where an unelevated shell
// answers, and from this process where none does.

#include "foundation/win/desktop_shell.h"

// shellapi.h first: its ShellExecute macro then renames the interface's method and the fake's
// alike.
#include <shellapi.h>
#include <shldisp.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/win/browser.h"
#include "foundation/win/com_new.h"
#include "foundation/win/com_object.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/programs/desktop_shell_window.h"
#include "tests/support/temp_folder.h"

namespace utility {
namespace {

// What was asked of the shell, as "file|parameters", and the answers it gives in turn
// (the last one repeats).
struct FakeShell {
    std::vector<DesktopShellAnswer> answers;
    std::vector<std::wstring> asked;

    DesktopShell shell() {
        return [this](const std::wstring& file, const std::wstring& parameters) {
            asked.push_back(file + L"|" + parameters);
            const size_t index = std::min(asked.size() - 1, answers.size() - 1);
            return answers[index];
        };
    }
};

// This process's own open: answers each request with the answer it is given and keeps what it
// was asked, as "file|parameters".
struct FakeOwnOpen {
    bool answer = true;
    std::vector<std::wstring> asked;

    OwnShellOpen open() {
        return [this](const std::wstring& file, const std::wstring& parameters) {
            asked.push_back(file + L"|" + parameters);
            return answer;
        };
    }
};

// The desktop view's shell application: answers each ShellExecute with the result it is
// given and keeps what it was asked, as "file|parameters|show".
class FakeShellApplication final : public utility::ComObject<IShellDispatch2, IShellDispatch, IDispatch> {
public:
    explicit FakeShellApplication(HRESULT answer) : answer_(answer) {}
    std::vector<std::wstring> asked;

    HRESULT STDMETHODCALLTYPE ShellExecute(BSTR file, VARIANT arguments, VARIANT, VARIANT, VARIANT show) override {
        std::wstring parameters = arguments.vt == VT_BSTR ? std::wstring(arguments.bstrVal) : L"";
        asked.push_back(std::wstring(file) + L"|" + parameters + L"|" +
                        (show.vt == VT_I4 ? std::to_wstring(show.lVal) : L"-"));
        return answer_;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_Application(IDispatch**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Parent(IDispatch**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NameSpace(VARIANT, Folder**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BrowseForFolder(LONG, BSTR, LONG, VARIANT, Folder**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Windows(IDispatch**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Open(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Explore(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MinimizeAll() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UndoMinimizeALL() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FileRun() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CascadeWindows() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TileVertically() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TileHorizontally() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShutdownWindows() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Suspend() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EjectPC() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTime() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TrayProperties() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Help() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindFiles() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindComputer() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RefreshMenu() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ControlPanelItem(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsRestricted(BSTR, BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindPrinter(BSTR, BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSystemInformation(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ServiceStart(BSTR, VARIANT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ServiceStop(BSTR, VARIANT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsServiceRunning(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CanStartStopService(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShowBrowserBar(BSTR, VARIANT, VARIANT*) override { return E_NOTIMPL; }

private:
    const HRESULT answer_;
};

// A desktop shell whose window belongs to process 42, with that elevation and application;
// it counts what was asked of it.
struct FakeShellParts {
    DWORD process = 42;
    ProcessElevation elevation = ProcessElevation::NotElevated;
    Microsoft::WRL::ComPtr<FakeShellApplication> application;
    std::vector<DWORD> elevationsAsked;
    int applicationsAsked = 0;

    DesktopShellParts parts() {
        return {[this] { return process; },
                [this](DWORD processId) {
                    elevationsAsked.push_back(processId);
                    return elevation;
                },
                [this]() -> Microsoft::WRL::ComPtr<IDispatch> {
                    ++applicationsAsked;
                    return application;
                }};
    }
};

constexpr wchar_t kShown[] = L"1";  // SW_SHOWNORMAL

TEST(DesktopShellTest, OnlyTheShellsOwnStartIsAStart) {
    const struct Case {
        HRESULT answer;
        DesktopShellAnswer result;
    } cases[] = {
        {S_OK, DesktopShellAnswer::Started},
        // The shell's answer for a file it could not open, which SUCCEEDED counts as a success.
        {S_FALSE, DesktopShellAnswer::Refused},
        {E_ACCESSDENIED, DesktopShellAnswer::Refused},
    };
    for (const Case& c : cases) {
        tarnvex::test::LogCapture log;
        FakeShellParts shell;
        shell.application = utility::makeComObject<FakeShellApplication>(c.answer);
        EXPECT_EQ(openThroughDesktopShellParts(shell.parts(), L"steam://run/730", L""), c.result) << c.answer;
        EXPECT_EQ(openThroughDesktopShellParts(shell.parts(), L"msedge.exe", L"\"https://x\""), c.result) << c.answer;
        EXPECT_EQ(shell.application->asked,
                  (std::vector<std::wstring>{std::wstring(L"steam://run/730||") + kShown,
                                             std::wstring(L"msedge.exe|\"https://x\"|") + kShown}));
        EXPECT_EQ(log.contains(L"openThroughDesktopShell: the shell refused"), c.result == DesktopShellAnswer::Refused)
            << c.answer;
    }

    // A refusal fails the game's start, and sends a web address on to the next browser; this
    // process opens neither.
    FakeShellParts refusing;
    refusing.application = utility::makeComObject<FakeShellApplication>(S_FALSE);
    FakeOwnOpen own;
    const ShellRoutes routes{[&](const std::wstring& file, const std::wstring& parameters) {
                                 return openThroughDesktopShellParts(refusing.parts(), file, parameters);
                             },
                             own.open()};
    EXPECT_FALSE(openLaunchTarget(L"C:\\Games\\missing.exe", routes));
    openUrlInBrowser(L"https://example.com/page", routes);
    EXPECT_EQ(refusing.application->asked.size(), 5u) << "the game, then the address and its three fallbacks";
    EXPECT_TRUE(own.asked.empty());
}

// Only a shell of the user's limited token is asked (UAC on: the administrator's Explorer), and
// without a shell window COM is never asked for the shell's objects. Where none answers (UAC
// off or the built-in Administrator, whose Explorer holds the full token as every program of
// that desktop does; a replacement shell or a restarting Explorer, which leave no shell
// window) games and addresses open from this process, as any program there opens them.
TEST(DesktopShellTest, AnUnelevatedShellOpensTheTargetAndThisProcessWhereNoneAnswers) {
    const struct Case {
        const char* name;
        DWORD process;
        ProcessElevation elevation;
        bool application;
        DesktopShellAnswer result;
        const wchar_t* logged;
    } cases[] = {
        {"no shell window", 0, ProcessElevation::NotElevated, true, DesktopShellAnswer::Unavailable,
         L"openThroughDesktopShell: no desktop shell window runs"},
        // TokenElevationTypeDefault with TokenIsElevated set: UAC off.
        {"a shell of the elevated default token", 42, ProcessElevation::Elevated, true, DesktopShellAnswer::Unavailable,
         L"openThroughDesktopShell: the desktop shell (process 42) runs elevated"},
        {"a shell whose token cannot be read", 42, ProcessElevation::Unknown, true, DesktopShellAnswer::Unavailable,
         L"openThroughDesktopShell: the desktop shell (process 42) has a token that cannot be read"},
        {"an unelevated shell without ShellWindows", 42, ProcessElevation::NotElevated, false,
         DesktopShellAnswer::Unavailable,
         L"openThroughDesktopShell: the desktop shell (process 42) has no view to open with"},
        // TokenElevationTypeLimited.
        {"a shell of the limited token", 42, ProcessElevation::NotElevated, true, DesktopShellAnswer::Started,
         L"openThroughShellRoutes: the desktop shell started it"},
    };
    const std::wstring game = L"com.epicgames.launcher://apps/TwinRoute?action=launch";
    const std::wstring url = L"https://example.com/vip";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shellOfTheCase = [&c] {
            FakeShellParts shell;
            shell.process = c.process;
            shell.elevation = c.elevation;
            if (c.application) shell.application = utility::makeComObject<FakeShellApplication>(S_OK);
            return shell;
        };
        FakeShellParts asked = shellOfTheCase();
        EXPECT_EQ(openThroughDesktopShellParts(asked.parts(), L"steam://run/730", L""), c.result);
        EXPECT_EQ(asked.elevationsAsked, c.process == 0 ? std::vector<DWORD>{} : std::vector<DWORD>{c.process});
        const bool throughShell = c.result == DesktopShellAnswer::Started;
        const bool viewAsked = c.process != 0 && c.elevation == ProcessElevation::NotElevated;
        EXPECT_EQ(asked.applicationsAsked, viewAsked ? 1 : 0);

        // A game's launcher address and a web address, each opened one way or the other.
        tarnvex::test::LogCapture log;
        FakeShellParts shell = shellOfTheCase();
        FakeOwnOpen own;
        const ShellRoutes routes{[&](const std::wstring& file, const std::wstring& parameters) {
                                     return openThroughDesktopShellParts(shell.parts(), file, parameters);
                                 },
                                 own.open()};
        EXPECT_TRUE(openLaunchTarget(game, routes));
        openUrlInBrowser(url, routes);
        const std::vector<std::wstring> none;
        const std::vector<std::wstring> shellAsked = {game + L"||" + kShown, url + L"||" + kShown};
        const std::vector<std::wstring> ownAsked = {game + L"|", url + L"|"};
        if (shell.application) {
            EXPECT_EQ(shell.application->asked, throughShell ? shellAsked : none);
        }
        EXPECT_EQ(own.asked, throughShell ? none : ownAsked);
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(
            log.contains(L"openThroughShellRoutes: no unelevated desktop shell answers; opened from this process: "
                         L"started"),
            !throughShell);
    }
}

// Wine keeps no shell window and starts every process elevated; desktop_shell_window.exe
// holds one, with the token's limited twin or with the test's own.
TEST(DesktopShellTest, TheSystemsShellIsAskedOnlyWhenItsWindowsProcessIsNotElevated) {
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(SUCCEEDED(com));
    tarnvex::test::TempFolder folder;
    const std::wstring missing = folder.file(L"missing.exe");
    ASSERT_EQ(::GetShellWindow(), nullptr) << "Wine keeps no shell window of its own";
    EXPECT_EQ(openThroughDesktopShell(missing, L""), DesktopShellAnswer::Unavailable);
    EXPECT_EQ(processElevation(0xFFFFFFF0), ProcessElevation::Unknown);
    {
        tarnvex::test::DesktopShellWindow kept(tarnvex::test::DesktopShellWindow::Token::Kept);
        ASSERT_TRUE(kept.held());
        ASSERT_EQ(processElevation(::GetCurrentProcessId()), ProcessElevation::Elevated)
            << "under Wine a test runs elevated";
        EXPECT_EQ(processElevation(kept.processId()), ProcessElevation::Elevated);
        EXPECT_EQ(openThroughDesktopShell(missing, L""), DesktopShellAnswer::Unavailable);
        // This process opens it itself, and fails, as the file is missing.
        tarnvex::test::LogCapture log;
        EXPECT_FALSE(openLaunchTarget(missing));
        EXPECT_TRUE(log.contains(L"shellExecuteExFromThisProcess: ShellExecuteExW failed, error 2"));
        EXPECT_TRUE(log.contains(L"opened from this process: failed"));
    }
    {
        tarnvex::test::DesktopShellWindow limited;
        ASSERT_TRUE(limited.held());
        EXPECT_EQ(processElevation(limited.processId()), ProcessElevation::NotElevated);
        // The shell answers S_FALSE for a file that does not exist.
        tarnvex::test::LogCapture log;
        EXPECT_EQ(openThroughDesktopShell(missing, L""), DesktopShellAnswer::Refused);
        EXPECT_TRUE(log.contains(L"openThroughDesktopShell: the shell refused, hr=0x00000001"));
        FakeOwnOpen own;
        EXPECT_FALSE(openLaunchTarget(missing, {openThroughDesktopShell, own.open()}));
        EXPECT_TRUE(own.asked.empty()) << "a refusal is not gone round";
    }
    ::CoUninitialize();
}

TEST(DesktopShellTest, ATargetOpensFromThisProcessOnlyWhereNoShellAnswers) {
    const std::wstring cmd = L"C:\\windows\\system32\\cmd.exe";
    const struct Case {
        DesktopShellAnswer answer;
        bool ownStarts;
        bool started;
        bool ownAsked;
    } cases[] = {
        {DesktopShellAnswer::Started, false, true, false},
        // A shell that refused is not gone round: it had its say.
        {DesktopShellAnswer::Refused, true, false, false},
        {DesktopShellAnswer::Unavailable, true, true, true},
        {DesktopShellAnswer::Unavailable, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.answer) << " " << c.ownStarts);
        FakeShell fake{{c.answer}, {}};
        FakeOwnOpen own{c.ownStarts, {}};
        EXPECT_EQ(openLaunchTarget(cmd, {fake.shell(), own.open()}), c.started);
        EXPECT_EQ(fake.asked, std::vector<std::wstring>{cmd + L"|"});
        EXPECT_EQ(own.asked, c.ownAsked ? std::vector<std::wstring>{cmd + L"|"} : std::vector<std::wstring>{});
    }
}

TEST(DesktopShellTest, ABrowserAddressTriesTheFallbacksThroughTheShellOrFromThisProcess) {
    const std::wstring url = L"https://example.com/page";
    const std::wstring quoted = L"\"" + url + L"\"";
    const std::vector<std::wstring> everyAttempt = {
        url + L"|",
        L"iexplore.exe|" + quoted,
        L"C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe|" + quoted,
        L"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe|" + quoted,
    };
    const struct Case {
        const char* name;
        std::vector<DesktopShellAnswer> answers;
        bool ownStarts;
        std::vector<std::wstring> asked;
        std::vector<std::wstring> ownAsked;
    } cases[] = {
        {"the default handler opens it", {DesktopShellAnswer::Started}, true, {everyAttempt[0]}, {}},
        {"Edge opens it after two refusals",
         {DesktopShellAnswer::Refused, DesktopShellAnswer::Refused, DesktopShellAnswer::Started},
         true,
         {everyAttempt.begin(), everyAttempt.begin() + 3},
         {}},
        {"every way is refused", {DesktopShellAnswer::Refused}, true, everyAttempt, {}},
        {"no shell answers: this process opens it",
         {DesktopShellAnswer::Unavailable},
         true,
         {everyAttempt[0]},
         {everyAttempt[0]}},
        {"no shell answers, and this process finds no browser",
         {DesktopShellAnswer::Unavailable},
         false,
         everyAttempt,
         everyAttempt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeShell fake{c.answers, {}};
        FakeOwnOpen own{c.ownStarts, {}};
        openUrlInBrowser(url, {fake.shell(), own.open()});
        EXPECT_EQ(fake.asked, c.asked);
        EXPECT_EQ(own.asked, c.ownAsked);
    }
}

}  // namespace
}  // namespace utility
