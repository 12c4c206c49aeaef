#pragma once

#include <stdint.h>

#include "toolkit/core/base/weft_string.h"
#include "toolkit/render/animation/decorate.h"

namespace Weft {

struct ImageData;

// Plays a multi-frame image shown in one image attribute of a control. The
// window's image cache hands one record to every control showing the same
// file, and the current frame belongs to the record, so all decorates playing
// one image share one playback clock: the first of them advances the frames,
// the others only repaint. Owned by its control under "AnimationDecorate_"
// and the attribute's name. UI thread only.
class CAnimatedImageDecorate : public ScheduledDecorate {
public:
    // Frames never change faster than the scheduler ticks.
    static constexpr int kMinFrameDelayMs = 16;

    static CWeftString MakeDecorateName(int imageKind);
    // Null for a null control or one that holds 16 decorates.
    static CAnimatedImageDecorate* Create(CControlUI* control, int imageKind);
    static CAnimatedImageDecorate* Find(CControlUI* control, int imageKind);
    // Stops the "bkimage" decorate.
    static void StopOnControl(CControlUI* control);
    // Stops the kind's decorate and shows the image's first frame, playing nothing.
    static void Reset(CControlUI* control, int imageKind);
    // The control's picture of that kind, or null. A background picture is read at its first
    // paint: one not painted yet is read now.
    static ImageData* PictureOf(CControlUI* control, int imageKind);

    CAnimatedImageDecorate(CControlUI* control, int imageKind);

    void Play();
    bool Subscribe(ImageData* image, int64_t now);
    void Unsubscribe();
    // The current frame stays.
    void Stop() override;
    // Back to the first frame, playing again.
    void Restart();
    TickResult OnTick(int64_t now) override;

private:
    ImageData* ShownImage() const;
    // Shows the first frame of the control's image and restarts its shared clock.
    static void Rewind(CControlUI* control, int imageKind, int64_t now);

    int m_imageKind;
    ImageData* m_subscribedImage = nullptr;
};

}  // namespace Weft
