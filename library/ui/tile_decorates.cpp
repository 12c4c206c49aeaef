/*
 * Drives two effects on a control's background image through the toolkit's decorates: a hover zoom
 * that is attached once and then restored or retargeted, and an animated background that is played
 * or stopped.
 */
#include "library/ui/tile_decorates.h"

#include "toolkit/core/image/image_data.h"
#include "toolkit/render/animation/animated_image_decorate.h"
#include "toolkit/render/animation/scale_decorate.h"

namespace Weft {

namespace {
constexpr double kHoverZoom = 0.15;
// Index of the background among a control's images; both effects act on this one image.
constexpr int kBackgroundImage = 0;
}  // namespace

void HoverZoom(CControlUI* control, bool hovered) {
    if (control == nullptr) return;
    ScaleDecorate* zoom = ScaleDecorate::Find(control, kBackgroundImage);
    // A zoom decorate is attached only on the first hover; later hovers restore the existing one
    // and leaving retargets it, so repeated hovers reuse a single decorate.
    if (hovered) {
        if (zoom != nullptr)
            zoom->Restore();
        else
            ScaleDecorate::AttachHoverScale(control, kHoverZoom);
    } else if (zoom != nullptr) {
        zoom->Retarget();
    }
}

void PlayAnimatedBackground(CControlUI* control, bool play) {
    if (!play) {
        // A background never played is not read for this.
        CAnimatedImageDecorate::StopOnControl(control);
        return;
    }
    const ImageData* picture = CAnimatedImageDecorate::PictureOf(control, kBackgroundImage);
    // A missing picture, or one with a single frame, returns early, so a still background gets no
    // decorate.
    if (picture == nullptr || picture->frames.GetSize() < 2) return;
    if (CAnimatedImageDecorate* playing = CAnimatedImageDecorate::Find(control, kBackgroundImage)) {
        playing->Play();
    } else {
        CAnimatedImageDecorate::Create(control, kBackgroundImage);
    }
}

}  // namespace Weft
