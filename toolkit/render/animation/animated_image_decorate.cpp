/*
 * Plays multi-frame images through playback records kept per image record, in a map that is never
 * freed. A decorate subscribes to the animated image its control shows and registers with the
 * scheduler through BeginRun. On each tick the first subscriber selects the next frame once the
 * shared clock is due, and every running subscriber on a window repaints. Stop leaves both the
 * scheduler and the playback, while Reset and Restart rewind the shared record to its first frame
 * and restart its clock.
 */
#include "toolkit/render/animation/animated_image_decorate.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/task/main_thread.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/image/image_data.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/animation/decorate.h"
#include "toolkit/render/canvas/canvas.h"

namespace Weft {

namespace {

constexpr int64_t kNanosecondsPerMs = 1'000'000;

struct Playback {
    int64_t nextFrameTime = 0;
    // In subscription order; the first one drives the frames.
    std::vector<CAnimatedImageDecorate*> subscribers;
};

// Keyed by the image record. Never destroyed: a control deleted during exit,
// after the static destructors ran, still unsubscribes its decorates.
std::unordered_map<const ImageData*, Playback>& PlaybackMap() {
    static auto* map = new std::unordered_map<const ImageData*, Playback>();
    return *map;
}

// frameDelay is floored at kMinFrameDelayMs and turned into nanoseconds: 10 gives 16,000,000, and
// 100 gives 100,000,000.
int64_t FrameDelayNs(const ImageData& image) {
    return static_cast<int64_t>(std::max(CAnimatedImageDecorate::kMinFrameDelayMs, image.frameDelay)) *
           kNanosecondsPerMs;
}

}  // namespace

// ImageKindName maps an unknown kind to bkimage, so kind 0 and an out-of-range kind share
// "AnimationDecorate_bkimage".
CWeftString CAnimatedImageDecorate::MakeDecorateName(int imageKind) {
    return CWeftString(L"AnimationDecorate_") + ImageKindName(imageKind);
}

CAnimatedImageDecorate* CAnimatedImageDecorate::Create(CControlUI* control, int imageKind) {
    CHECK_ON_MAIN_THREAD();
    if (control == nullptr) return nullptr;
    CAnimatedImageDecorate* decorate = AttachDecorate(control, MakeDecorateName(imageKind).GetData(),
                                                      std::make_unique<CAnimatedImageDecorate>(control, imageKind));
    // A new decorate starts at once if its control is on a window and shows an animated image.
    if (decorate != nullptr) decorate->Play();
    return decorate;
}

CAnimatedImageDecorate* CAnimatedImageDecorate::Find(CControlUI* control, int imageKind) {
    CHECK_ON_MAIN_THREAD();
    if (control == nullptr) return nullptr;
    // dynamic_cast yields null when another kind of decorate holds that name.
    return dynamic_cast<CAnimatedImageDecorate*>(control->FindDecorate(MakeDecorateName(imageKind).GetData()));
}

void CAnimatedImageDecorate::StopOnControl(CControlUI* control) {
    if (CAnimatedImageDecorate* decorate = Find(control, static_cast<int>(ImageKind::BkImage))) decorate->Stop();
}

void CAnimatedImageDecorate::Reset(CControlUI* control, int imageKind) {
    CHECK_ON_MAIN_THREAD();
    if (control == nullptr) return;
    // Frame and clock belong to the shared record, so every control showing the same image jumps
    // back too, while other subscribers keep playing.
    if (CAnimatedImageDecorate* decorate = Find(control, imageKind)) decorate->Stop();
    Rewind(control, imageKind, AnimationScheduler::Instance().Now());
    control->Invalidate();
}

CAnimatedImageDecorate::CAnimatedImageDecorate(CControlUI* control, int imageKind)
    : ScheduledDecorate(control), m_imageKind(imageKind) {}

ImageData* CAnimatedImageDecorate::PictureOf(CControlUI* control, int imageKind) {
    ImageDrawInfo* info = control != nullptr ? control->GetBkImageInfo(imageKind) : nullptr;
    if (info == nullptr) return nullptr;
    if (!info->parsed && imageKind == static_cast<int>(ImageKind::BkImage))
        CCanvas::ParseImageAttributes(*info, control->GetManager());
    return info->image;
}

ImageData* CAnimatedImageDecorate::ShownImage() const {
    return PictureOf(m_control, m_imageKind);
}

void CAnimatedImageDecorate::Rewind(CControlUI* control, int imageKind, int64_t now) {
    ImageData* image = PictureOf(control, imageKind);
    if (image == nullptr) return;
    image->SelectFirstFrame(control->GetManager());
    const auto found = PlaybackMap().find(image);
    if (found == PlaybackMap().end()) return;
    found->second.nextFrameTime = now + FrameDelayNs(*image);
    // Iterates a copy, so a change to the list while controls invalidate does not disturb the
    // loop.
    for (CAnimatedImageDecorate* subscriber : std::vector(found->second.subscribers)) {
        if (subscriber->m_control != nullptr) subscriber->m_control->Invalidate();
    }
}

void CAnimatedImageDecorate::Play() {
    // Already running: returns, so there is no second scheduler entry.
    if (!IsOnWindow(m_control) || m_running) return;
    ImageData* image = ShownImage();
    if (image == nullptr || !image->animated) return;
    if (!Subscribe(image, AnimationScheduler::Instance().Now())) return;
    // A scheduler that gives no handle leaves no playback behind.
    if (!BeginRun()) Unsubscribe();
}

bool CAnimatedImageDecorate::Subscribe(ImageData* image, int64_t now) {
    if (image == nullptr || !image->animated) return false;
    // Same image: already listed, so it is not added twice.
    if (image == m_subscribedImage) return true;
    Unsubscribe();
    auto [entry, created] = PlaybackMap().try_emplace(image);
    // Only a new record starts its clock, one frame delay from now; a joiner keeps the running
    // clock.
    if (created) entry->second.nextFrameTime = now + FrameDelayNs(*image);
    // A newcomer never drives an image that others play already.
    entry->second.subscribers.push_back(this);
    m_subscribedImage = image;
    return true;
}

void CAnimatedImageDecorate::Unsubscribe() {
    if (m_subscribedImage == nullptr) return;
    const auto found = PlaybackMap().find(m_subscribedImage);
    if (found != PlaybackMap().end()) {
        std::vector<CAnimatedImageDecorate*>& subscribers = found->second.subscribers;
        subscribers.erase(std::remove(subscribers.begin(), subscribers.end(), this), subscribers.end());
        // When the driver leaves, the next subscriber moves to the front: removing A from [A, B]
        // leaves B advancing frames. The last one out erases the record.
        if (subscribers.empty()) PlaybackMap().erase(found);
    }
    m_subscribedImage = nullptr;
}

void CAnimatedImageDecorate::Stop() {
    EndRun();
    Unsubscribe();
}

void CAnimatedImageDecorate::Restart() {
    if (m_control == nullptr) return;
    Stop();
    // If this was the only subscriber its record is gone now, so Play makes a new one with a fresh
    // clock.
    Rewind(m_control, m_imageKind, AnimationScheduler::Instance().Now());
    m_control->Invalidate();
    Play();
}

TickResult CAnimatedImageDecorate::OnTick(int64_t now) {
    ImageData* image = m_running && IsOnWindow(m_control) ? ShownImage() : nullptr;
    // Subscribe moves the decorate to another animated image the control shows now.
    const bool subscribed = image != nullptr && image->animated && Subscribe(image, now);
    const auto found = subscribed ? PlaybackMap().find(m_subscribedImage) : PlaybackMap().end();
    if (found == PlaybackMap().end() || found->second.subscribers.empty()) {
        Unsubscribe();
        // FinishRun answers keepRunning false, and the scheduler then unregisters this target.
        return FinishRun();
    }
    Playback& playback = found->second;
    // Non-drivers and early ticks change nothing and stay registered.
    if (playback.subscribers.front() != this || now < playback.nextFrameTime) return {};

    image->SelectFrame(m_control->GetManager());
    const int64_t delay = FrameDelayNs(*image);
    // Steps from the scheduled time rather than from now, so small lateness does not drift: with a
    // 100 ms delay due at 1000, a tick at 1020 gives 1100, and a tick at 1250 gives 1350.
    int64_t next = playback.nextFrameTime + delay;
    // A pass that came a whole frame late or more: no burst of frames follows.
    if (now >= next) next = now + delay;
    playback.nextFrameTime = next;
    for (CAnimatedImageDecorate* subscriber : std::vector(playback.subscribers)) {
        if (subscriber->m_running && IsOnWindow(subscriber->m_control)) subscriber->m_control->Invalidate();
    }
    return {};
}

}  // namespace Weft
