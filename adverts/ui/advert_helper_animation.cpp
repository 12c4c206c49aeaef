#include "adverts/advert_helper.h"
#include "foundation/task/main_thread.h"
#include "toolkit/core/control/control.h"
#include "toolkit/render/animation/animated_image_decorate.h"

namespace Tarnvex {
namespace {

// The presenters put the advert picture into the button's background image.
constexpr int kPictureKind = static_cast<int>(Weft::ImageKind::BkImage);

}  // namespace

void AdvertHelper::PlayAnimatedImage(Weft::CControlUI* control) {
    CHECK_ON_MAIN_THREAD();
    if (control == nullptr) return;
    if (Weft::CAnimatedImageDecorate* playback = Weft::CAnimatedImageDecorate::Find(control, kPictureKind)) {
        playback->Restart();
        return;
    }
    Weft::CAnimatedImageDecorate::Create(control, kPictureKind);
}

void AdvertHelper::StopAnimatedImage(Weft::CControlUI* control) {
    CHECK_ON_MAIN_THREAD();
    Weft::CAnimatedImageDecorate::StopOnControl(control);
}

}  // namespace Tarnvex
