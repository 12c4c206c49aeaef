/*
 * Keeps a stack of dialog trees inside the main window's overlay container and shows only the top
 * one, centred. Init binds the stack to a window; BuildSkin and Push, or ShowFromXml doing both,
 * open a dialog. CloseTop, CloseIfTop, Close and HandleEscape all end in CloseAt, which takes the
 * tree out, lays out the dialog now on top and only then runs the entry's onClose. LayoutTop
 * allows for a push made while a tree joins the container and positions only the dialog still on
 * top afterwards.
 */
#include "window_base/overlay_dialog_manager.h"

#include <algorithm>

#include "foundation/task/main_thread.h"
#include "toolkit/controls/layout/container.h"
#include "toolkit/core/skin/layout_builder.h"
#include "toolkit/core/window_manager/window_manager.h"

OverlayDialogManager& OverlayDialogManager::GetInstance() {
    // Allocated once and never deleted, so it stays reachable until the process ends.
    static OverlayDialogManager* const instance = new OverlayDialogManager;
    return *instance;
}

void OverlayDialogManager::Init(Weft::CWindowManagerUI* manager, Weft::IDialogBuilderCallback* callback) {
    CHECK_ON_MAIN_THREAD();
    manager_ = manager;
    callback_ = callback;
    // Cleared before the lookup, so a missing or non-container overlay_root makes every later Push
    // refuse.
    container_ = nullptr;
    if (manager != nullptr) {
        if (Weft::CControlUI* found = manager->FindSharedName(L"overlay_root"))
            container_ = static_cast<Weft::CContainerUI*>(found->QueryInterfaceByName(L"Container"));
    }
    // Released only after the stack is empty, in case a dialog object reaches back.
    std::vector<OverlayEntry> dropped;
    // The old entries' onClose callbacks are never called, and their controls are not removed from
    // any container.
    dropped.swap(stack_);
}

Weft::CControlUI* OverlayDialogManager::ShowFromXml(const std::wstring& skinFile,
                                                    OverlayCloseCallback onClose,
                                                    bool escClosable,
                                                    std::shared_ptr<void> state) {
    CHECK_ON_MAIN_THREAD();
    Weft::CControlUI* root = BuildSkin(skinFile, callback_);
    if (root == nullptr) return nullptr;
    // On a failed push the tree has already been deleted by Push, so nothing is left to free here.
    if (!Push(root, escClosable, std::move(onClose), std::move(state))) return nullptr;
    return root;
}

Weft::CControlUI* OverlayDialogManager::BuildSkin(const std::wstring& skinFile,
                                                  Weft::IDialogBuilderCallback* callback) {
    CHECK_ON_MAIN_THREAD();
    if (manager_ == nullptr) return nullptr;
    // Saved before the build and restored after it, whether or not anything was built.
    const SIZE initSize = manager_->GetInitSize();
    Weft::CLayoutBuilder builder;
    Weft::CControlUI* root = builder.Create(Weft::XmlSource(skinFile.c_str()), nullptr, callback, manager_, nullptr);
    manager_->RestoreInitSize(initSize);
    return root;
}

bool OverlayDialogManager::Push(Weft::CControlUI* control,
                                bool escClosable,
                                OverlayCloseCallback onClose,
                                std::shared_ptr<void> state) {
    CHECK_ON_MAIN_THREAD();
    // Ownership passes even on refusal, so a caller must not touch the control after false.
    if (container_ == nullptr || control == nullptr) {
        if (control != nullptr) control->Delete();
        return false;
    }
    // Only the previous top needs hiding; the entries below it were hidden by their own pushes.
    if (!stack_.empty() && stack_.back().control != nullptr) stack_.back().control->SetVisible(false);
    stack_.push_back(OverlayEntry{control, std::move(onClose), escClosable, std::move(state)});
    LayoutTop();
    return true;
}

void OverlayDialogManager::LayoutTop() {
    CHECK_ON_MAIN_THREAD();
    if (container_ == nullptr || stack_.empty()) return;
    Weft::CControlUI* control = stack_.back().control;
    const int width = control->GetFixedWidth();
    const int height = control->GetFixedHeight();
    // A tree already in the container, such as a lower dialog coming back to the top, is not added
    // twice.
    if (container_->GetItemIndex(control) < 0) container_->Add(control);
    // Joining the tree initialises the dialog's controls, which may push a dialog of their own
    // (a notice): that one is the top now and has been laid out; this one waits hidden below.
    if (stack_.empty() || stack_.back().control != control) return;
    // A dialog without a positive fixed width and height keeps the position its layout gives it.
    if (width > 0 && height > 0) {
        int areaWidth = container_->GetFixedWidth();
        int areaHeight = container_->GetFixedHeight();
        // A container without its own fixed size falls back to the window's client area.
        if (areaWidth <= 0 || areaHeight <= 0) {
            const SIZE client = manager_->GetClientSize();
            areaWidth = client.cx;
            areaHeight = client.cy;
        }
        // For example, a 360 by 244 box in a 1000 by 700 area lands at 320, 228; a box larger than
        // the area is pinned to 0 instead of going negative.
        const int x = std::max(0, (areaWidth - width) / 2);
        const int y = std::max(0, (areaHeight - height) / 2);
        control->SetFloat(true);
        control->SetPos(RECT{x, y, x + width, y + height}, true);
    }
    control->SetVisible(true);
    container_->SetVisible(true);
    manager_->NeedUpdate();
}

void OverlayDialogManager::CloseTop(OverlayResult result) {
    CHECK_ON_MAIN_THREAD();
    if (!stack_.empty()) CloseAt(stack_.size() - 1, result);
}

bool OverlayDialogManager::CloseIfTop(Weft::CControlUI* control, OverlayResult result) {
    CHECK_ON_MAIN_THREAD();
    if (control == nullptr || stack_.empty() || stack_.back().control != control) return false;
    CloseAt(stack_.size() - 1, result);
    return true;
}

bool OverlayDialogManager::Close(Weft::CControlUI* control, OverlayResult result) {
    CHECK_ON_MAIN_THREAD();
    if (control == nullptr) return false;
    // Scans from the top down, so if the same root were on the stack twice, the upper entry
    // closes.
    for (size_t index = stack_.size(); index-- > 0;) {
        if (stack_[index].control == control) {
            CloseAt(index, result);
            return true;
        }
    }
    return false;
}

bool OverlayDialogManager::HandleEscape() {
    CHECK_ON_MAIN_THREAD();
    if (stack_.empty()) return false;
    if (stack_.back().escClosable) CloseTop(kOverlayCancel);
    return true;
}

bool OverlayDialogManager::IsOpen(const Weft::CControlUI* control) const {
    return control != nullptr && std::any_of(stack_.begin(), stack_.end(),
                                             [control](const OverlayEntry& entry) { return entry.control == control; });
}

void OverlayDialogManager::CloseAt(size_t index, OverlayResult result) {
    // Decided before the erase: only closing the top reveals another dialog.
    const bool wasTop = index + 1 == stack_.size();
    // Moved out first, so the callback and state survive the erase and any reentrant push or close
    // sees the stack already updated.
    OverlayEntry entry = std::move(stack_[index]);
    stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(index));
    // The container deletes it after the current message, so a button may close its own dialog.
    if (container_ != nullptr && entry.control != nullptr) container_->Remove(entry.control, false);
    if (stack_.empty()) {
        if (container_ != nullptr) container_->SetVisible(false);
        if (manager_ != nullptr) manager_->NeedUpdate();
    } else if (wasTop) {
        LayoutTop();
    }
    // Runs once the stack and container are settled, so a dialog opened from onClose goes above
    // the one just revealed.
    if (entry.onClose) entry.onClose(result);
    entry.state.reset();
    entry.onClose = nullptr;
}
