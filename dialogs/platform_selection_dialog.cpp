/*
 * Shows an overlay dialog listing the ways a game can be started, and stores the one the user
 * confirms. The constructor reads the saved start type from GameStartTypeCache, collects the
 * platforms the launcher reports as installed, and builds items_. Show then picks the initial
 * entry, pushes the skin with the dialog as the entry's state, wires the buttons and builds one
 * option per item. Select is where the selection moves and the path area refreshes. OnConfirm
 * validates, writes the cache only on a change and closes with confirm, and the close handler
 * reports the result to the caller.
 */
#include "dialogs/platform_selection_dialog.h"

#include <commdlg.h>

#include <algorithm>
#include <cwctype>

#include "discovery/platforms/game_platform_launcher.h"
#include "discovery/platforms/local_game_helper.h"
#include "foundation/task/main_thread.h"
#include "toolkit/controls/basic/option.h"
#include "toolkit/controls/layout/tile_layout.h"
#include "toolkit/core/base/delegate.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "window_base/overlay_dialog_manager.h"

namespace {

// kStartThroughPlatform is the startup type that BuildPlatformItems and the constructor accept.
// kSteam is the one platform number that gets a run-link prefix. kPerRow is the items-per-row
// count that Resize assumes.
constexpr int32_t kStartThroughPlatform = 2;
constexpr int32_t kSteam = 1;
constexpr int kPerRow = 4;

struct PlatformLook {
    const wchar_t* name;
    const wchar_t* icon;
};

PlatformLook lookOf(int32_t platform) {
    static constexpr PlatformLook kLooks[] = {
        {L"Steam", L"img/icon_steam.png"},   {L"Wegame", L"img/icon_wegame.png"},
        {L"Epic", L"img/icon_epic.png"},     {L"Battle.net", L"img/icon_battlenet.png"},
        {L"EA", L"img/icon_ea.png"},         {L"Ubisoft", L"img/icon_ubisoft.png"},
        {L"Purple", L"img/icon_purple.png"}, {L"Rockstar", L"img/icon_rockstar.png"},
    };
    // Platform numbers 1 to 8 index the table in order; for example, 3 gives kLooks[2]. Any other
    // number gets the unknown-platform label and no icon.
    if (platform >= 1 && platform <= 8) return kLooks[platform - 1];
    return {L"未知平台", nullptr};
}

// The system's file-open dialog; it runs its own message loop.
std::wstring chooseWithSystemDialog(HWND owner) {
    // nMaxFile lets the dialog write up to 520 characters here, including the terminator.
    wchar_t path[520] = {};
    OPENFILENAMEW request = {};
    request.lStructSize = sizeof(request);
    request.hwndOwner = owner;
    // A list of display-text and pattern pairs; the explicit \0\0 ends the list.
    request.lpstrFilter = L"支持的文件 (*.exe;*.url;*.lnk)\0*.exe;*.url;*.lnk\0\0";
    request.nFilterIndex = 1;
    request.lpstrFile = path;
    request.nMaxFile = static_cast<DWORD>(std::size(path));
    request.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    // A cancel or an error yields an empty string, which OnChoosePath treats as no choice.
    return ::GetOpenFileNameW(&request) ? std::wstring(path) : std::wstring();
}

// Empty until SetFileChooser sets it; OnChoosePath uses the system dialog while it is empty.
PlatformSelectionDialog::FileChooser& fileChooser() {
    static PlatformSelectionDialog::FileChooser chooser;
    return chooser;
}

bool isExistingFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // A directory is rejected even though the path exists.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool isClick(void* param) {
    return static_cast<Weft::NotifyMessage*>(param)->sType == L"click";
}

using Delegate = Weft::CDelegate<PlatformSelectionDialog, PlatformSelectionDialog>;

}  // namespace

void PlatformSelectionDialog::Show(Callback callback, const korvane::GameListPcVo& game) {
    CHECK_ON_MAIN_THREAD();
    // Shared ownership lets the overlay entry hold the dialog as its state, and lets OnChoosePath
    // take shared_from_this.
    auto dialog = std::make_shared<PlatformSelectionDialog>(game);
    PlatformSelectionDialog* self = dialog.get();
    // The selection is made before the skin exists; Select skips UpdatePathArea while dialog_ is
    // null.
    self->SelectInitial();
    Weft::CControlUI* root = OverlayDialogManager::GetInstance().ShowFromXml(
        L"platformselectdlg.xml",
        [self, callback = std::move(callback)](OverlayResult result) {
            // The entry's state, this dialog, outlives the call.
            PlatformSelectionResult chosen;
            // gameId is always filled. The other fields keep their defaults unless the result is
            // confirm and OnConfirm accepted the selection.
            chosen.gameId = self->game_.id;
            if (result == kOverlayConfirm && self->accepted_) {
                chosen.platformId = self->selectedPlatform_;
                chosen.launchPath = self->selectedPath_;
                chosen.confirmed = true;
            }
            if (callback) callback(chosen);
        },
        true, dialog);
    if (root == nullptr) return;
    self->dialog_ = root;
    if (Weft::CControlUI* close = self->Find(L"close_platform"))
        close->OnNotify.Add(Delegate(self, &PlatformSelectionDialog::OnClose));
    if (Weft::CControlUI* confirm = self->Find(L"confirmBtn"))
        confirm->OnNotify.Add(Delegate(self, &PlatformSelectionDialog::OnConfirm));
    if (Weft::CControlUI* choose = self->Find(L"choosePathBtn"))
        choose->OnNotify.Add(Delegate(self, &PlatformSelectionDialog::OnChoosePath));
    // Built only after dialog_ is set, because Find searches under it. Resize then sizes the
    // dialog for the number of items.
    self->BuildButtons();
    self->UpdatePathArea();
    self->Resize();
}

void PlatformSelectionDialog::SetFileChooser(FileChooser chooser) {
    fileChooser() = std::move(chooser);
}

std::vector<PlatformItem> PlatformSelectionDialog::BuildPlatformItems(const korvane::GameListPcVo& game,
                                                                      const std::vector<int32_t>& installed,
                                                                      bool hasSaved,
                                                                      const GameStartType& saved) {
    std::vector<PlatformItem> items;
    const auto listed = [&items](int32_t platform) {
        return std::any_of(items.begin(), items.end(),
                           [platform](const PlatformItem& item) { return item.platformId == platform; });
    };
    // An entry is skipped unless it starts through a platform, supports start, carries a
    // distribute id, and names a nonzero, installed platform that is not yet listed. For example,
    // two entries for the same platform yield one item, taken from the first.
    for (const korvane::PcStartupVo& entry : game.startup) {
        const int32_t platform = entry.distributeType;
        if (entry.startupType != kStartThroughPlatform || platform == 0 || entry.supportedStart != 1 ||
            entry.distributeGameId.empty() || listed(platform) ||
            std::find(installed.begin(), installed.end(), platform) == installed.end()) {
            continue;
        }
        // Only the kSteam platform gets the run-link prefix; every other platform keeps the
        // distribute id as given.
        const std::wstring link =
            platform == kSteam ? L"steam://run/" + entry.distributeGameId : entry.distributeGameId;
        items.push_back(PlatformItem{platform, link, false});
    }
    // The manual entry always comes last, so the list is never empty. It carries the saved link
    // only when the saved platform is 0.
    items.push_back(PlatformItem{0, hasSaved && saved.platform == 0 ? saved.link : std::wstring(), true});
    return items;
}

bool PlatformSelectionDialog::HasLaunchExtension(const std::wstring& path) {
    // Example: for C:\a.b\Game.EXE the name is Game.EXE and the extension .exe, so it is accepted.
    // For C:\a.b\Game the name has no dot and fails, even though the folder has one.
    const size_t separator = path.find_last_of(L"\\/");
    const std::wstring name = separator == std::wstring::npos ? path : path.substr(separator + 1);
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) return false;
    std::wstring extension = name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return extension == L".exe" || extension == L".url" || extension == L".lnk";
}

PlatformSelectionDialog::PlatformSelectionDialog(const korvane::GameListPcVo& game) : game_(game) {
    // Get fills saved_ and reports whether the game has a saved start type.
    hasSaved_ = GameStartTypeCache::Instance().Get(game_.id, saved_);
    std::vector<int32_t> installed;
    // Only the installed check happens here; BuildPlatformItems applies the remaining filters.
    for (const korvane::PcStartupVo& entry : game_.startup) {
        if (entry.startupType == kStartThroughPlatform && entry.distributeType != 0 &&
            GamePlatformLauncher::GetInstance().IsInstalled(entry.distributeType)) {
            installed.push_back(entry.distributeType);
        }
    }
    items_ = BuildPlatformItems(game_, installed, hasSaved_, saved_);
}

PlatformSelectionDialog::Validation PlatformSelectionDialog::ValidateSelection(int index,
                                                                               const std::wstring& path,
                                                                               bool pathOk,
                                                                               bool hasSaved,
                                                                               const GameStartType& saved) const {
    Validation validation;
    // An out-of-range index or an empty path leaves ok and changed both false.
    if (index < 0 || index >= static_cast<int>(items_.size()) || path.empty()) return validation;
    const PlatformItem& item = items_[static_cast<size_t>(index)];
    // Platform items need no file check; only the manual item depends on pathOk.
    if (item.isManual && !pathOk) return validation;
    validation.ok = true;
    // Unchanged only when a saved type exists with the same platform and link. For example,
    // reselecting the saved platform gives changed = false.
    validation.changed = !(hasSaved && item.platformId == saved.platform && path == saved.link);
    return validation;
}

void PlatformSelectionDialog::SelectInitial() {
    int index = -1;
    const int count = static_cast<int>(items_.size());
    // With a saved link, the item matching both platform and link is sought. Without one, the
    // saved platform's item is sought, or the manual item when the saved platform is 0.
    if (hasSaved_ && !saved_.link.empty()) {
        for (int i = 0; i < count && index < 0; ++i) {
            const PlatformItem& item = items_[static_cast<size_t>(i)];
            if (item.platformId == saved_.platform && item.launchPath == saved_.link) index = i;
        }
    } else if (hasSaved_) {
        for (int i = 0; i < count && index < 0; ++i) {
            const PlatformItem& item = items_[static_cast<size_t>(i)];
            if (saved_.platform != 0 ? (!item.isManual && item.platformId == saved_.platform) : item.isManual)
                index = i;
        }
    }
    // Falls back to index 0, which always exists because of the manual entry.
    Select(index < 0 ? 0 : index);
}

void PlatformSelectionDialog::Select(int index) {
    // An out-of-range index clears the selection. pathOk stays true, so no path hint is shown.
    if (index < 0 || index >= static_cast<int>(items_.size())) {
        selectedIndex_ = -1;
        selectedPlatform_ = 0;
        selectedPath_.clear();
        pathOk_ = true;
    } else {
        const int previous = selectedIndex_;
        PlatformItem& item = items_[static_cast<size_t>(index)];
        selectedIndex_ = index;
        selectedPlatform_ = item.platformId;
        selectedPath_ = item.launchPath;
        if (!item.isManual) {
            pathOk_ = true;
        } else {
            // The shortcut search runs when moving from a platform item to the manual one, or when
            // the manual path is empty. Reselecting the manual item therefore keeps a file the
            // user chose.
            const bool fromPlatform = previous >= 0 && previous < static_cast<int>(items_.size()) &&
                                      !items_[static_cast<size_t>(previous)].isManual;
            std::wstring found;
            if ((fromPlatform || selectedPath_.empty()) && LocalGameHelper::FindShortcutPathForGame(game_, found)) {
                // Stored in the item as well, so the found path survives switching away and back.
                item.launchPath = found;
                selectedPath_ = found;
            }
            // A manual path must be non-empty, have a launch extension, and name an existing file
            // rather than a directory.
            pathOk_ = !selectedPath_.empty() && HasLaunchExtension(selectedPath_) && isExistingFile(selectedPath_);
        }
    }
    if (dialog_ != nullptr) UpdatePathArea();
}

void PlatformSelectionDialog::BuildButtons() {
    auto* box = static_cast<Weft::CTileLayoutUI*>(Find(L"platformBox"));
    if (box == nullptr) return;
    box->SetItemSize(SIZE{120, 48});
    box->SetChildPadding(12);
    box->SetChildVPadding(12);
    // Cleared first, so a repeated call does not duplicate buttons.
    box->RemoveAll();
    Weft::CWindowManagerUI* manager = OverlayDialogManager::GetInstance().GetPaintManager();
    for (size_t i = 0; i < items_.size(); ++i) {
        Weft::CControlUI* item = OverlayDialogManager::GetInstance().BuildSkin(L"platformitem.xml");
        if (item == nullptr) continue;
        box->Add(item);
        if (item->QueryInterfaceByName(L"Container") == nullptr) continue;
        auto* button = static_cast<Weft::COptionUI*>(manager->FindSubControlByName(item, L"platformBtn"));
        if (button == nullptr) continue;
        const PlatformLook look =
            items_[i].isManual ? PlatformLook{L"手动设置", nullptr} : lookOf(items_[i].platformId);
        button->SetText(look.name);
        // The item's index as text; OnPlatform parses it back. This keeps the mapping right even
        // if an earlier skin failed to build.
        button->SetUserData(std::to_wstring(i).c_str());
        if (look.icon != nullptr) {
            button->SetAttribute(L"foreimage", (std::wstring(L"file='") + look.icon + L"' dest='8,10,36,38'").c_str());
            button->SetAttribute(L"textpadding", L"42,0,8,0");
            button->SetAttribute(L"align", L"left");
        } else {
            button->SetAttribute(L"foreimage", L"");
            button->SetAttribute(L"textpadding", L"0,0,0,0");
            button->SetAttribute(L"align", L"center");
        }
        if (static_cast<int>(i) == selectedIndex_) button->Selected(true, false);
        button->OnNotify.Add(Delegate(this, &PlatformSelectionDialog::OnPlatform));
    }
}

void PlatformSelectionDialog::UpdatePathArea() {
    const bool manual = selectedIndex_ >= 0 && items_[static_cast<size_t>(selectedIndex_)].isManual;
    if (Weft::CControlUI* label = Find(L"launchPathLabel")) {
        // A manual item with an unusable path shows the hint instead of the path; platform items
        // show their link.
        const std::wstring text = manual && !pathOk_ ? L"请选择有效路径" : selectedPath_;
        label->SetText(text.c_str());
        label->SetToolTip(text.c_str());
    }
    if (Weft::CControlUI* choose = Find(L"choosePathBtn")) {
        choose->SetVisible(manual);
        // Disabled while a file dialog is open, so a second one cannot start.
        choose->SetEnabled(manual && !picking_);
    }
    if (Weft::CControlUI* confirm = Find(L"confirmBtn"))
        confirm->SetEnabled(ValidateSelection(selectedIndex_, selectedPath_, pathOk_, hasSaved_, saved_).changed);
}

void PlatformSelectionDialog::Resize() {
    // Rows round up. For example, 5 items give (5 + 3) / 4 = 2 rows, a box height of 2 * 60 - 12 =
    // 108 and a dialog height of 2 * 60 + 250 = 370. A single row uses a fixed height of 306.
    const int rows = std::max(1, (static_cast<int>(items_.size()) + kPerRow - 1) / kPerRow);
    if (Weft::CControlUI* box = Find(L"platformBox")) box->SetFixedHeightRaw(rows * 60 - 12);
    // Requires dialog_ to be set, since it is used without a check; Show calls this only after the
    // skin is built.
    dialog_->SetFixedWidthRaw(564);
    dialog_->SetFixedHeightRaw(rows == 1 ? 306 : rows * 60 + 250);
    OverlayDialogManager::GetInstance().LayoutTop();
}

Weft::CControlUI* PlatformSelectionDialog::Find(const wchar_t* name) const {
    return OverlayDialogManager::GetInstance().GetPaintManager()->FindSubControlByName(dialog_, name);
}

bool PlatformSelectionDialog::OnClose(void* param) {
    // Closing with cancel makes the close handler report an unconfirmed result.
    if (isClick(param)) OverlayDialogManager::GetInstance().CloseTop(kOverlayCancel);
    return true;
}

bool PlatformSelectionDialog::OnConfirm(void* param) {
    if (!isClick(param)) return true;
    const Validation validation = ValidateSelection(selectedIndex_, selectedPath_, pathOk_, hasSaved_, saved_);
    // Read by the close handler to tell that the confirm passed validation.
    accepted_ = validation.ok;
    if (!accepted_) return true;
    // The cache is written only on a change, and saved_ is updated to match, so the confirm
    // button's state stays consistent.
    if (validation.changed) {
        saved_ = GameStartType{selectedPlatform_, selectedPath_};
        hasSaved_ = true;
        GameStartTypeCache::Instance().Set(game_.id, saved_);
    }
    OverlayDialogManager::GetInstance().CloseTop(kOverlayConfirm);
    return true;
}

bool PlatformSelectionDialog::OnChoosePath(void* param) {
    // picking_ blocks a second file dialog, including one started from inside the first dialog's
    // message loop.
    if (!isClick(param) || picking_) return true;
    if (selectedIndex_ < 0 || !items_[static_cast<size_t>(selectedIndex_)].isManual) return true;
    picking_ = true;
    if (Weft::CControlUI* choose = Find(L"choosePathBtn")) choose->SetEnabled(false);
    // The dialog runs its own message loop, in which this dialog may close.
    const std::shared_ptr<PlatformSelectionDialog> keep = shared_from_this();
    const HWND owner = OverlayDialogManager::GetInstance().GetPaintManager()->GetPaintWindow();
    const std::wstring chosen = fileChooser() ? fileChooser()(owner) : chooseWithSystemDialog(owner);
    picking_ = false;
    // The dialog may have closed during the file dialog; the answer is then dropped.
    if (!OverlayDialogManager::GetInstance().IsOpen(dialog_)) return true;
    // The selection may also have left the manual item meanwhile. An unusable answer leaves the
    // previous path and pathOk as they were.
    const bool stillManual = selectedIndex_ >= 0 && items_[static_cast<size_t>(selectedIndex_)].isManual;
    if (stillManual && !chosen.empty() && HasLaunchExtension(chosen)) {
        items_[static_cast<size_t>(selectedIndex_)].launchPath = chosen;
        selectedPath_ = chosen;
        pathOk_ = true;
    }
    UpdatePathArea();
    return true;
}

bool PlatformSelectionDialog::OnPlatform(void* param) {
    const auto* msg = static_cast<Weft::NotifyMessage*>(param);
    // Only a button becoming selected acts on this; the previous option's deselection is ignored.
    if (msg->sType != L"selectchanged") return true;
    auto* button = static_cast<Weft::COptionUI*>(msg->pSender);
    if (!button->IsSelected()) return true;
    Select(static_cast<int>(wcstol(button->GetUserData().GetData(), nullptr, 10)));
    return true;
}
