// An in-app advert's click with the program's services: the embedded dialog opens the
// advert's address exactly as the service gave it.

#include <string>

#include <gtest/gtest.h>

#include "adverts/advert_helper.h"
#include "app/startup/program_wiring.h"
#include "foundation/strings/strings.h"
#include "tests/support/message_pump.h"
#include "tests/support/overlay/overlay_test_window.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/scoped_main_thread.h"
#include "web/kv_web_view.h"
#include "window_base/overlay_dialog_manager.h"

namespace {

using tarnvex::test::StandinService;

// Runs under StandinServiceTest, and the test reads the requests it sees through StandinService.
class AdvertPageTest : public tarnvex::test::StandinServiceTest {};

TEST_F(AdvertPageTest, AnInAppAdvertOpensItsAddressUnchangedInTheEmbeddedDialog) {
    tarnvex::test::ScopedMainThread ui;
    // The window getter returns null, so the wiring gets no owner window.
    ProgramWiring wiring([]() -> HWND { return nullptr; });
    {
        // The control factory builds a KvWebView for the class name KvWebView, compared without
        // case, and returns null for every other name.
        tarnvex::test::OverlayTestWindow window([](const wchar_t* className) -> Weft::CControlUI* {
            return ::_wcsicmp(className, L"KvWebView") == 0 ? new WeftEx::KvWebView() : nullptr;
        });
        Tarnvex::AdvertWithPath item;
        item.advert.jumpType = korvane::Advert::kJumpInternalPage;
        // The address points at the service's test page and carries a {TOKEN} placeholder that
        // must arrive unreplaced.
        item.advert.jumpUrl = utility::utf8ToWide(StandinService::WebBaseUrl()) + L"/_pages/ad?token={TOKEN}";
        Tarnvex::AdvertHelper::HandleAdvertClick(item, L"BannerAdvertHandler");
        ASSERT_NE(window.Find(L"webview_embedding"), nullptr);
        // The page loads asynchronously, so messages are pumped until the service has logged a
        // request for it.
        ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([] { return !StandinService::Requests("/_pages/ad").empty(); }));
        const std::string target = StandinService::Requests("/_pages/ad")[0]["target"];
        // Both spellings are accepted because the braces may reach the service percent-encoded;
        // either way no value was put in for the token.
        EXPECT_TRUE(target == "/_pages/ad?token={TOKEN}" || target == "/_pages/ad?token=%7BTOKEN%7D") << target;
        // The service's own page closes it.
        EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([] { return OverlayDialogManager::GetInstance().IsEmpty(); }));
    }
    // Pumping briefly after the window is destroyed lets queued messages run while ui and wiring
    // still exist.
    tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(100));
}

}  // namespace
