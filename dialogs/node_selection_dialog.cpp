/*
 * Shows the overlay dialog for choosing a game's acceleration region and hands the choice back.
 * Show builds the dialog as a shared object owned by the overlay, binds its buttons, and fills a
 * tile grid with one option per server region. A click on a region updates current_. Close and
 * accelerate close the top overlay, and the result callback then passes whether it was confirmed
 * together with current_. Every region carries the single automatic node.
 */
#include "dialogs/node_selection_dialog.h"

#include <memory>

#include "foundation/task/main_thread.h"
#include "toolkit/controls/basic/option.h"
#include "toolkit/controls/layout/tab_layout.h"
#include "toolkit/controls/layout/tile_layout.h"
#include "toolkit/core/base/delegate.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "window_base/overlay_dialog_manager.h"

namespace {

// Nodes are never offered: every region carries the service's automatic choice.
NodeEntry autoMatchNode() {
    // The fixed automatic entry; its last member is left zeroed.
    return NodeEntry{L"auto_match", L"智能匹配", {0, 0}};
}

// Assumes param is a NotifyMessage pointer.
bool isClick(void* param) {
    return static_cast<Weft::NotifyMessage*>(param)->sType == L"click";
}

}  // namespace

void NodeSelectionDialog::Show(GameAcceleration& acceleration,
                               Callback callback,
                               const GameInfo& game,
                               const RegionEntry& initial) {
    CHECK_ON_MAIN_THREAD();
    // The shared pointer goes to the overlay manager as the owner; the raw self is what the
    // delegates and the result callback use.
    auto dialog = std::make_shared<NodeSelectionDialog>(acceleration, game, initial);
    NodeSelectionDialog* self = dialog.get();
    Weft::CControlUI* root = OverlayDialogManager::GetInstance().ShowFromXml(
        L"nodeselectiondlg.xml",
        [self, callback = std::move(callback)](OverlayResult result) {
            // The entry's state, this dialog, outlives the call.
            if (callback) callback(result == kOverlayConfirm, self->current_);
        },
        true, dialog);
    // When the skin cannot be built, nothing is bound.
    if (root == nullptr) return;
    // Must be set before any Find, since Find searches under this root.
    self->dialog_ = root;
    using Delegate = Weft::CDelegate<NodeSelectionDialog, NodeSelectionDialog>;
    if (Weft::CControlUI* close = self->Find(L"close_nodeselect"))
        close->OnNotify.Add(Delegate(self, &NodeSelectionDialog::OnClose));
    if (Weft::CControlUI* accelerate = self->Find(L"accelerateBtn"))
        accelerate->OnNotify.Add(Delegate(self, &NodeSelectionDialog::OnAccelerate));
    if (Weft::CControlUI* name = self->Find(L"game_name")) name->SetText(game.detail.gameName.c_str());
    if (auto* tabs = static_cast<Weft::CTabLayoutUI*>(self->Find(L"mainTab"))) tabs->SelectItem(0, false);
    if (auto* tab = static_cast<Weft::COptionUI*>(self->Find(L"tabRegionBtn"))) tab->Selected(true, false);
    self->BuildRegionItems();
    if (Weft::CControlUI* nodes = self->Find(L"nodeList")) {
        // Makes node list items transparent in their selected, hot and disabled states.
        for (const wchar_t* attribute : {L"selecteditembkcolor", L"hotitembkcolor", L"disableditembkcolor"})
            nodes->SetAttribute(attribute, L"#00000000");
    }
    // Runs after the items are built, so the label and button reflect the initial region.
    self->UpdateSelection();
}

NodeSelectionDialog::NodeSelectionDialog(GameAcceleration& acceleration,
                                         const GameInfo& game,
                                         const RegionEntry& initial)
    : acceleration_(acceleration), game_(game), current_(initial) {}

bool NodeSelectionDialog::OnClose(void* param) {
    if (isClick(param)) OverlayDialogManager::GetInstance().CloseTop(kOverlayCancel);
    return true;
}

bool NodeSelectionDialog::OnAccelerate(void* param) {
    if (isClick(param)) OverlayDialogManager::GetInstance().CloseTop(kOverlayConfirm);
    return true;
}

bool NodeSelectionDialog::OnRegion(void* param) {
    if (!isClick(param)) return true;
    // Region buttons carry their region id as their name (set in BuildRegionItems), which is what
    // lets the lookup below match them.
    const Weft::CWeftString name = static_cast<Weft::NotifyMessage*>(param)->pSender->GetName();
    if (name.IsEmpty()) return true;
    // An unmatched name leaves current_ unchanged, but the display is still refreshed.
    for (const RegionEntry& region : regions_) {
        if (region.regionId == name.GetData()) {
            current_ = region;
            break;
        }
    }
    UpdateSelection();
    return true;
}

Weft::CControlUI* NodeSelectionDialog::Find(const wchar_t* name) const {
    // Searches only within this dialog's root in the overlay's paint manager.
    return OverlayDialogManager::GetInstance().GetPaintManager()->FindSubControlByName(dialog_, name);
}

void NodeSelectionDialog::BuildRegionItems() {
    regions_.clear();
    // Builds one entry per acceleration server; a game that lists none gets a single global
    // region.
    for (const korvane::AccelerationServerVo& server : game_.detail.accelerationServerVos)
        regions_.push_back(RegionEntry{server.regionId, server.regionName, server.regionCode, {autoMatchNode()}});
    if (regions_.empty()) regions_.push_back(RegionEntry{L"2", L"全球服", L"Global", {autoMatchNode()}});
    auto* box = static_cast<Weft::CTileLayoutUI*>(Find(L"regionBox"));
    if (box == nullptr) return;
    box->SetItemSize(SIZE{100, 40});
    box->SetChildPadding(8);
    box->SetChildVPadding(8);
    // Clears previous items before rebuilding.
    box->RemoveAll();
    Weft::CWindowManagerUI* manager = OverlayDialogManager::GetInstance().GetPaintManager();
    for (const RegionEntry& region : regions_) {
        Weft::CControlUI* item = OverlayDialogManager::GetInstance().BuildSkin(L"regionitem.xml");
        // A region whose item skin fails to build is skipped.
        if (item == nullptr) continue;
        if (item->QueryInterfaceByName(L"Container") != nullptr) {
            if (auto* button = static_cast<Weft::COptionUI*>(manager->FindSubControlByName(item, L"regionBtn"))) {
                button->SetText(region.regionName.c_str());
                button->SetName(region.regionId.c_str());
                button->OnNotify.Add(
                    Weft::CDelegate<NodeSelectionDialog, NodeSelectionDialog>(this, &NodeSelectionDialog::OnRegion));
                // Added first, so that the selection's group is the window's.
                box->Add(item);
                // The initial region's button starts out selected.
                if (region.regionId == current_.regionId) button->Selected(true, true);
                continue;
            }
        }
        // Items without a region button are still added, but they get no handler.
        box->Add(item);
    }
}

void NodeSelectionDialog::UpdateSelection() {
    if (Weft::CControlUI* label = Find(L"currentSelection")) {
        std::wstring text;
        // While an acceleration is running, the label shows that acceleration's region instead of
        // the chosen one.
        if (acceleration_.IsBusy()) {
            text = acceleration_.GetCurrentRegion().regionName + L"-智能匹配 正在加速";
        } else if (current_.regionName.empty()) {
            text = L"请选择加速区服";
        } else {
            text = current_.regionName + L" - 智能匹配";
        }
        label->SetText(text.c_str());
    }
    // An initial region with an empty id keeps accelerate disabled until a region is clicked.
    if (Weft::CControlUI* accelerate = Find(L"accelerateBtn")) accelerate->SetEnabled(!current_.regionId.empty());
}
