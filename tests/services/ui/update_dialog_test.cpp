#include "services/ui/update_dialog.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/files/ufile.h"
#include "services/update_manager.h"
#include "tests/services/staged_updates.h"
#include "tests/services/update_service_fixture.h"
#include "tests/support/message_pump.h"
#include "tests/support/overlay/overlay_test_window.h"
#include "toolkit/controls/layout/container.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "window_base/overlay_dialog_manager.h"
#include "window_base/text_height.h"

namespace {

using tarnvex::test::OverlayTestWindow;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::StandinService;

constexpr char kVersionPath[] = "/api/start/pcVersion";

class UpdateDialogTest : public tarnvex::test::UpdateServiceTest {
protected:
    ~UpdateDialogTest() override {
        UpdateManager::GetInstance().UnregisterCallback(L"test main window");
        Settle();
    }

    // Waits until the process's manager has ended its check and download.
    void Settle() {
        EXPECT_TRUE(PumpMessagesUntil([] {
            const UpdateState state = UpdateManager::GetInstance().GetState();
            return state != UpdateState::Checking && state != UpdateState::Downloading;
        }));
        DrainPostedTasks();
    }
    std::vector<std::wstring> NoteTexts() {
        std::vector<std::wstring> texts;
        auto* list = static_cast<Weft::CContainerUI*>(window_.Find(L"update_notes_list"));
        if (list == nullptr) return texts;
        for (int index = 0; index < list->GetCount(); ++index) {
            Weft::CControlUI* text =
                window_.GetManager().FindSubControlByName(list->GetItemAtIndex(index), L"item_text");
            texts.push_back(text != nullptr ? std::wstring(text->GetText().GetData()) : L"<none>");
        }
        return texts;
    }
    static UpdateInfo Record(const std::wstring& version, const std::wstring& notes, bool forced = false) {
        UpdateInfo info;
        info.displayVersion = version;
        info.updateNotes = notes;
        info.isForceUpdate = forced;
        return info;
    }
    bool IsEmpty() const { return OverlayDialogManager::GetInstance().IsEmpty(); }

    OverlayTestWindow window_;
};

TEST_F(UpdateDialogTest, AReadyUpdateOpensTheDialogAndItsButtonStartsOurInstaller) {
    UpdateInfo ready;
    UpdateManager::GetInstance().RegisterCallback(L"test main window",
                                                  [&](UpdateCheckResult result, const UpdateInfo& info) {
                                                      if (result != UpdateCheckResult::UpdateReady) return;
                                                      ready = info;
                                                      UpdateDialog::Show(info);
                                                  });
    UpdateManager::GetInstance().CheckForUpdatesUserInitiated();
    Settle();
    ASSERT_NE(window_.Find(L"btn_update"), nullptr);
    EXPECT_EQ(std::wstring(window_.Find(L"version_badge")->GetText().GetData()), L"V1.2.26");
    EXPECT_TRUE(window_.Find(L"close_update")->IsVisible());
    std::vector<std::wstring> lines;
    std::wistringstream notes(ready.updateNotes);
    for (std::wstring line; std::getline(notes, line);) {
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    EXPECT_GE(lines.size(), 2u);
    EXPECT_EQ(NoteTexts(), lines);

    toolkit_test::PixelSurface surface(OverlayTestWindow::kWidth, OverlayTestWindow::kHeight);
    window_.Capture(surface, L"update_dialog");
    const tarnvex::test::StagedUpdates staged;
    window_.ClickCentre(window_.Find(L"btn_update"));
    EXPECT_TRUE(IsEmpty());
    // The installer runs from its copy in a folder of its own.
    EXPECT_TRUE(PumpMessagesUntil([&] { return !staged.Report().empty(); }));
    EXPECT_TRUE(PumpMessagesUntil([&] { return utility::ufile::removeFile(UpdatesFile(L"TarnvexSetup_1.2.26.exe")); }));
}

TEST_F(UpdateDialogTest, NotesBecomeOneItemPerLineAndTheBadgeGetsOneV) {
    const struct {
        const wchar_t* version;
        const wchar_t* notes;
        const wchar_t* badge;
        std::vector<std::wstring> items;
    } cases[] = {
        {L"1.2.25", L"A\r\n\r\nB\r\n", L"V1.2.25", {L"A", L"B"}},
        {L"v1.2", L"", L"v1.2", {UpdateDialog::kDefaultNote}},
        {L"V2", L"\r\n\n", L"V2", {UpdateDialog::kDefaultNote}},
        {L"", L" one \nsecond", L"", {L" one ", L"second"}},
    };
    for (const auto& c : cases) {
        UpdateDialog::Show(Record(c.version, c.notes));
        ASSERT_NE(window_.Find(L"version_badge"), nullptr) << c.notes;
        EXPECT_EQ(std::wstring(window_.Find(L"version_badge")->GetText().GetData()), c.badge);
        EXPECT_EQ(NoteTexts(), c.items) << c.notes;
        OverlayDialogManager::GetInstance().CloseTop(kOverlayCancel);
    }
}

TEST_F(UpdateDialogTest, AWrappingLineGetsTheHeightItNeeds) {
    UpdateDialog::Show(Record(L"1.2.26", L"short\n" + std::wstring(120, L'长')));
    auto* list = static_cast<Weft::CContainerUI*>(window_.Find(L"update_notes_list"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2);
    const int one = list->GetItemAtIndex(0)->GetFixedHeight();
    const int wrapped = list->GetItemAtIndex(1)->GetFixedHeight();
    EXPECT_GT(one, 0);
    EXPECT_GE(wrapped, 2 * one - 2);
}

TEST(NoteHeight, AMeasuredHeightIsKeptInSkinUnits) {
    const struct {
        bool scaling;
        float scale;
        int measured, kept;
    } cases[] = {
        {false, 1.0f, 30, 30}, {true, 1.5f, 30, 20}, {true, 1.5f, 31, 21}, {true, 1.5f, 0, 0}, {false, 1.0f, -4, 0}};
    for (const auto& c : cases) {
        Weft::SetDpiScaling(c.scaling);
        Weft::SetDpiScale(c.scale);
        EXPECT_EQ(ToSkinUnits(c.measured), c.kept) << c.scale << " " << c.measured;
    }
    Weft::SetDpiScaling(false);
    Weft::SetDpiScale(1.0f);
}

TEST_F(UpdateDialogTest, AForcedUpdateHasNoWayOutButTheButton) {
    UpdateDialog::Show(Record(L"1.2.26", L"A", true));
    Weft::CControlUI* close = window_.Find(L"close_update");
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->IsVisible());
    window_.PressEscape();
    EXPECT_FALSE(IsEmpty());
    window_.GetManager().SendNotify(close, L"click");
    EXPECT_FALSE(IsEmpty());
    // Unforced, both close it.
    OverlayDialogManager::GetInstance().CloseTop(kOverlayCancel);
    UpdateDialog::Show(Record(L"1.2.26", L"A"));
    window_.GetManager().SendNotify(window_.Find(L"close_update"), L"click");
    EXPECT_TRUE(IsEmpty());
    UpdateDialog::Show(Record(L"1.2.26", L"A"));
    window_.PressEscape();
    EXPECT_TRUE(IsEmpty());
}

TEST_F(UpdateDialogTest, AGonePackageClosesTheDialogShowsTheFailureAndChecksAgain) {
    UpdateDialog::Show(Record(L"1.2.26", L"A"));
    window_.ClickCentre(window_.Find(L"btn_update"));
    EXPECT_EQ(window_.Find(L"btn_update"), nullptr);
    Weft::CControlUI* title = window_.Find(L"mb_title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::wstring(title->GetText().GetData()), L"启动更新失败");
    EXPECT_EQ(std::wstring(window_.Find(L"mb_text")->GetText().GetData()), L"启动更新程序失败，请稍后重试");
    EXPECT_FALSE(window_.Find(L"mb_cancel")->IsVisible());
    Settle();
    EXPECT_EQ(StandinService::Requests(kVersionPath).size(), 1u);
    EXPECT_FALSE(IsEmpty()) << "the box waits for its answer";
}

}  // namespace
