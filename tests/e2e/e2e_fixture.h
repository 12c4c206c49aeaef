#pragma once

// The real program, signed in, against the stand-in service, with the recording launcher
// registered for every game platform's protocol and a desktop shell window of the user's
// own. Each test starts the program once, takes a picture of each step and leaves the
// program's data folder, the registry and the service as it found them.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/fakes/registry_writes.h"
#include "tests/support/programs/desktop_shell_window.h"
#include "tests/support/programs/program_driver.h"

namespace tarnvex::e2e {

// launch_recorder.exe beside the test, registered for each platform's URL protocol under
// HKLM\Software\Classes, which is where the shell and the program's launcher check look.
class RecordingLauncher {
public:
    RecordingLauncher();
    ~RecordingLauncher();
    RecordingLauncher(const RecordingLauncher&) = delete;
    RecordingLauncher& operator=(const RecordingLauncher&) = delete;

    // The arguments the launcher received so far, one per start and argument.
    std::vector<std::string> Received() const;

private:
    std::vector<std::unique_ptr<test::ScopedUrlProtocol>> protocols_;
};

class EndToEndTest : public ::testing::Test {
protected:
    // The signed-in fixture user.
    static constexpr char kUserId[] = "10086001";
    // My games as the service recommends them; the first is free, needs no region and
    // starts through Steam as "730".
    static constexpr int kMyGames[] = {1042, 1016, 1015, 1005};
    static constexpr int kFreeGame = 1042;
    // The centre of the user's picture in the title bar.
    static constexpr POINT kUserPicture = {916, 28};
    // The confirming button of a question (the message box over the window's middle), and a
    // point of its panel with the panel's colour, which tell that it is shown.
    static constexpr POINT kQuestionConfirmButton = {459, 402};
    static constexpr POINT kQuestionPanel = {380, 262};
    static constexpr COLORREF kQuestionPanelColour = RGB(0x1E, 0x21, 0x27);

    void SetUp() override;
    void TearDown() override;
    // The token of the desktop shell's process: the user's limited one, as Explorer's where UAC
    // splits the administrator's token, unless a case asks for the full one.
    virtual test::DesktopShellWindow::Token DesktopShellToken() const {
        return test::DesktopShellWindow::Token::Limited;
    }

    // The search box, its drop-down's colour, a point inside the drop-down right of its rows,
    // in its top padding, and the first row's cover.
    static constexpr POINT kSearchBox = {520, 28};
    static constexpr COLORREF kDropdown = RGB(0x1B, 0x1E, 0x24);
    static constexpr POINT kDropdownPadding = {740, 60};
    static constexpr POINT kFirstRowCover = {478, 102};

    // The centre of the cover of a home page tile in the first row.
    static POINT HomeTile(int column) { return {189 + 234 * column, 226}; }

    // Starts the program and waits until its window shows the signed-in user's picture.
    void StartProgram();
    // Whether a question shows over the window.
    bool AskingQuestion();
    // Clicks the search box until its drop-down shows.
    bool FocusSearchBox();
    // Ends the program through the tray menu's exit command, confirming the question an
    // acceleration raises; the exit code must be 0.
    void ExitProgram();
    // What the window shows now, kept as "e2e_<test>_<nn>_<step>.png" under "pixels".
    std::unique_ptr<toolkit_test::PixelSurface> Shot(const std::string& step);
    // Waits until the window shows the colour at the client point; a picture of the moment
    // is kept under the step's name either way.
    bool ShowsEventually(const std::string& step, POINT point, COLORREF colour);
    // The colour of a game's cover in the stand-in service, over most of it and its middle.
    static COLORREF GameColour(int gameId);
    // The bodies of the requests the service received for the path, parsed.
    static std::vector<nlohmann::json> RequestBodies(const std::string& path);
    // The events of that kind the collector received, oldest first.
    static std::vector<nlohmann::json> CollectedEvents(const std::string& eventKey);

    HWND window() const { return window_; }
    test::Program& program() { return *program_; }
    const RecordingLauncher& launcher() const { return *launcher_; }
    uint64_t logStart() const { return logStart_; }

private:
    std::unique_ptr<test::SavedStateFiles> state_;
    std::unique_ptr<RecordingLauncher> launcher_;
    // The program opens games and links through a desktop shell that is not elevated; holding a
    // split token, as under Wine, it opens nothing itself where none answers.
    std::unique_ptr<test::DesktopShellWindow> shell_;
    std::unique_ptr<test::Program> program_;
    HWND window_ = nullptr;
    uint64_t logStart_ = 0;
    int shots_ = 0;
};

}  // namespace tarnvex::e2e
