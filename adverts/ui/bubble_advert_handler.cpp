/*
 * Shows the bubble advert list as a layer built from "bubble_advert_layer.xml" and added to the
 * window's root container, and steps through the pictures on the injected timer. Update stores the
 * list and calls ShowLayer, which replaces any older layer, inserts the new one, shows the first
 * picture and starts the carousel. ShowAtIndex sizes the image button from the picture, enlarged
 * by MinimumSize when needed, and UpdatePosition pins the bubble to the window's bottom-right
 * corner. Hide stops the timer, removes the layer and empties the list; OnCloseClicked also sets
 * closedThisRun_, after which every Update returns early. Controls are looked up by name on each
 * use, so no control pointer is kept between calls.
 */
#include "adverts/ui/bubble_advert_handler.h"

#include "adverts/advert_helper.h"
#include "adverts/ui/advert_layer.h"
#include "foundation/log/log.h"
#include "foundation/task/main_thread.h"
#include "toolkit/core/control/container.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/skin/layout_builder.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Tarnvex {
namespace {

// From the window's right edge and bottom edge to the bubble.
constexpr int kRightMargin = 16;
constexpr int kBottomMargin = 113;
// Side of the square close button at the bubble's top-right corner, in unscaled units passed
// through ScaleValue.
constexpr int kCloseSize = 20;
// Default top and right padding, used by UpdatePosition only when the image button cannot be
// found; the log also adds it to the shown size.
constexpr int kPicturePadding = 10;

}  // namespace

BubbleAdvertHandler::BubbleAdvertHandler(Weft::CWindowManagerUI* manager,
                                         std::unique_ptr<Weft::AnimationScheduler::Timer> timer)
    : manager_(manager), timer_(std::move(timer)) {}

BubbleAdvertHandler::~BubbleAdvertHandler() {
    // Cancels the timer, whose callback captures this, and takes the layer out of the window.
    Hide();
}

Weft::CControlUI* BubbleAdvertHandler::Find(const wchar_t* name) const {
    // A null manager makes every lookup fail, so callers treat the control as absent.
    return manager_ == nullptr ? nullptr : manager_->FindSharedName(name);
}

// Pictures with both sides at least kMinSide pass unchanged. Otherwise the shorter side becomes
// kMinSide and the other scales with it: 10x40 gives {20, 20/10*40} = 20x80, 30x10 gives
// {20/10*30, 20} = 60x20, and a square 5x5 takes the second branch and gives 20x20.
SIZE BubbleAdvertHandler::MinimumSize(int width, int height) {
    if (width >= kMinSide && height >= kMinSide) return {width, height};
    // Truncated toward zero, in double precision.
    if (width < height) return {kMinSide, static_cast<int>(static_cast<double>(kMinSide) / width * height)};
    return {static_cast<int>(static_cast<double>(kMinSide) / height * width), kMinSide};
}

void BubbleAdvertHandler::Update(const std::vector<AdvertWithPath>& adverts) {
    CHECK_ON_MAIN_THREAD();
    ULOG(L"BubbleAdvertHandler::Update: Received %zu bubble adverts", adverts.size());
    // Checked before the list, so after the user closes the bubble, no later list brings it back.
    if (closedThisRun_) {
        ULOG(L"BubbleAdvertHandler::Update: Bubble adverts closed this session, skipping display");
        return;
    }
    if (adverts.empty()) {
        ULOG(L"BubbleAdvertHandler::Update: No bubble adverts to display");
        return;
    }
    adverts_ = adverts;
    // A new list always starts again from its first advert.
    current_ = 0;
    ULOG(L"BubbleAdvertHandler::Update: Showing bubble advert layer with %zu adverts", adverts_.size());
    ShowLayer(adverts_);
}

void BubbleAdvertHandler::ShowLayer(const std::vector<AdvertWithPath>& adverts) {
    CHECK_ON_MAIN_THREAD();
    if (adverts.empty()) {
        ULOG(L"BubbleAdvertHandler::ShowLayer: No adverts to show");
        return;
    }
    // The old layer goes first so that only one "bubble_advert_root" exists for the later name
    // lookups.
    if (Weft::CControlUI* old = Find(L"bubble_advert_root")) {
        ULOG(L"BubbleAdvertHandler::ShowLayer: Layer already exists, removing old layer");
        AdvertLayer::RemoveFromParent(old);
    }
    if (manager_ == nullptr) return;
    Weft::CLayoutBuilder builder;
    Weft::CControlUI* layer =
        builder.Create(Weft::XmlSource(L"bubble_advert_layer.xml"), nullptr, nullptr, manager_, nullptr);
    if (layer == nullptr) {
        ULOG(L"BubbleAdvertHandler::ShowLayer: Failed to create bubble advert layer from XML");
        return;
    }
    Weft::CControlUI* root = manager_->GetRoot();
    if (root == nullptr) {
        ULOG(L"BubbleAdvertHandler::ShowLayer: Root layout not found");
        // The layer was never added to a parent, so it is deleted here to avoid leaving it behind.
        layer->Delete();
        return;
    }
    auto* container = static_cast<Weft::IContainerUI*>(root->QueryInterfaceByName(L"IContainer"));
    // The root must expose both interfaces: IContainer for the insertion below, Container as a
    // further check.
    if (container == nullptr || root->QueryInterfaceByName(L"Container") == nullptr) {
        ULOG(L"BubbleAdvertHandler::ShowLayer: Root is not a container");
        layer->Delete();
        return;
    }
    // In the main window the last child is the overlay container, which must stay on top.
    if (Find(L"btn_my_game") != nullptr && container->GetCount() > 0)
        container->AddAt(layer, container->GetCount() - 1);
    else
        container->Add(layer);
    // Both calls read adverts_, not the parameter; Update passes adverts_ itself, so the two
    // match.
    ShowAtIndex(0);
    StartCarousel();
    ULOG(L"BubbleAdvertHandler::ShowLayer: Bubble advert layer shown with %zu adverts", adverts.size());
}

void BubbleAdvertHandler::ShowAtIndex(size_t index) {
    CHECK_ON_MAIN_THREAD();
    // An out-of-range index leaves the current picture and current_ as they are.
    if (index >= adverts_.size()) {
        ULOG(L"BubbleAdvertHandler::ShowAtIndex: Invalid index %zu (size: %zu)", index, adverts_.size());
        return;
    }
    const AdvertWithPath& item = adverts_[index];
    ULOG(L"BubbleAdvertHandler::ShowAtIndex: Showing advert %zu (id=%d), path=%s", index, item.advert.id,
         item.localPath.c_str());
    Weft::CControlUI* button = Find(L"bubble_advert_image_btn");
    if (button == nullptr) {
        ULOG(L"BubbleAdvertHandler::ShowAtIndex: Image button not found");
        return;
    }
    int width = 0;
    int height = 0;
    // On failure current_ stays put, so the next tick computes the same next index and tries the
    // failed picture again: with current_ 0 and picture 1 failing, every tick retries 1.
    if (!AdvertLayer::PictureSize(manager_, item.localPath.c_str(), width, height)) {
        ULOG(L"BubbleAdvertHandler::ShowAtIndex: Failed to get image info for %s", item.localPath.c_str());
        return;
    }
    const SIZE shown = MinimumSize(width, height);
    if (shown.cx != width || shown.cy != height) {
        ULOG(L"BubbleAdvertHandler::ShowAtIndex: Image too small (%dx%d), scaled to %dx%d", width, height, shown.cx,
             shown.cy);
    }
    // Any animation of the previous picture is stopped before its image is replaced.
    AdvertHelper::StopAnimatedImage(button);
    button->SetFixedWidthRaw(Weft::UnscaleValue(shown.cx));
    button->SetFixedHeightRaw(Weft::UnscaleValue(shown.cy));
    button->SetBkImage(item.localPath.c_str());
    if (AdvertHelper::IsWebpImage(item.localPath)) AdvertHelper::PlayAnimatedImage(button);
    // UpdatePosition prefers the button's fixed size, just set above, over these arguments.
    UpdatePosition(shown.cx, shown.cy);
    // Updated only once the picture is really shown, so clicks open the advert on screen.
    current_ = index;
    ULOG(L"BubbleAdvertHandler::ShowAtIndex: Advert %zu displayed (button size: %dx%d, occupies: %dx%d with padding)",
         index, shown.cx, shown.cy, shown.cx + kPicturePadding, shown.cy + kPicturePadding);
}

// Example at scale 1 with an 800x600 root, 100x50 content and padding {0,10,10,0}: the bubble is
// 110x60, right = 800-16 = 784, bottom = 600-113 = 487, giving {674,427,784,487}, and the close
// button gets {90,0,110,20}.
void BubbleAdvertHandler::UpdatePosition(int contentWidth, int contentHeight) {
    CHECK_ON_MAIN_THREAD();
    Weft::CControlUI* bubble = Find(L"bubble_advert_root");
    Weft::CControlUI* close = Find(L"bubble_advert_close_btn");
    Weft::CControlUI* button = Find(L"bubble_advert_image_btn");
    if (bubble == nullptr) {
        ULOG(L"BubbleAdvertHandler::UpdatePosition: Bubble root not found");
        return;
    }
    // A bubble was found, so manager_ is not null here, since Find returns null for a null
    // manager.
    Weft::CControlUI* root = manager_->GetRoot();
    if (root == nullptr) {
        ULOG(L"BubbleAdvertHandler::UpdatePosition: Root layout not found");
        return;
    }
    // Only the root's width and height are used; the bubble is placed from a zero origin.
    const RECT window = root->GetPos();
    const int windowWidth = window.right - window.left;
    const int windowHeight = window.bottom - window.top;
    RECT padding = {0, Weft::ScaleValue(kPicturePadding), Weft::ScaleValue(kPicturePadding), 0};
    if (button != nullptr) {
        // A fixed size below 1 counts as unset and leaves the argument in use.
        if (button->GetFixedWidth() >= 1) contentWidth = button->GetFixedWidth();
        if (button->GetFixedHeight() >= 1) contentHeight = button->GetFixedHeight();
        padding = button->GetPadding();
    }
    const int bubbleWidth = padding.left + padding.right + contentWidth;
    const int bubbleHeight = padding.top + padding.bottom + contentHeight;
    const int right = windowWidth - Weft::ScaleValue(kRightMargin);
    const int bottom = windowHeight - Weft::ScaleValue(kBottomMargin);
    bubble->SetPos({right - bubbleWidth, bottom - bubbleHeight, right, bottom}, true);
    ULOG(
        L"BubbleAdvertHandler::UpdatePosition: Set bubble position to (%d,%d,%d,%d), bubble size=%dx%d, "
        L"content=%dx%d, padding=(%d,%d,%d,%d), window size=%dx%d",
        right - bubbleWidth, bottom - bubbleHeight, right, bottom, bubbleWidth, bubbleHeight, contentWidth,
        contentHeight, padding.left, padding.top, padding.right, padding.bottom, windowWidth, windowHeight);
    // A missing close button still leaves the bubble placed.
    if (close == nullptr) return;
    const RECT closeRect = {bubbleWidth - Weft::ScaleValue(kCloseSize), 0, bubbleWidth, Weft::ScaleValue(kCloseSize)};
    close->SetPos(closeRect, true);
    ULOG(L"BubbleAdvertHandler::UpdatePosition: Set close button position to (%d,%d,%d,%d)", closeRect.left,
         closeRect.top, closeRect.right, closeRect.bottom);
}

void BubbleAdvertHandler::StartCarousel() {
    // Cancelling first keeps a second call from leaving an earlier timer running; with fewer than
    // two adverts it stays stopped.
    StopCarousel();
    if (adverts_.size() < 2) {
        ULOG(L"BubbleAdvertHandler::StartCarousel: Not enough adverts (%zu), skipping carousel", adverts_.size());
        return;
    }
    ULOG(L"BubbleAdvertHandler::StartCarousel: Starting carousel with %zu adverts", adverts_.size());
    // The callback captures this; Hide, called by the destructor, cancels it.
    timer_->Start(kStepMs, [this] { AdvanceToNext(); });
}

void BubbleAdvertHandler::StopCarousel() {
    ULOG(L"BubbleAdvertHandler::StopCarousel: Stopping carousel");
    timer_->Cancel();
}

void BubbleAdvertHandler::AdvanceToNext() {
    CHECK_ON_MAIN_THREAD();
    if (adverts_.empty()) {
        StopCarousel();
        return;
    }
    // Wraps to the start: with three adverts, current_ 2 steps to 0.
    const size_t next = (current_ + 1) % adverts_.size();
    ULOG(L"BubbleAdvertHandler::AdvanceToNext: Moving from %zu to %zu", current_, next);
    ShowAtIndex(next);
}

void BubbleAdvertHandler::Hide() {
    CHECK_ON_MAIN_THREAD();
    StopCarousel();
    if (Weft::CControlUI* layer = Find(L"bubble_advert_root")) {
        AdvertLayer::RemoveFromParent(layer);
        ULOG(L"BubbleAdvertHandler::Hide: Bubble advert layer removed");
    }
    // An empty list makes AdvanceToNext stop the timer and OnImageClicked do nothing.
    adverts_.clear();
}

void BubbleAdvertHandler::OnCloseClicked() {
    CHECK_ON_MAIN_THREAD();
    ULOG(L"BubbleAdvertHandler::OnCloseClicked: User closed bubble advert");
    // Set before Hide and never cleared, so it lasts for the handler's lifetime.
    closedThisRun_ = true;
    Hide();
}

void BubbleAdvertHandler::OnImageClicked() {
    CHECK_ON_MAIN_THREAD();
    if (adverts_.empty() || current_ >= adverts_.size()) {
        ULOG(L"BubbleAdvertHandler::OnImageClicked: Invalid state");
        return;
    }
    AdvertHelper::HandleAdvertClick(adverts_[current_], L"BubbleAdvertHandler");
}

}  // namespace Tarnvex
