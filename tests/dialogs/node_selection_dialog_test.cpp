/*
 * Opens the node selection dialog on an overlay test window against a fake acceleration model and
 * checks its region buttons, selection label and accelerate button, then how it reports when
 * closed. A table of cases runs in one fixture. Each case opens the dialog with a server list, an
 * initial region and the model's busy flag, clicks region buttons and leaves by a button or
 * Escape. It then expects exactly one callback report naming a region. A second test checks the
 * chosen button's look in pixels and the node that a confirmed region carries.
 */
#include "dialogs/node_selection_dialog.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fakes/fake_game_acceleration.h"
#include "tests/support/overlay/overlay_test_window.h"
#include "tests/support/scoped_main_thread.h"
#include "toolkit/controls/basic/option.h"
#include "toolkit/controls/layout/container.h"
#include "window_base/overlay_dialog_manager.h"

namespace {

using tarnvex::test::OverlayTestWindow;
using toolkit_test::PixelSurface;

// One callback from the dialog: whether it was confirmed, and the region it carried.
struct Reported {
    bool confirmed = false;
    RegionEntry region;
};

class NodeSelection : public ::testing::Test {
protected:
    Weft::CControlUI* Find(const wchar_t* name) { return window.Find(name); }
    // The region buttons listed under regionBox, cast to options so their selection can be read.
    std::vector<Weft::COptionUI*> Buttons() {
        std::vector<Weft::COptionUI*> buttons;
        for (Weft::CControlUI* button : window.ItemButtons(L"regionBox"))
            buttons.push_back(static_cast<Weft::COptionUI*>(button));
        return buttons;
    }
    void ClickCentre(Weft::CControlUI* control) { window.ClickCentre(control); }
    std::wstring Text(const wchar_t* name) { return Find(name)->GetText().GetData(); }

    tarnvex::test::ScopedMainThread mainThread;
    OverlayTestWindow window;
    tarnvex::test::FakeGameAcceleration model;
    std::vector<Reported> reports;
};

// A game whose internal and detail ids are both 31, offering the given servers; an empty list
// gives the case with no server list.
GameInfo gameWith(std::vector<korvane::AccelerationServerVo> servers) {
    GameInfo game;
    game.internalId = 31;
    game.detail.id = 31;
    game.detail.gameName = L"Test Game";
    game.detail.accelerationServerVos = std::move(servers);
    return game;
}

// Each entry gives an id, a display name and a region code; the second test reads the code back as
// regionCode.
const std::vector<korvane::AccelerationServerVo> kTwoRegions = {{L"11", L"亚服", L"Asia"}, {L"12", L"欧服", L"EU"}};

TEST_F(NodeSelection, RegionsCasesFromOpeningToClosing) {
    struct Case {
        const char* what;
        std::vector<korvane::AccelerationServerVo> servers;
        RegionEntry initial;
        bool busy;
        // Buttons after opening: texts in order and the selected one (-1 none).
        std::vector<std::wstring> texts;
        // Index of the one selected button, or -1 when none is.
        int selected;
        std::wstring label;
        bool accelerateEnabled;
        // Region buttons clicked in turn, then the way out.
        std::vector<int> clicks;
        const wchar_t* closeBy;  // a button's name, or null for Escape
        std::wstring labelAfterClicks;
        bool confirmed;
        std::wstring regionId;
        std::wstring regionName;
    } cases[] = {
        {"second region first, then the first accelerated",
         kTwoRegions,
         {L"12", L"欧服", L"EU", {}},
         false,
         {L"亚服", L"欧服"},
         1,
         L"欧服 - 智能匹配",
         true,
         {0},
         L"accelerateBtn",
         L"亚服 - 智能匹配",
         true,
         L"11",
         L"亚服"},
        {"closed after another click",
         kTwoRegions,
         {L"11", L"亚服", L"Asia", {}},
         false,
         {L"亚服", L"欧服"},
         0,
         L"亚服 - 智能匹配",
         true,
         {1},
         L"close_nodeselect",
         L"欧服 - 智能匹配",
         false,
         L"12",
         L"欧服"},
        {"Escape",
         kTwoRegions,
         {L"11", L"亚服", L"Asia", {}},
         false,
         {L"亚服", L"欧服"},
         0,
         L"亚服 - 智能匹配",
         true,
         {},
         nullptr,
         L"亚服 - 智能匹配",
         false,
         L"11",
         L"亚服"},
        {"busy: the model's region stays named",
         kTwoRegions,
         {L"11", L"亚服", L"Asia", {}},
         true,
         {L"亚服", L"欧服"},
         0,
         L"日服-智能匹配 正在加速",
         true,
         {1},
         L"accelerateBtn",
         L"日服-智能匹配 正在加速",
         true,
         L"12",
         L"欧服"},
        {"no server list: the global region",
         {},
         {L"2", L"全球服", L"Global", {}},
         false,
         {L"全球服"},
         0,
         L"全球服 - 智能匹配",
         true,
         {},
         L"accelerateBtn",
         L"全球服 - 智能匹配",
         true,
         L"2",
         L"全球服"},
        {"an initial region nobody offers",
         kTwoRegions,
         {L"99", L"美服", L"US", {}},
         false,
         {L"亚服", L"欧服"},
         -1,
         L"美服 - 智能匹配",
         true,
         {},
         L"accelerateBtn",
         L"美服 - 智能匹配",
         true,
         L"99",
         L"美服"},
        {"nothing chosen yet",
         kTwoRegions,
         {},
         false,
         {L"亚服", L"欧服"},
         -1,
         L"请选择加速区服",
         false,
         {1},
         L"accelerateBtn",
         L"欧服 - 智能匹配",
         true,
         L"12",
         L"欧服"},
        {"duplicate ids: the first of them",
         {{L"5", L"一区", L"A"}, {L"5", L"二区", L"B"}},
         {},
         false,
         {L"一区", L"二区"},
         -1,
         L"请选择加速区服",
         false,
         {1},
         L"accelerateBtn",
         L"一区 - 智能匹配",
         true,
         L"5",
         L"一区"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the busy case sets this; there the label names the model's current region, before
        // and after clicks, while the report still carries the clicked region.
        model.busy = c.busy;
        // The model's region differs from every case's, so the busy label shows which source it
        // came from.
        model.currentRegion = RegionEntry{L"13", L"日服", L"JP", {}};
        reports.clear();
        // Each case opens a new dialog, since the previous case's close left the overlay manager
        // empty.
        NodeSelectionDialog::Show(
            model,
            [this](bool confirmed, const RegionEntry& region) {
                reports.push_back({confirmed, region});
            },
            gameWith(c.servers), c.initial);
        window.Repaint();
        EXPECT_EQ(Text(L"game_name"), L"Test Game");
        const std::vector<Weft::COptionUI*> buttons = Buttons();
        ASSERT_EQ(buttons.size(), c.texts.size());
        for (size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(std::wstring(buttons[i]->GetText().GetData()), c.texts[i]);
            // An initial region that no server offers, or none at all, leaves every button
            // unselected.
            EXPECT_EQ(buttons[i]->IsSelected(), static_cast<int>(i) == c.selected) << i;
        }
        EXPECT_EQ(Text(L"currentSelection"), c.label);
        EXPECT_EQ(Find(L"accelerateBtn")->IsEnabled(), c.accelerateEnabled);
        for (int index : c.clicks)
            ClickCentre(buttons[static_cast<size_t>(index)]);
        EXPECT_EQ(Text(L"currentSelection"), c.labelAfterClicks);
        // Closing by close_nodeselect or Escape reports unconfirmed, yet with the region last
        // shown, e.g. 欧服 after it was clicked.
        if (c.closeBy != nullptr) {
            ClickCentre(Find(c.closeBy));
        } else {
            window.PressEscape();
        }
        // One report per opening, whatever the way out.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].confirmed, c.confirmed);
        EXPECT_EQ(reports[0].region.regionId, c.regionId);
        EXPECT_EQ(reports[0].region.regionName, c.regionName);
        // No dialog is left open for the next case.
        EXPECT_TRUE(OverlayDialogManager::GetInstance().IsEmpty());
    }
}

TEST_F(NodeSelection, AChosenRegionCarriesTheAutomaticNodeAndShowsSelected) {
    Reported last;
    NodeSelectionDialog::Show(
        model,
        [&](bool confirmed, const RegionEntry& region) {
            last = {confirmed, region};
        },
        gameWith(kTwoRegions), RegionEntry{L"12", L"欧服", L"EU", {}});
    window.Repaint();
    // The initial region is the second one, so clicking the first moves the selection.
    Weft::COptionUI* first = Buttons()[0];
    ClickCentre(first);
    PixelSurface surface(OverlayTestWindow::kWidth, OverlayTestWindow::kHeight);
    window.Capture(surface, L"node_selection_first_chosen");
    const RECT pos = first->GetPos();
    // Away from the centred text.
    EXPECT_EQ(surface.At(pos.left + 6, (pos.top + pos.bottom) / 2) & 0xFFFFFF, 0x16D998u);
    // The same spot on the second, unchosen button must show its own colour, so the check tells
    // chosen from unchosen.
    const RECT second = Buttons()[1]->GetPos();
    EXPECT_EQ(surface.At(second.left + 6, (second.top + second.bottom) / 2) & 0xFFFFFF, 0x2B2E34u);
    // A region button is named by its region id.
    EXPECT_EQ(std::wstring(first->GetName().GetData()), L"11");
    ClickCentre(Find(L"accelerateBtn"));
    EXPECT_TRUE(last.confirmed);
    // The confirmed region holds exactly one node, the automatic match.
    ASSERT_EQ(last.region.nodes.size(), 1u);
    EXPECT_EQ(last.region.nodes[0].nodeId, L"auto_match");
    EXPECT_EQ(last.region.nodes[0].nodeName, L"智能匹配");
    EXPECT_EQ(last.region.regionCode, L"Asia");
}

}  // namespace
