// Games and web addresses start with the desktop shell's token where an unelevated shell
// answers; where none does, from this process only where its token has no limited twin.

#include "foundation/win/desktop_shell.h"

// shellapi.h first: its ShellExecute macro then renames the interface's method and the fake's
// alike.
#include <shellapi.h>
#include <shldisp.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/win/browser.h"
#include "foundation/win/com_new.h"
#include "foundation/win/com_object.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/fakes/shell_execute_calls.h"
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

// The four attempts at opening a web address, each as "file|parameters": the address itself,
// then each browser with the quoted address.
std::vector<std::wstring> everyBrowserAttemptAsked(const std::wstring& url) {
    const std::wstring quoted = L"\"" + url + L"\"";
    return {
        url + L"|",
        L"iexplore.exe|" + quoted,
        L"C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe|" + quoted,
        L"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe|" + quoted,
    };
}

// What this process's token is taken to be, and how often it was read.
struct FakeOwnToken {
    TokenElevationKind kind;
    int reads = 0;

    std::function<TokenElevationKind()> token() {
        return [this] {
            ++reads;
            return kind;
        };
    }
};

constexpr wchar_t kOpenedFromThisProcess[] =
    L"openThroughShellRoutes: no unelevated desktop shell answers; opened from this process: ";
constexpr wchar_t kOpenedNothing[] =
    L"openThroughShellRoutes: no unelevated desktop shell answers and this process holds the elevated half of a "
    L"split token: opened nothing";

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
// without a shell window COM is never asked for the shell's objects. Where none answers, this
// process opens the target itself only with a token that has no limited twin (UAC off or the
// built-in Administrator, whose Explorer holds the same full token as every program of that
// desktop); holding the elevated half of a split token it opens nothing, as what it would
// start with full rights is for any process of the user to pick once Explorer is gone.
TEST(DesktopShellTest, WhereNoUnelevatedShellAnswersThisProcessOpensOnlyWithoutALimitedTwin) {
    const struct Shell {
        const char* name;
        DWORD process;
        ProcessElevation elevation;
        bool application;
        const wchar_t* logged;
    } noWindow{"no shell window", 0, ProcessElevation::NotElevated, true,
               L"openThroughDesktopShell: no desktop shell window runs"},
        // TokenElevationTypeDefault with TokenIsElevated set (UAC off), or a shell another
        // process put in Explorer's place.
        elevated{"an elevated shell", 42, ProcessElevation::Elevated, true,
                 L"openThroughDesktopShell: the desktop shell (process 42) runs elevated"},
        unreadable{"a shell whose token cannot be read", 42, ProcessElevation::Unknown, true,
                   L"openThroughDesktopShell: the desktop shell (process 42) has a token that cannot be read"},
        noView{"an unelevated shell without ShellWindows", 42, ProcessElevation::NotElevated, false,
               L"openThroughDesktopShell: the desktop shell (process 42) has no view to open with"},
        // TokenElevationTypeLimited.
        answering{"an unelevated shell that answers", 42, ProcessElevation::NotElevated, true,
                  L"openThroughShellRoutes: the desktop shell started it"};
    enum class Way { Shell, ThisProcess, Nothing };
    const struct Case {
        TokenElevationKind ownToken;
        const Shell& shell;
        Way way;
    } cases[] = {
        {TokenElevationKind::Default, noWindow, Way::ThisProcess},
        {TokenElevationKind::Default, elevated, Way::ThisProcess},
        {TokenElevationKind::Default, unreadable, Way::ThisProcess},
        {TokenElevationKind::Default, noView, Way::ThisProcess},
        {TokenElevationKind::Default, answering, Way::Shell},
        {TokenElevationKind::Full, noWindow, Way::Nothing},
        {TokenElevationKind::Full, elevated, Way::Nothing},
        {TokenElevationKind::Full, unreadable, Way::Nothing},
        {TokenElevationKind::Full, noView, Way::Nothing},
        {TokenElevationKind::Full, answering, Way::Shell},
    };
    const std::wstring game = L"com.epicgames.launcher://apps/TwinRoute?action=launch";
    const std::wstring url = L"https://example.com/vip";
    const std::vector<std::wstring> everyBrowserAttempt = everyBrowserAttemptAsked(url);
    const std::vector<std::wstring> none;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.ownToken == TokenElevationKind::Full ? "Full" : "Default") << ", "
                                        << c.shell.name);
        const auto shellOfTheCase = [&c] {
            FakeShellParts shell;
            shell.process = c.shell.process;
            shell.elevation = c.shell.elevation;
            if (c.shell.application) shell.application = utility::makeComObject<FakeShellApplication>(S_OK);
            return shell;
        };
        FakeShellParts asked = shellOfTheCase();
        openThroughDesktopShellParts(asked.parts(), L"steam://run/730", L"");
        EXPECT_EQ(asked.elevationsAsked,
                  c.shell.process == 0 ? std::vector<DWORD>{} : std::vector<DWORD>{c.shell.process});
        const bool viewAsked = c.shell.process != 0 && c.shell.elevation == ProcessElevation::NotElevated;
        EXPECT_EQ(asked.applicationsAsked, viewAsked ? 1 : 0);

        // A game's launcher address, which this process would start; a web address, which no
        // browser here opens, so that every attempt shows.
        tarnvex::test::LogCapture log;
        FakeShellParts shell = shellOfTheCase();
        FakeOwnToken ownToken{c.ownToken};
        FakeOwnOpen gameOpen{true, {}};
        FakeOwnOpen browserOpen{false, {}};
        const auto throughShell = [&](const std::wstring& file, const std::wstring& parameters) {
            return openThroughDesktopShellParts(shell.parts(), file, parameters);
        };
        EXPECT_EQ(openLaunchTarget(game, {throughShell, gameOpen.open(), ownToken.token()}), c.way != Way::Nothing);
        openUrlInBrowser(url, {throughShell, browserOpen.open(), ownToken.token()});

        const std::vector<std::wstring> shellStarted = {game + L"||" + kShown, url + L"||" + kShown};
        if (shell.application) {
            EXPECT_EQ(shell.application->asked, c.way == Way::Shell ? shellStarted : none);
        }
        EXPECT_EQ(gameOpen.asked, c.way == Way::ThisProcess ? std::vector<std::wstring>{game + L"|"} : none);
        EXPECT_EQ(browserOpen.asked, c.way == Way::ThisProcess ? everyBrowserAttempt : none);
        EXPECT_EQ(ownToken.reads, c.way == Way::Shell ? 0 : 5) << "once for each open no shell answers";
        EXPECT_TRUE(log.contains(c.shell.logged));
        EXPECT_EQ(log.count(std::wstring(kOpenedFromThisProcess) + L"started"), c.way == Way::ThisProcess ? 1u : 0u);
        EXPECT_EQ(log.count(std::wstring(kOpenedFromThisProcess) + L"failed"), c.way == Way::ThisProcess ? 4u : 0u);
        EXPECT_EQ(log.count(kOpenedNothing), c.way == Way::Nothing ? 5u : 0u);
        for (const std::wstring& message : log.messages()) {
            EXPECT_EQ(message.find(L"example.com"), std::wstring::npos) << "the log names no target";
            EXPECT_EQ(message.find(L"TwinRoute"), std::wstring::npos) << "the log names no target";
        }
    }
}

// Wine keeps no shell window and starts every process with the elevated half of a split token;
// desktop_shell_window.exe holds one, with the token's limited twin or with the test's own.
// Beside no unelevated shell nothing opens: the system's own calls are never reached.
TEST(DesktopShellTest, TheSystemsShellIsAskedOnlyWhenItsWindowsProcessIsNotElevated) {
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(SUCCEEDED(com));
    tarnvex::test::TempFolder folder;
    const std::wstring missing = folder.file(L"missing.exe");
    const std::wstring url = L"https://example.com/page";
    ASSERT_EQ(currentProcessElevationKind(), TokenElevationKind::Full) << "under Wine a test holds a split token";
    ASSERT_EQ(processElevation(::GetCurrentProcessId()), ProcessElevation::Elevated);
    EXPECT_EQ(processElevation(0xFFFFFFF0), ProcessElevation::Unknown);
    const auto opensNothing = [&](const wchar_t* shellLogged) {
        tarnvex::test::RecordedShellExecutes system({TRUE}, {33});
        tarnvex::test::LogCapture log;
        EXPECT_FALSE(openLaunchTarget(missing));
        openUrlInBrowser(url);
        EXPECT_EQ(system.asked(), std::vector<std::wstring>{});
        EXPECT_EQ(log.count(shellLogged), 5u) << "the game and each of the address's four attempts";
        EXPECT_EQ(log.count(kOpenedNothing), 5u);
        EXPECT_FALSE(log.contains(kOpenedFromThisProcess));
    };

    ASSERT_EQ(::GetShellWindow(), nullptr) << "Wine keeps no shell window of its own";
    EXPECT_EQ(openThroughDesktopShell(missing, L""), DesktopShellAnswer::Unavailable);
    opensNothing(L"openThroughDesktopShell: no desktop shell window runs");
    {
        tarnvex::test::DesktopShellWindow kept(tarnvex::test::DesktopShellWindow::Token::Kept);
        ASSERT_TRUE(kept.held());
        EXPECT_EQ(processElevation(kept.processId()), ProcessElevation::Elevated);
        EXPECT_EQ(openThroughDesktopShell(missing, L""), DesktopShellAnswer::Unavailable);
        opensNothing((L"openThroughDesktopShell: the desktop shell (process " + std::to_wstring(kept.processId()) +
                      L") runs elevated")
                         .c_str());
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

// Where this process opens a game itself it asks for the default verb, shown normally, with no
// error dialog, and a failure is the system's.
TEST(DesktopShellTest, ThisProcessOpensAGameWithTheDefaultVerbShownNormallyWithoutErrorDialog) {
    const ShellRoutes routes{[](const std::wstring&, const std::wstring&) { return DesktopShellAnswer::Unavailable; },
                             openLaunchTargetFromThisProcess, [] { return TokenElevationKind::Default; }};
    const std::wstring game = L"C:\\Games\\Deep Field\\field.exe";
    for (const BOOL answer : {TRUE, FALSE}) {
        SCOPED_TRACE(answer);
        tarnvex::test::RecordedShellExecutes system({answer}, {});
        tarnvex::test::LogCapture log;
        EXPECT_EQ(openLaunchTarget(game, routes), answer == TRUE);
        EXPECT_EQ(system.asked(), std::vector<std::wstring>{L"ShellExecuteExW mask=0x400 verb=(null) file=" + game +
                                                            L" parameters=(null) show=1"});
        EXPECT_EQ(log.contains(L"shellExecuteExFromThisProcess: ShellExecuteExW failed, error 2"), answer == FALSE);
    }
}

TEST(DesktopShellTest, ATargetOpensFromThisProcessOnlyWhereNoShellAnswers) {
    const std::wstring cmd = L"C:\\windows\\system32\\cmd.exe";
    const struct Case {
        DesktopShellAnswer answer;
        TokenElevationKind ownToken;
        bool ownStarts;
        bool started;
        bool ownAsked;
    } cases[] = {
        {DesktopShellAnswer::Started, TokenElevationKind::Default, false, true, false},
        // A shell that refused is not gone round: it had its say.
        {DesktopShellAnswer::Refused, TokenElevationKind::Default, true, false, false},
        {DesktopShellAnswer::Unavailable, TokenElevationKind::Default, true, true, true},
        {DesktopShellAnswer::Unavailable, TokenElevationKind::Default, false, false, true},
        // A program that is not elevated holds the limited twin itself.
        {DesktopShellAnswer::Unavailable, TokenElevationKind::Limited, true, true, true},
        {DesktopShellAnswer::Unavailable, TokenElevationKind::Full, true, false, false},
        // A token that cannot be read could be either half.
        {DesktopShellAnswer::Unavailable, TokenElevationKind::Unknown, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.answer) << " " << static_cast<int>(c.ownToken) << " "
                                        << c.ownStarts);
        FakeShell fake{{c.answer}, {}};
        FakeOwnOpen own{c.ownStarts, {}};
        FakeOwnToken token{c.ownToken};
        EXPECT_EQ(openLaunchTarget(cmd, {fake.shell(), own.open(), token.token()}), c.started);
        EXPECT_EQ(fake.asked, std::vector<std::wstring>{cmd + L"|"});
        EXPECT_EQ(own.asked, c.ownAsked ? std::vector<std::wstring>{cmd + L"|"} : std::vector<std::wstring>{});
    }
}

TEST(DesktopShellTest, ABrowserAddressTriesTheFallbacksThroughTheShellOrFromThisProcess) {
    const std::wstring url = L"https://example.com/page";
    const std::vector<std::wstring> everyAttempt = everyBrowserAttemptAsked(url);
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
        {"no shell answers: this process, with no limited twin, opens it",
         {DesktopShellAnswer::Unavailable},
         true,
         {everyAttempt[0]},
         {everyAttempt[0]}},
        {"no shell answers, and this process, with no limited twin, finds no browser",
         {DesktopShellAnswer::Unavailable},
         false,
         everyAttempt,
         everyAttempt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeShell fake{c.answers, {}};
        FakeOwnOpen own{c.ownStarts, {}};
        openUrlInBrowser(url, {fake.shell(), own.open(), [] { return TokenElevationKind::Default; }});
        EXPECT_EQ(fake.asked, c.asked);
        EXPECT_EQ(own.asked, c.ownAsked);
    }
}

}  // namespace
}  // namespace utility
