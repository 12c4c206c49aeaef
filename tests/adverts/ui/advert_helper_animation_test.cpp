/*
 * Checks that PlayAnimatedImage and StopAnimatedImage accept a null control. Playing attaches one
 * animation decorate for the background image under a fixed name. Playing again reuses that
 * decorate and rewinds the frame index to zero. Stopping leaves the decorate attached.
 */
#include <gtest/gtest.h>

#include "adverts/advert_helper.h"
#include "tests/support/scoped_main_thread.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/image/image_data.h"

namespace Tarnvex {
namespace {

// An animated picture of four frames that own nothing.
struct FourFrames {
    FourFrames() {
        image.animated = true;
        for (int i = 0; i < 4; ++i)
            image.frames.Add(new Weft::ImageData);
    }
    ~FourFrames() { Weft::FreeImageData(&image, false); }
    Weft::ImageData image;
};

TEST(AdvertPictureTest, PlayAttachesTheBackgroundPlaybackAndRestartsItFromTheFirstFrame) {
    tarnvex::test::ScopedMainThread mainThread;
    AdvertHelper::PlayAnimatedImage(nullptr);
    AdvertHelper::StopAnimatedImage(nullptr);

    FourFrames picture;
    Weft::CControlUI button;
    button.GetBkImageInfo(0)->image = &picture.image;
    AdvertHelper::PlayAnimatedImage(&button);
    Weft::CControlDecorate* playback = button.FindDecorate(L"AnimationDecorate_bkimage");
    ASSERT_NE(playback, nullptr);

    // Frame 2 is set by hand so that the rewind to frame 0 on the second play can be seen.
    picture.image.frameIndex = 2;
    AdvertHelper::PlayAnimatedImage(&button);
    EXPECT_EQ(button.FindDecorate(L"AnimationDecorate_bkimage"), playback) << "the same playback";
    EXPECT_EQ(picture.image.frameIndex, 0);

    AdvertHelper::StopAnimatedImage(&button);
    EXPECT_EQ(button.FindDecorate(L"AnimationDecorate_bkimage"), playback) << "stopped, still attached";
    // Clears the control's pointer to the test-owned picture before the control is destroyed.
    button.GetBkImageInfo(0)->image = nullptr;
}

}  // namespace
}  // namespace Tarnvex
