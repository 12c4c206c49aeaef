/*
 * Shows one pop advert, the first of the list, as a dialog built from "pop_advert_layer.xml" and
 * pushed onto the overlay stack. Update keeps only the front advert and calls ShowLayer, which
 * closes any older layer, builds and pushes the new one, records it in layer_, sets its picture
 * and tells the model the advert was shown. The overlay's completion clears layer_, so Hide then
 * finds the layer by name. CloseLayer tries closing it as the top overlay, then anywhere in the
 * stack, then detaching it from its parent. OnCloseClicked sets closedThisRun_, which blocks every
 * later Update.
 */
#include "adverts/ui/pop_advert_handler.h"

#include "adverts/advert_helper.h"
#include "adverts/advert_model.h"
#include "adverts/ui/advert_layer.h"
#include "foundation/log/log.h"
#include "foundation/task/main_thread.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "window_base/overlay_dialog_manager.h"

namespace Tarnvex {

PopAdvertHandler::PopAdvertHandler(Weft::CWindowManagerUI* manager, AdvertModel& model)
    : manager_(manager), model_(model) {}

PopAdvertHandler::~PopAdvertHandler() {
    // Closes the layer, through the overlay stack when it still holds it.
    Hide();
}

void PopAdvertHandler::Update(const std::vector<AdvertWithPath>& adverts) {
    CHECK_ON_MAIN_THREAD();
    ULOG(L"PopAdvertHandler::Update: Received %zu pop adverts", adverts.size());
    // Checked first, so a closed pop stays closed for the handler's lifetime whatever lists
    // arrive.
    if (closedThisRun_) {
        ULOG(L"PopAdvertHandler::Update: Pop adverts closed this session, skipping display");
        return;
    }
    if (adverts.empty()) {
        ULOG(L"PopAdvertHandler::Update: No pop adverts to display");
        return;
    }
    // A list of three keeps only its first entry, so the shown index is always 0.
    adverts_ = {adverts.front()};
    current_ = 0;
    ULOG(L"PopAdvertHandler::Update: Showing single pop advert (id=%d)", adverts_.front().advert.id);
    ShowLayer(adverts_);
}

void PopAdvertHandler::CloseLayer(Weft::CControlUI* layer, const wchar_t* fallbackLog) {
    OverlayDialogManager& overlays = OverlayDialogManager::GetInstance();
    // Closing as the top overlay is tried first, as a normal dismissal.
    if (overlays.CloseIfTop(layer, kOverlayCloseBox)) {
        ULOG(L"PopAdvertHandler::Hide: Pop advert overlay closed via OverlayDialogManager");
        return;
    }
    // Under another overlay the layer goes with its stack entry, which must not outlive it.
    if (overlays.Close(layer, kOverlayCloseBox) || AdvertLayer::RemoveFromParent(layer)) ULOG(L"%s", fallbackLog);
}

void PopAdvertHandler::ShowLayer(const std::vector<AdvertWithPath>& adverts) {
    CHECK_ON_MAIN_THREAD();
    if (adverts.empty()) {
        ULOG(L"PopAdvertHandler::ShowLayer: No adverts to show");
        return;
    }
    // manager_ is used without a null check here and in later lookups, so this handler needs a
    // non-null manager.
    if (Weft::CControlUI* old = manager_->FindSharedName(L"pop_advert_root")) {
        ULOG(L"PopAdvertHandler::ShowLayer: Layer already exists, removing old layer");
        CloseLayer(old, L"PopAdvertHandler::ShowLayer: Old pop advert layer removed");
    }
    OverlayDialogManager& overlays = OverlayDialogManager::GetInstance();
    // The overlay manager builds the skin, and this root is what gets pushed onto its stack.
    Weft::CControlUI* root = overlays.BuildSkin(L"pop_advert_layer.xml");
    if (root == nullptr) {
        ULOG(L"PopAdvertHandler::ShowLayer: Failed to create pop advert layer from XML");
        return;
    }
    if (root->QueryInterfaceByName(L"Container") == nullptr) {
        ULOG(L"PopAdvertHandler::ShowLayer: Root xml is not container");
        // Not yet pushed, so nothing else owns the root and it is deleted here.
        root->Delete();
        return;
    }
    // The stack deletes a root it refuses; nothing then points at it.
    if (!overlays.Push(
            root, true, [this](OverlayResult) { layer_ = nullptr; }, nullptr)) {
        ULOG(L"PopAdvertHandler::ShowLayer: Overlay stack refused the pop advert layer");
        return;
    }
    // Set only after a successful push; the completion above resets it when the overlay closes.
    layer_ = root;
    // The close button is made visible by name inside the new root.
    if (Weft::CControlUI* close = manager_->FindSubControlByName(root, L"pop_advert_close_btn"))
        close->SetVisible(true);
    ShowAtIndex(0);
    // Runs even when ShowAtIndex returned early, for instance when the picture size could not be
    // read.
    model_.MarkPopAdvertDisplayed(adverts.front().advert.id);
    ULOG(L"PopAdvertHandler::ShowLayer: Pop advert layer shown with 1 advert");
}

// The index is only logged: the front advert is always shown and current_ is always set to 0.
void PopAdvertHandler::ShowAtIndex(size_t index) {
    CHECK_ON_MAIN_THREAD();
    if (adverts_.empty()) {
        ULOG(L"PopAdvertHandler::ShowAtIndex: Invalid index %zu (size: %zu)", index, adverts_.size());
        return;
    }
    const AdvertWithPath& item = adverts_.front();
    ULOG(L"PopAdvertHandler::ShowAtIndex: Showing advert %zu (id=%d), path=%s", index, item.advert.id,
         item.localPath.c_str());
    Weft::CControlUI* button = manager_->FindSharedName(L"pop_advert_image_btn");
    if (button == nullptr) {
        ULOG(L"PopAdvertHandler::ShowAtIndex: Image button not found");
        return;
    }
    int width = 0;
    int height = 0;
    if (!AdvertLayer::PictureSize(manager_, item.localPath.c_str(), width, height)) {
        ULOG(L"PopAdvertHandler::ShowAtIndex: Failed to get image info for %s", item.localPath.c_str());
        return;
    }
    // Unlike the bubble, no minimum size applies; the button takes the picture's own size.
    button->SetFixedWidthRaw(Weft::UnscaleValue(width));
    button->SetFixedHeightRaw(Weft::UnscaleValue(height));
    // Only the container's height follows the picture; its width is left to the skin.
    if (Weft::CControlUI* container = manager_->FindSharedName(L"pop_advert_image_container"))
        container->SetFixedHeightRaw(Weft::UnscaleValue(height));
    button->SetBkImage(item.localPath.c_str());
    if (AdvertHelper::IsWebpImage(item.localPath)) AdvertHelper::PlayAnimatedImage(button);
    current_ = 0;
    ULOG(L"PopAdvertHandler::ShowAtIndex: Advert %zu displayed (size: %dx%d), centered horizontally", index, width,
         height);
}

void PopAdvertHandler::Hide() {
    CHECK_ON_MAIN_THREAD();
    ULOG(L"PopAdvertHandler::StopCarousel: Stopping carousel (no-op)");
    // A layer the stack no longer holds may be gone with its container: only its name is trusted then.
    Weft::CControlUI* layer = layer_ != nullptr && OverlayDialogManager::GetInstance().IsOpen(layer_)
                                  ? layer_
                                  : manager_->FindSharedName(L"pop_advert_root");
    if (layer != nullptr) CloseLayer(layer, L"PopAdvertHandler::Hide: Pop advert layer removed (fallback)");
    // Cleared whatever path closed the layer, so a later Hide falls back to the name lookup.
    layer_ = nullptr;
    adverts_.clear();
}

void PopAdvertHandler::OnCloseClicked() {
    CHECK_ON_MAIN_THREAD();
    ULOG(L"PopAdvertHandler::OnCloseClicked: User closed pop advert");
    closedThisRun_ = true;
    Hide();
}

void PopAdvertHandler::OnImageClicked() {
    CHECK_ON_MAIN_THREAD();
    if (adverts_.empty() || current_ >= adverts_.size()) {
        ULOG(L"PopAdvertHandler::OnImageClicked: Invalid state");
        return;
    }
    AdvertHelper::HandleAdvertClick(adverts_[current_], L"PopAdvertHandler");
}

// adverts_ holds at most one entry and current_ stays 0, so only index 0 passes the check, and it
// changes nothing.
void PopAdvertHandler::OnIndicatorClicked(size_t index) {
    CHECK_ON_MAIN_THREAD();
    if (index >= adverts_.size()) {
        ULOG(L"PopAdvertHandler::OnIndicatorClicked: Invalid index %zu", index);
        return;
    }
    if (index != current_) ULOG(L"PopAdvertHandler::OnIndicatorClicked: Switching to advert %zu", index);
}

}  // namespace Tarnvex
