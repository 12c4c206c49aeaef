#include "services/ui/update_dialog.h"

#include <vector>

#include "foundation/task/main_thread.h"
#include "services/update_manager.h"
#include "toolkit/controls/layout/container.h"
#include "toolkit/core/base/delegate.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "window_base/kv_message_box.h"
#include "window_base/overlay_dialog_manager.h"
#include "window_base/text_height.h"

namespace {

constexpr int kNoteFont = 114000;
// The item's 408 less the bullet's 8 and the spacer's 4.
constexpr int kNoteWidth = 396;
constexpr int kNoteMaxHeight = 60;

bool isClick(void* param) {
    return static_cast<Weft::NotifyMessage*>(param)->sType == L"click";
}

}  // namespace

std::wstring UpdateDialog::BadgeText(const std::wstring& displayVersion) {
    if (displayVersion.empty() || displayVersion[0] == L'V' || displayVersion[0] == L'v') return displayVersion;
    return L"V" + displayVersion;
}

void UpdateDialog::Show(const UpdateInfo& info) {
    CHECK_ON_MAIN_THREAD();
    std::shared_ptr<UpdateDialog> dialog(new UpdateDialog(info));
    OverlayDialogManager& overlay = OverlayDialogManager::GetInstance();
    Weft::CControlUI* root = overlay.ShowFromXml(
        L"updatedialog.xml", [](OverlayResult) {}, !dialog->forced_, dialog);
    if (root == nullptr) return;
    dialog->root_ = root;
    Weft::CWindowManagerUI* manager = overlay.GetPaintManager();
    if (Weft::CControlUI* badge = manager->FindSubControlByName(root, L"version_badge"))
        badge->SetText(BadgeText(info.displayVersion).c_str());
    Weft::CControlUI* close = manager->FindSubControlByName(root, L"close_update");
    if (close != nullptr) {
        close->SetVisible(!dialog->forced_);
        close->SetEnabled(!dialog->forced_);
    }
    dialog->FillNotes();
    using Delegate = Weft::CDelegate<UpdateDialog, UpdateDialog>;
    if (close != nullptr) close->OnNotify.Add(Delegate(dialog.get(), &UpdateDialog::OnClose));
    if (Weft::CControlUI* update = manager->FindSubControlByName(root, L"btn_update"))
        update->OnNotify.Add(Delegate(dialog.get(), &UpdateDialog::OnUpdate));
}

void UpdateDialog::FillNotes() {
    Weft::CWindowManagerUI* manager = OverlayDialogManager::GetInstance().GetPaintManager();
    Weft::CControlUI* found = manager->FindSubControlByName(root_, L"update_notes_list");
    auto* list =
        found != nullptr ? static_cast<Weft::CContainerUI*>(found->QueryInterfaceByName(L"Container")) : nullptr;
    if (list == nullptr) return;
    list->RemoveAll();
    std::vector<std::wstring> lines;
    size_t start = 0;
    const std::wstring& notes = record_.updateNotes;
    while (start <= notes.size()) {
        size_t end = notes.find(L'\n', start);
        if (end == std::wstring::npos) end = notes.size();
        std::wstring line = notes.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
        start = end + 1;
    }
    if (lines.empty()) lines.emplace_back(kDefaultNote);
    for (const std::wstring& line : lines) {
        Weft::CControlUI* item = OverlayDialogManager::GetInstance().BuildSkin(L"update_item.xml");
        if (item == nullptr) continue;
        if (Weft::CControlUI* text = manager->FindSubControlByName(item, L"item_text")) {
            text->SetText(line.c_str());
            const int height = MeasureTextHeight(manager, line, kNoteFont, SIZE{0, 0}, kNoteWidth, kNoteMaxHeight);
            text->SetFixedHeightRaw(height);
            item->SetFixedHeightRaw(height);
        }
        list->Add(item);
    }
}

bool UpdateDialog::OnClose(void* param) {
    if (isClick(param) && !forced_) OverlayDialogManager::GetInstance().Close(root_, kOverlayCancel);
    return true;
}

bool UpdateDialog::OnUpdate(void* param) {
    if (!isClick(param)) return true;
    // Closing releases this object.
    const std::shared_ptr<UpdateDialog> keep = shared_from_this();
    UpdateManager& updates = UpdateManager::GetInstance();
    const bool started = updates.StartPendingUpdate(UpdateLaunchScenario::kUserRequested);
    OverlayDialogManager::GetInstance().Close(root_, kOverlayConfirm);
    if (started) return true;
    const std::shared_ptr<KvMessageBox> box = KvMessageBox::Create();
    box->SetTitle(L"启动更新失败");
    box->SetText(L"启动更新程序失败，请稍后重试");
    box->SetButtons(KvMessageBox::kOkButton);
    box->Show(true, [](MessageBoxResult) {});
    updates.CheckForUpdatesUserInitiated();
    return true;
}
