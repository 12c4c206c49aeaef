/*
 * Checks that constructing ProgramWiring installs each global seam this test reads. These are the
 * channel provider, the library services, game activation, the link opener, the report source, the
 * acceleration reporter, the message notifier and the main-frame dialog hooks. The test also
 * checks that destroying the wiring empties all of them again. The wiring sits in a std::optional,
 * so the test decides exactly when its destructor runs. The notice-box route is checked as well: a
 * notice is logged while no prompt handler is set and reaches the handler once one is.
 */
#include "app/startup/program_wiring.h"

#include <optional>

#include <gtest/gtest.h>

#include "accel/acceleration_reporter.h"
#include "adverts/advert_services.h"
#include "app/main_frame/main_frame_dialogs.h"
#include "app/model/vostrel_model.h"
#include "library/library_services.h"
#include "library/prompt_handler.h"
#include "services/telemetry/report_user_source.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/scoped_main_thread.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/control/control_classes.h"
#include "toolkit/core/graphics/canvas_link.h"
#include "web/notice_box.h"

namespace {

// Every seam the start-up fills, and emptied again when the wiring goes.
TEST(ProgramWiringTest, EachSeamIsSetThenEmptied) {
    tarnvex::test::ScopedMainThread ui;
    std::optional<ProgramWiring> wiring;
    // The window getter returns null, so no main window is needed for the wiring.
    wiring.emplace([]() -> HWND { return nullptr; });

    EXPECT_EQ(korvane::CurrentChannelProvider(), &VostrelModel::GetInstance());
    EXPECT_NE(Tarnvex::LibraryServices::Registered().discovery, nullptr);
    EXPECT_NE(Tarnvex::LibraryServices::Registered().items, nullptr);
    EXPECT_NE(Tarnvex::CurrentGameActivation(), nullptr);
    EXPECT_NE(Tarnvex::CurrentLinkOpener(), nullptr);
    EXPECT_NE(korvane::CurrentReportUserSource(), nullptr);
    EXPECT_NE(tarnvex::CurrentAccelerationReporter(), nullptr);
    EXPECT_NE(Tarnvex::CurrentMessageNotifier(), nullptr);
    EXPECT_TRUE(MainFrameDialogs::Registered().showUpdate);
    EXPECT_TRUE(MainFrameDialogs::Registered().showSettings);
    const MainFrameDialogs& dialogs = MainFrameDialogs::Registered();
    // Converting each std::function to bool tests only whether it is set.
    for (bool set : {static_cast<bool>(dialogs.layoutTopOverlay), static_cast<bool>(dialogs.showPlatformSelection),
                     static_cast<bool>(dialogs.showHelp), static_cast<bool>(dialogs.showMyMessages),
                     static_cast<bool>(dialogs.showAccelReport), static_cast<bool>(dialogs.hideAccelReports),
                     static_cast<bool>(dialogs.moveOverAccelReports), static_cast<bool>(dialogs.relayoutAccelReports)})
        EXPECT_TRUE(set);

    // Before the application model starts, discovery has nothing to offer.
    EXPECT_FALSE(Tarnvex::LibraryServices::Registered().discovery->HasShortcutManager());
    EXPECT_TRUE(Tarnvex::LibraryServices::Registered().discovery->GetSteamGames().empty());

    // The web view's notices reach the main window's prompt handler, and are logged
    // while it has none.
    {
        // The capture is scoped so that only the early notice's log line is looked for.
        tarnvex::test::LogCapture log;
        WeftEx::showNoticeBox(L"title", L"early", 1);
        EXPECT_TRUE(log.contains(L"No prompt handler for the notice: early"));
    }
    std::vector<std::wstring> prompts;
    SetPromptHandler([&prompts](const std::wstring& title, const std::wstring& text, int32_t buttons,
                                std::function<void(PromptResult)>) {
        prompts.push_back(title + L"|" + text + L"|" + std::to_wstring(buttons));
    });
    WeftEx::showNoticeBox(L"title", L"text", 1);
    EXPECT_EQ(prompts, (std::vector<std::wstring>{L"title|text|1"}));
    // Cleared because the handler captures the local prompts vector by reference.
    SetPromptHandler(nullptr);

    // Destroying the wiring here is what the remaining checks observe.
    wiring.reset();
    EXPECT_EQ(korvane::CurrentChannelProvider(), nullptr);
    EXPECT_EQ(Tarnvex::LibraryServices::Registered().discovery, nullptr);
    EXPECT_EQ(Tarnvex::LibraryServices::Registered().items, nullptr);
    EXPECT_EQ(Tarnvex::CurrentGameActivation(), nullptr);
    EXPECT_EQ(Tarnvex::CurrentLinkOpener(), nullptr);
    EXPECT_EQ(korvane::CurrentReportUserSource(), nullptr);
    EXPECT_EQ(tarnvex::CurrentAccelerationReporter(), nullptr);
    EXPECT_EQ(Tarnvex::CurrentMessageNotifier(), nullptr);
    EXPECT_FALSE(MainFrameDialogs::Registered().showUpdate);
    EXPECT_FALSE(MainFrameDialogs::Registered().showSettings);
    // Read through the same binding taken before the reset.
    EXPECT_FALSE(dialogs.layoutTopOverlay || dialogs.showPlatformSelection || dialogs.showHelp ||
                 dialogs.showMyMessages || dialogs.showAccelReport || dialogs.hideAccelReports ||
                 dialogs.moveOverAccelReports || dialogs.relayoutAccelReports);
}

}  // namespace
