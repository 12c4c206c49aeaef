#include "tests/e2e/e2e_fixture.h"

#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "discovery/platforms/game_platform_launcher.h"
#include "foundation/files/ufile.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/temp_folder.h"

namespace tarnvex::e2e {
namespace {

// Platform ids 1 to 8 inclusive, one URL protocol registered for each.
constexpr int32_t kFirstPlatform = 1;
constexpr int32_t kLastPlatform = 8;

// Beside the test executable; the constructor and destructor delete it, so Received sees only what
// this case recorded.
std::wstring RecordPath() {
    return utility::ufile::getExeDir() + L"launch_recorder.txt";
}

// Widens byte by byte, which keeps ASCII unchanged; used for picture names built from test names
// and step labels.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

}  // namespace

RecordingLauncher::RecordingLauncher() {
    ::DeleteFileW(RecordPath().c_str());
    // Both the executable path and %1 are quoted so spaces in either survive as one argument.
    const std::wstring command = L"\"" + utility::ufile::getExeDir() + L"launch_recorder.exe\" \"%1\"";
    for (int32_t platform = kFirstPlatform; platform <= kLastPlatform; ++platform) {
        protocols_.push_back(
            std::make_unique<test::ScopedUrlProtocol>(GamePlatformLauncher::ProtocolName(platform), command));
    }
}

RecordingLauncher::~RecordingLauncher() {
    ::DeleteFileW(RecordPath().c_str());
}

std::vector<std::string> RecordingLauncher::Received() const {
    std::vector<std::string> lines;
    std::string bytes;
    // With no record file the result is empty rather than an error.
    if (!utility::ufile::readAll(RecordPath(), bytes)) return lines;
    std::istringstream text(bytes);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

void EndToEndTest::SetUp() {
    // The pictures are written through WIC.
    static const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    (void)com;
    ASSERT_EQ(::FindWindowW(test::kMainFrameClass, nullptr), nullptr) << "another instance runs";
    std::string reason;
    ASSERT_TRUE(test::StandinService::Locate(reason)) << reason;
    test::StandinService::Reset();
    state_ = std::make_unique<test::SavedStateFiles>();
    // Each case meets the pictures as a first start does: none cached, so that every grid
    // showing a game downloads its cover at the same moment as the others.
    std::error_code ignored;
    // The error_code overload keeps a missing cache folder from throwing.
    std::filesystem::remove_all(test::ProgramDataFolder() + L"imgCache", ignored);
    ASSERT_NO_FATAL_FAILURE(test::SignInStoredUser());
    launcher_ = std::make_unique<RecordingLauncher>();
    shell_ = std::make_unique<test::DesktopShellWindow>(DesktopShellToken());
    ASSERT_TRUE(shell_->held());
    // Taken last, so log reads starting from here cover only this case's program run.
    logStart_ = test::LogSize();
}

void EndToEndTest::TearDown() {
    // Exits only if a window was found, since ExitProgram posts to it.
    if (program_ && program_->running() && window_ != nullptr) ExitProgram();
    program_.reset();
    shell_.reset();
    launcher_.reset();
    state_.reset();
    test::StandinService::Reset();
}

void EndToEndTest::StartProgram() {
    program_ = std::make_unique<test::Program>(test::Program::Quoted() + L" --env=Test");
    window_ = test::Program::ShownWindow();
    ASSERT_NE(window_, nullptr);
    // Other test programs' windows share the display: the pictures and pixel checks read
    // the screen, where this window must stay on top.
    ::SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const COLORREF picture = test::ColourOfHex(test::StandinPictureColours()["users"][kUserId].get<std::string>());
    ASSERT_TRUE(ShowsEventually("signed_in", kUserPicture, picture));
}

bool EndToEndTest::AskingQuestion() {
    return test::ScreenColour(window_, kQuestionPanel) == kQuestionPanelColour;
}

bool EndToEndTest::FocusSearchBox() {
    return test::ClickUntil(window_, kSearchBox,
                            [&] { return test::ScreenColour(window_, kDropdownPadding) == kDropdown; });
}

void EndToEndTest::ExitProgram() {
    ::PostMessageW(window_, test::kExitCommand, 0, 0);
    const auto ended = [&] { return !program_->running(); };
    // Either it ends at once or it asks first.
    if (test::Eventually([&] { return ended() || AskingQuestion(); }) && !ended()) {
        Shot("exit_question");
        // Three seconds between clicks, so one slow question is not confirmed twice.
        test::ClickUntil(window_, kQuestionConfirmButton, ended, std::chrono::seconds(3));
    }
    EXPECT_EQ(program_->WaitForExit(), std::optional<DWORD>(0));
}

std::unique_ptr<toolkit_test::PixelSurface> EndToEndTest::Shot(const std::string& step) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    char number[8] = {};
    // The third picture of a case named "home" gets "03" in its name, after the suite and test
    // names.
    std::snprintf(number, sizeof(number), "%02d", ++shots_);
    std::string name = "e2e_" + std::string(test->test_suite_name()) + "_" + test->name() + "_" + number + "_" + step;
    // Parameterised tests' names hold slashes.
    std::replace(name.begin(), name.end(), '/', '_');
    return test::ShotOfWindow(window_, Wide(name));
}

bool EndToEndTest::ShowsEventually(const std::string& step, POINT point, COLORREF colour) {
    // The picture is kept whether or not the colour appeared, and a failure prints both colours in
    // hex.
    const bool shown = test::Eventually([&] { return test::ScreenColour(window_, point) == colour; });
    Shot(step);
    EXPECT_TRUE(shown) << step << " at " << point.x << "," << point.y << ": " << std::hex
                       << test::ScreenColour(window_, point) << " wanted " << colour;
    return shown;
}

COLORREF EndToEndTest::GameColour(int gameId) {
    return test::ColourOfHex(test::StandinPictureColours()["games"][std::to_string(gameId)].get<std::string>());
}

std::vector<nlohmann::json> EndToEndTest::CollectedEvents(const std::string& eventKey) {
    std::vector<nlohmann::json> events;
    for (const nlohmann::json& batch : RequestBodies("/collection/upload")) {
        if (!batch.is_array()) continue;
        for (const nlohmann::json& event : batch) {
            // value returns an empty string when an event has no eventKey, so such events never
            // match.
            if (event.value("eventKey", "") == eventKey) events.push_back(event);
        }
    }
    return events;
}

std::vector<nlohmann::json> EndToEndTest::RequestBodies(const std::string& path) {
    std::vector<nlohmann::json> bodies;
    for (const auto& request : test::StandinService::Requests(path))
        bodies.push_back(nlohmann::json::parse(request["body"].get<std::string>(), nullptr, false));
    return bodies;
}

}  // namespace tarnvex::e2e
