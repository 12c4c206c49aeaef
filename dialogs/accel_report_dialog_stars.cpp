/*
 * Gives the star buttons their picture effects through toolkit decorates on the normal image:
 * replaying the animated emoji, holding it on its first frame, and a scale pulse that ends by
 * running a follow-up step.
 */
#include "dialogs/accel_report_dialog.h"
#include "toolkit/render/animation/animated_image_decorate.h"
#include "toolkit/render/animation/decorate.h"
#include "toolkit/render/animation/scale_decorate.h"

namespace {

// The stars show their emoji as their normal image.
constexpr int kStarImageKind = static_cast<int>(Weft::ImageKind::NormalImage);
// How far the press pulse zooms in.
constexpr double kPressShrink = 0.2;

}  // namespace

void AccelReportDialog::PlayEmoji(Weft::CControlUI* star) {
    // A star that already has a playback restarts it; otherwise one is created.
    if (Weft::CAnimatedImageDecorate* playback = Weft::CAnimatedImageDecorate::Find(star, kStarImageKind)) {
        playback->Restart();
        return;
    }
    Weft::CAnimatedImageDecorate::Create(star, kStarImageKind);
}

void AccelReportDialog::HoldEmoji(Weft::CControlUI* star) {
    Weft::CAnimatedImageDecorate::Reset(star, kStarImageKind);
}

void AccelReportDialog::PressStar(Weft::CControlUI* star, std::function<void()> then) {
    // then is handed to the scale decorate, which runs it once the pulse ends.
    Weft::ScaleDecorate::StartScale(star, kPressShrink, std::move(then));
}
