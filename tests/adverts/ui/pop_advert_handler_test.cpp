/*
 * Tests the pop-up advert through the presenters fixture. From a three-item list, only the first
 * delivered advert is shown, as an overlay dialog centred over a dimmed window, and only it is
 * written to the records file. Escape closes it for now, while the close button closes it for the
 * run. Under DPI scaling the picture keeps its pixel size. Destroying the wiring beneath a message
 * box removes the pop-up's entry while the box keeps working.
 */
#include "adverts/ui/pop_advert_handler.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/strings/strings.h"
#include "tests/adverts/ui/advert_presenters_fixture.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/temp_folder.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "window_base/kv_message_box.h"
#include "window_base/overlay_dialog_manager.h"

namespace Tarnvex::test {
namespace {

using nlohmann::json;
using tarnvex::test::LogCapture;
using tarnvex::test::ReadFileBytes;
using toolkit_test::PixelSurface;

// Fill colour of pop_600x400.png, compared at the picture's centre.
constexpr uint32_t kPicture = 0xE0E0E0;

class PopTest : public AdvertPresentersTest {
protected:
    void DeliverPops(const json& pops) { Deliver(pops, json::array(), json::array()); }
    static json ThreePops() {
        return json::array(
            {Advert(11, "pop_600x400.png"), Advert(12, "pop_600x400.png"), Advert(13, "pop_600x400.png")});
    }
    PopAdvertHandler& Pop() { return *adverts().Pop(); }
    const std::vector<AdvertWithPath>& Again() { return lists_.at(AdvertKind::Pop); }
};

// The 600x400 picture placed at 240,114 has its centre at 540,314, where the pixel is read.
TEST_F(PopTest, OnlyTheFirstAdvertShowsCentredOverTheDimmedWindowAndOnlyItIsRecorded) {
    DeliverPops(ThreePops());
    ASSERT_NE(Pop().Layer(), nullptr);
    EXPECT_TRUE(OverlayDialogManager::GetInstance().IsOpen(Pop().Layer()));
    window.Repaint();
    const RECT picture = Find(L"pop_advert_image_btn")->GetPos();
    EXPECT_EQ(picture.left, 240);
    EXPECT_EQ(picture.top, 114);
    EXPECT_EQ(picture.right - picture.left, 600);
    EXPECT_EQ(picture.bottom - picture.top, 400);
    PixelSurface surface(tarnvex::test::OverlayTestWindow::kWidth, tarnvex::test::OverlayTestWindow::kHeight);
    window.Capture(surface, L"pop_advert");
    EXPECT_EQ(surface.At(540, 314) & 0xFFFFFF, kPicture);
    // The root's colour under two dimming layers.
    const uint32_t dimmed = surface.At(20, 20);
    // The dimmed sample's low byte must fall below half of 0xC0.
    EXPECT_LT(dimmed & 0xFF, 0xC0u / 2) << std::hex << dimmed;

    // The first as delivered, in the order the pictures arrived. Ids are compared as
    // numbers: a timestamp's digits can hold an id's.
    const json records = json::parse(ReadFileBytes(DataFile(AdvertModel::kRecordsFileName)));
    // Exactly one record is written, and its advertId matches the first pop as delivered.
    ASSERT_EQ(records.size(), 1u) << records.dump();
    EXPECT_EQ(records.at(0).at("advertId").get<int32_t>(), lists_.at(AdvertKind::Pop).front().advert.id)
        << records.dump();
}

// Escape removes the layer, but a later Update shows it again. The close button closes it through
// OverlayDialogManager, empties the manager and makes every later Update skip with a log line.
TEST_F(PopTest, EscapeClosesForNowAndTheCloseButtonForTheRun) {
    DeliverPops(ThreePops());
    window.ClickCentre(Find(L"pop_advert_image_btn"));
    EXPECT_NE(Pop().Layer(), nullptr) << "a picture click leaves it open";

    window.PressEscape();
    EXPECT_EQ(Pop().Layer(), nullptr);
    EXPECT_EQ(Find(L"pop_advert_root"), nullptr);
    Pop().Update(Again());
    ASSERT_NE(Pop().Layer(), nullptr);

    {
        LogCapture closing;
        window.ClickCentre(Find(L"pop_advert_close_btn"));
        EXPECT_TRUE(closing.contains(L"PopAdvertHandler::Hide: Pop advert overlay closed via OverlayDialogManager"));
        EXPECT_FALSE(closing.contains(L"(fallback)"));
    }
    EXPECT_EQ(Pop().Layer(), nullptr);
    EXPECT_TRUE(OverlayDialogManager::GetInstance().IsEmpty());
    LogCapture log;
    Pop().Update(Again());
    EXPECT_EQ(Pop().Layer(), nullptr);
    EXPECT_TRUE(log.contains(L"PopAdvertHandler::Update: Pop adverts closed this session, skipping display"));
}

TEST_F(PopTest, AtScaleOneAndAQuarterThePictureKeepsItsPixelSize) {
    Weft::SetDpiScaling(true);
    Weft::SetDpiScale(1.25f);
    DeliverPops(ThreePops());
    Weft::CControlUI* picture = Find(L"pop_advert_image_btn");
    // Width and height are read while scaling is on, then scaling is put back to 1.0 before the
    // checks.
    const int width = picture->GetFixedWidth();
    const int height = picture->GetFixedHeight();
    Weft::SetDpiScaling(false);
    Weft::SetDpiScale(1.0f);
    // Fixed sizes of 480 x 320 layout units, scaled back to the picture's pixels.
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 400);
}

// The wiring is destroyed while a message box sits over the pop-up. The pop-up's Hide takes the
// fallback path rather than OverlayDialogManager, and its entry leaves the manager. Escape then
// reaches the box, which reports cancel once and leaves the manager empty.
TEST_F(PopTest, DestroyingTheHandlerUnderAMessageBoxClosesItsEntryAndTheBoxStillWorks) {
    DeliverPops(ThreePops());
    std::vector<MessageBoxResult> results;
    auto box = KvMessageBox::Create();
    box->SetText(L"上面的对话框");
    box->Show(true, [&results](MessageBoxResult result) { results.push_back(result); });
    // The layer pointer is kept so the manager can still be asked about it after the handler is
    // gone.
    Weft::CControlUI* layer = Pop().Layer();
    ASSERT_TRUE(OverlayDialogManager::GetInstance().IsOpen(layer));

    {
        LogCapture log;
        wiring_.reset();
        EXPECT_TRUE(log.contains(L"PopAdvertHandler::Hide: Pop advert layer removed (fallback)"));
        EXPECT_FALSE(log.contains(L"closed via OverlayDialogManager"));
    }
    EXPECT_FALSE(OverlayDialogManager::GetInstance().IsOpen(layer));
    EXPECT_EQ(Find(L"pop_advert_root"), nullptr);
    window.Repaint();
    window.PressEscape();
    EXPECT_EQ(results, (std::vector<MessageBoxResult>{kMessageBoxCancel}));
    EXPECT_TRUE(OverlayDialogManager::GetInstance().IsEmpty());
}

}  // namespace
}  // namespace Tarnvex::test
