/*
 * Tests the dialog that picks how a game is started: which platform buttons appear, what launch
 * path each gives, what a confirmed choice stores in the start-type cache, and how the manual
 * entry takes a shortcut or a chosen file. A global environment registers URL protocols for four
 * platforms, deletes the keys of two others and points the data folder at a temporary one for the
 * whole run. That fixes which platforms count as installed. gameOn builds games with one entry per
 * platform id plus one shortcut entry, and FakeShortcuts stands in for the local scan through
 * LocalGameHelper. The fixture clears the scan source and any file chooser set through
 * SetFileChooser when each test ends.
 */
#include "dialogs/platform_selection_dialog.h"

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accel/games/game_start_type_cache.h"
#include "discovery/platforms/local_game_helper.h"
#include "foundation/files/app_paths.h"
#include "foundation/files/ufile.h"
#include "foundation/win/win_handle.h"
#include "tests/support/fakes/registry_writes.h"
#include "tests/support/overlay/overlay_test_window.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "toolkit/controls/basic/option.h"
#include "toolkit/controls/layout/container.h"
#include "window_base/overlay_dialog_manager.h"

namespace {

using tarnvex::test::OverlayTestWindow;

// Steam, Epic, Battle.net and EA are installed (their protocols name this program);
// WeGame and Rockstar are not. The start types live in a folder of the run.
class InstalledPlatforms : public ::testing::Environment {
public:
    void SetUp() override {
        dataFolder_ = std::make_unique<AppPaths::ScopedOverride>(folder_.path());
        // The registered command is the test program's own path in quotes, followed by the quoted
        // %1 argument.
        const std::wstring command = L"\"" + utility::ufile::getExePath() + L"\" \"%1\"";
        for (const wchar_t* protocol : {L"steam", L"com.epicgames.launcher", L"battlenet", L"origin"})
            protocols_.push_back(std::make_unique<tarnvex::test::ScopedUrlProtocol>(protocol, command));
        // Deleting these keys under HKLM Software\Classes makes the two platforms absent whatever
        // the machine has; TearDown does not restore them.
        for (const wchar_t* missing : {L"wegame", L"rockstar"})
            ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(L"Software\\Classes\\") + missing).c_str());
    }
    void TearDown() override {
        // The protocols are removed before the data-folder override ends, the reverse of SetUp's
        // order.
        protocols_.clear();
        dataFolder_.reset();
    }
    const tarnvex::test::TempFolder& folder() const { return folder_; }

private:
    tarnvex::test::TempFolder folder_;
    std::unique_ptr<AppPaths::ScopedOverride> dataFolder_;
    std::vector<std::unique_ptr<tarnvex::test::ScopedUrlProtocol>> protocols_;
};

// AddGlobalTestEnvironment takes ownership of the object; keeping the pointer lets tests reach the
// environment's folder.
InstalledPlatforms* const installed =
    static_cast<InstalledPlatforms*>(::testing::AddGlobalTestEnvironment(new InstalledPlatforms));

// The shortcut folders as a fake scan finds them.
struct FakeShortcuts : LocalGameSources {
    // Each scan returns whatever the test has put in shortcuts, and the other source finds
    // nothing.
    std::map<std::wstring, GameInfo> ScanShortcuts() override { return shortcuts; }
    std::map<std::wstring, GameInfo> GetSteamGames() override { return {}; }
    std::map<std::wstring, GameInfo> shortcuts;
};

// Platform entries use startup type 2 with supportedStart set, and their id is "id" plus the
// platform number. For example, platform 3 gets "id3", which is the label shown when that button
// is chosen.
korvane::PcStartupVo platformEntry(int32_t platform, const std::wstring& id) {
    korvane::PcStartupVo entry;
    entry.startupType = 2;
    entry.distributeType = platform;
    entry.distributeGameId = id;
    entry.supportedStart = 1;
    return entry;
}

korvane::GameListPcVo gameOn(int32_t id, std::vector<int32_t> platforms) {
    korvane::GameListPcVo game;
    game.id = id;
    game.gameName = L"Test Game";
    for (int32_t platform : platforms)
        game.startup.push_back(platformEntry(platform, L"id" + std::to_wstring(platform)));
    // Every game also gets a startup type 1 shortcut entry named "Test Game"; the manual entry
    // uses it when the fake scan holds a matching shortcut, as the third test shows.
    korvane::PcStartupVo shortcut;
    shortcut.startupType = 1;
    shortcut.shortcut = L"Test Game";
    shortcut.exePath = L"C:\\Games\\TestGame\\game.exe";
    game.startup.push_back(shortcut);
    return game;
}

class PlatformSelection : public ::testing::Test {
protected:
    PlatformSelection() { LocalGameHelper::SetSources(&shortcuts); }
    ~PlatformSelection() override {
        LocalGameHelper::SetSources(nullptr);
        PlatformSelectionDialog::SetFileChooser(nullptr);
    }

    // The repaint after Show gives the controls positions for centre clicks and pixel reads.
    void Open(const korvane::GameListPcVo& game) {
        PlatformSelectionDialog::Show([this](const PlatformSelectionResult& result) { results.push_back(result); },
                                      game);
        window.Repaint();
    }
    Weft::CControlUI* Find(const wchar_t* name) { return window.Find(name); }
    std::vector<Weft::COptionUI*> Buttons() {
        std::vector<Weft::COptionUI*> buttons;
        for (Weft::CControlUI* button : window.ItemButtons(L"platformBox"))
            buttons.push_back(static_cast<Weft::COptionUI*>(button));
        return buttons;
    }
    std::vector<std::wstring> Texts() {
        std::vector<std::wstring> texts;
        for (Weft::COptionUI* button : Buttons())
            texts.push_back(button->GetText().GetData());
        return texts;
    }
    void ClickCentre(Weft::CControlUI* control) { window.ClickCentre(control); }
    std::wstring Label() { return Find(L"launchPathLabel")->GetText().GetData(); }
    bool ConfirmEnabled() { return Find(L"confirmBtn")->IsEnabled(); }
    static bool Saved(int32_t gameId, GameStartType& startType) {
        // A fresh cache reads the file the dialog's cache wrote.
        return GameStartTypeCache().Get(gameId, startType);
    }
    // Creates or truncates an empty file in the run's folder; the path is returned whether or not
    // the creation succeeded.
    std::wstring ExistingFile(const std::wstring& name) {
        const std::wstring path = installed->folder().file(name);
        utility::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        return path;
    }

    tarnvex::test::ScopedMainThread mainThread;
    OverlayTestWindow window;
    FakeShortcuts shortcuts;
    std::vector<PlatformSelectionResult> results;
};

TEST_F(PlatformSelection, AConfirmedPlatformIsStoredAndTheSameChoiceCannotBeConfirmedAgain) {
    const korvane::GameListPcVo game = gameOn(501, {1, 3});
    // With platforms 1 and 3 installed, the dialog lists their two buttons and then the manual
    // entry, and the first is preselected.
    Open(game);
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"Steam", L"Epic", L"手动设置"}));
    EXPECT_TRUE(Buttons()[0]->IsSelected());
    EXPECT_EQ(Label(), L"steam://run/id1");
    EXPECT_FALSE(Find(L"choosePathBtn")->IsVisible());
    ASSERT_TRUE(ConfirmEnabled());
    ClickCentre(Find(L"confirmBtn"));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].confirmed);
    EXPECT_EQ(results[0].gameId, 501);
    EXPECT_EQ(results[0].platformId, 1);
    EXPECT_EQ(results[0].launchPath, L"steam://run/id1");
    GameStartType stored;
    ASSERT_TRUE(Saved(501, stored));
    EXPECT_EQ(stored.platform, 1);
    EXPECT_EQ(stored.link, L"steam://run/id1");

    // Reopening preselects the stored choice, and confirm stays disabled until a different button
    // is picked.
    Open(game);
    EXPECT_TRUE(Buttons()[0]->IsSelected());
    EXPECT_FALSE(ConfirmEnabled());
    ClickCentre(Buttons()[1]);
    EXPECT_EQ(Label(), L"id3");
    EXPECT_TRUE(ConfirmEnabled());
    // Escape leaves the choice unconfirmed and the cache as it was.
    window.PressEscape();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[1].confirmed);
    EXPECT_EQ(results[1].gameId, 501);
    // An unconfirmed result still carries the game id, but with platform 0 and an empty path.
    EXPECT_EQ(results[1].platformId, 0);
    EXPECT_TRUE(results[1].launchPath.empty());
    ASSERT_TRUE(Saved(501, stored));
    EXPECT_EQ(stored.platform, 1);
}

TEST_F(PlatformSelection, FiveEntriesTakeTwoRowsAndEachPlatformShowsItsIcon) {
    // Of ids 1, 3, 4, 5, 2 and 8, only four give buttons, so four platforms plus the manual entry
    // fill two rows.
    Open(gameOn(502, {1, 3, 4, 5, 2, 8}));
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"Steam", L"Epic", L"Battle.net", L"EA", L"手动设置"}));
    EXPECT_EQ(Find(L"platformBox")->GetFixedHeight(), 108);
    Weft::CControlUI* root = Find(L"platformBox");
    // Walks up from the button box to the overlay root's direct child, the dialog's outermost
    // container, whose fixed height and top are checked.
    while (root->GetParent() != window.OverlayRoot())
        root = root->GetParent();
    EXPECT_EQ(root->GetFixedHeight(), 370);
    EXPECT_EQ(root->GetPos().top, 161);
    toolkit_test::PixelSurface surface(OverlayTestWindow::kWidth, OverlayTestWindow::kHeight);
    window.Capture(surface, L"platform_selection_five");
    // The Steam icon's dark square behind its white marks, at the icon's corner.
    const RECT steam = Buttons()[0]->GetPos();
    // Offsets from each button's corner reach a pixel inside its icon, which must hold that icon's
    // expected colour.
    EXPECT_EQ(surface.At(steam.left + 8 + 3, steam.top + 10 + 14) & 0xFFFFFF, 0x1B2838u);
    const RECT ea = Buttons()[3]->GetPos();
    EXPECT_EQ(surface.At(ea.left + 8 + 2, ea.top + 10 + 24) & 0xFFFFFF, 0xFF4747u);
    // The dialog is never confirmed here, so it is closed through the manager.
    OverlayDialogManager::GetInstance().CloseTop(kOverlayCancel);
}

TEST_F(PlatformSelection, TheManualEntryTakesTheGamesShortcutOrAsksForAValidPath) {
    // Nothing installed and no shortcut: only the manual entry, and nothing to confirm.
    Open(gameOn(503, {2, 8}));
    EXPECT_EQ(Texts(), std::vector<std::wstring>{L"手动设置"});
    EXPECT_TRUE(Buttons()[0]->IsSelected());
    // With no path for the manual entry, the label shows the prompt text in place of a path, and
    // the choose button is shown.
    EXPECT_EQ(Label(), L"请选择有效路径");
    EXPECT_FALSE(ConfirmEnabled());
    EXPECT_TRUE(Find(L"choosePathBtn")->IsVisible());
    OverlayDialogManager::GetInstance().CloseTop(kOverlayCancel);

    // A shortcut whose file exists goes into the fake scan; its link name differs from the game's
    // shortcut entry only in letter case. Choosing the manual entry, the second button, then shows
    // the shortcut's path and allows confirming.
    GameInfo link;
    link.linkName = L"test game";
    link.linkPath = ExistingFile(L"Test Game.lnk");
    link.targetPath = L"C:\\Games\\TestGame\\game.exe";
    shortcuts.shortcuts[link.linkPath] = link;
    Open(gameOn(504, {1}));
    ClickCentre(Buttons()[1]);
    EXPECT_EQ(Label(), link.linkPath);
    EXPECT_TRUE(ConfirmEnabled());
    ClickCentre(Find(L"confirmBtn"));
    ASSERT_EQ(results.size(), 2u);
    // A manual choice confirms with platform 0 and the shortcut's path.
    EXPECT_EQ(results[1].platformId, 0);
    EXPECT_EQ(results[1].launchPath, link.linkPath);
}

TEST_F(PlatformSelection, AChosenFileCountsOnlyWithALaunchExtension) {
    const std::wstring chosenExe = ExistingFile(L"Game.EXE");
    // Each row gives the chooser's answer, then the label and confirm state expected after it. An
    // empty answer stands for a cancel, and a path without an extension is refused.
    const struct {
        const char* what;
        std::wstring answer;
        std::wstring label;
        bool confirmable;
    } cases[] = {
        {"a program file", chosenExe, chosenExe, true},
        {"a cancel", L"", L"请选择有效路径", false},
        {"a file without extension", installed->folder().file(L"game"), L"请选择有效路径", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int asked = 0;
        // The chooser runs while the dialog waits on it. Inside it the button must already be
        // disabled, and the extra click must leave asked at one.
        PlatformSelectionDialog::SetFileChooser([&](HWND owner) {
            ++asked;
            EXPECT_EQ(owner, window.GetHWND());
            // Disabled while the dialog runs, and a second click goes nowhere.
            EXPECT_FALSE(Find(L"choosePathBtn")->IsEnabled());
            ClickCentre(Find(L"choosePathBtn"));
            return c.answer;
        });
        Open(gameOn(505, {}));
        ClickCentre(Find(L"choosePathBtn"));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(Label(), c.label);
        EXPECT_EQ(ConfirmEnabled(), c.confirmable);
        // Once the chooser has returned, the button is enabled again for another try.
        EXPECT_TRUE(Find(L"choosePathBtn")->IsEnabled());
        OverlayDialogManager::GetInstance().CloseTop(kOverlayCancel);
    }

    // A dialog closed while the file dialog ran is left alone afterwards.
    PlatformSelectionDialog::SetFileChooser([&](HWND) {
        OverlayDialogManager::GetInstance().CloseTop(kOverlayCancel);
        return chosenExe;
    });
    Open(gameOn(506, {}));
    ClickCentre(Find(L"choosePathBtn"));
    EXPECT_TRUE(OverlayDialogManager::GetInstance().IsEmpty());
    // The close inside the chooser produced the unconfirmed result, and the path returned after it
    // changed nothing.
    EXPECT_FALSE(results.back().confirmed);
}

TEST(PlatformLaunchExtension, TheFileNamesLastDotDecidesIgnoringCase) {
    // Only the text after the last dot of the file name counts, in any letter case. "game.exe.txt"
    // ends in txt, and the dot in "g.v2" belongs to a folder, so "game" there has no extension. A
    // name that is only ".exe" still counts, forward slashes also separate folders, and an empty
    // path is refused.
    const struct {
        const wchar_t* path;
        bool expected;
    } cases[] = {
        {L"C:\\g\\Game.EXE", true}, {L"C:\\g\\start.url", true},
        {L"C:\\g\\Game.Lnk", true}, {L"C:\\g\\game.exe.txt", false},
        {L"C:\\g\\game", false},    {L"C:\\g.v2\\game", false},
        {L"C:\\g\\.exe", true},     {L"", false},
        {L"C:/g/game.exe", true},   {L"C:\\g\\game.ex", false},
    };
    // A failing case is reported by its path's length.
    for (const auto& c : cases)
        EXPECT_EQ(PlatformSelectionDialog::HasLaunchExtension(c.path), c.expected) << std::wstring(c.path).size();
}

}  // namespace
