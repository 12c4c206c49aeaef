#include "toolkit/core/image/image_decoder.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <webp/encode.h>

#include "foundation/files/app_paths.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/programs/unix_shell.h"
#include "tests/support/temp_folder.h"
#include "tests/toolkit/core/fixture_paths.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/image/picture_budget.h"
#include "toolkit/core/skin/skin_resources.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

using tarnvex::test::ReadFileBytes;
using tarnvex::test::TempFolder;
using tarnvex::test::WriteFileBytes;
using toolkit_test::FixturePath;
using Weft::CImageDecoder;
using Weft::ImageData;
using Weft::PictureBudget;

struct ImageDeleter {
    void operator()(ImageData* image) const { Weft::FreeImageData(image, true); }
};
using Image = std::unique_ptr<ImageData, ImageDeleter>;

std::wstring ImageFixture(const std::wstring& name) {
    return FixturePath(L"images\\" + name);
}

Image Load(const std::wstring& name, uint32_t mask = 0, int radius = 0) {
    return Image(CImageDecoder::LoadImageData(name.c_str(), nullptr, mask, false, radius));
}

// The stored pixel at (x, y) as 0xAARRGGBB.
uint32_t PixelAt(const ImageData& image, int x, int y) {
    return reinterpret_cast<const uint32_t*>(image.pixels)[y * image.width + x];
}

// The frame colours of AnimatedWebP, in turn.
constexpr uint32_t kFrameColours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};

// The value in `count` little-endian bytes, as the WebP container writes its numbers.
std::string LittleEndian(uint64_t value, int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

std::string WebPChunk(const char* tag, const std::string& data) {
    return std::string(tag, 4) + LittleEndian(data.size(), 4) + data + std::string(data.size() % 2, '\0');
}

// An animation of `frames` frames of `width` x `height`, each 40 ms of one of the frame
// colours in turn: the container written here, the frames encoded losslessly by libwebp.
std::string AnimatedWebP(int width, int height, int frames) {
    std::vector<std::string> stills;
    for (const uint32_t colour : kFrameColours) {
        const std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, colour);
        uint8_t* encoded = nullptr;
        const size_t size =
            WebPEncodeLosslessBGRA(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, width * 4, &encoded);
        // A frame holds the still file's one chunk, after "RIFF", its size and "WEBP".
        stills.emplace_back(reinterpret_cast<const char*>(encoded) + 12, size - 12);
        WebPFree(encoded);
    }
    const std::string animationWithAlpha = LittleEndian(0x12, 4);
    std::string body =
        "WEBP" + WebPChunk("VP8X", animationWithAlpha + LittleEndian(width - 1, 3) + LittleEndian(height - 1, 3)) +
        WebPChunk("ANIM", LittleEndian(0, 4) + LittleEndian(0, 2));
    const std::string placement =
        LittleEndian(0, 3) + LittleEndian(0, 3) + LittleEndian(width - 1, 3) + LittleEndian(height - 1, 3);
    for (int i = 0; i < frames; ++i)
        body += WebPChunk("ANMF", placement + LittleEndian(40, 3) + std::string(1, '\0') + stills[i % 3]);
    return "RIFF" + LittleEndian(body.size(), 4) + body;
}

TEST(ImageDecoding, PixelsAreStoredPremultipliedWithTheAlphaFlag) {
    struct Case {
        const wchar_t* file;
        bool hasAlpha;
        int x, y;
        uint32_t pixel;
    } cases[] = {{L"opaque.png", false, 1, 1, 0xFF0A141E},
                 {L"alpha254.png", true, 1, 0, 0xFE0A141E},
                 // (200, 100, 50) at alpha 128: each channel (c * a + 128) >> 8.
                 {L"half.png", true, 0, 0, 0x80643219}};
    for (const Case& c : cases) {
        const Image image = Load(ImageFixture(c.file));
        ASSERT_NE(image, nullptr) << c.file;
        EXPECT_EQ(image->hasAlpha, c.hasAlpha) << c.file;
        EXPECT_EQ(PixelAt(*image, c.x, c.y), c.pixel) << c.file;
        EXPECT_TRUE(image->ownsPixels);
        EXPECT_FALSE(image->animated);
    }
}

TEST(ImageDecoding, MaskColourMakesItsPixelsTransparent) {
    struct Case {
        const wchar_t* file;
        uint32_t mask;
        uint32_t first, second;
    } cases[] = {{L"magenta.png", 0xFFFF00FF, 0, 0xFF0000FF},
                 {L"magenta.webp", 0xFFFF00FF, 0, 0xFF0000FF},
                 {L"redblue.png", 0xFFFF0000, 0, 0xFF0000FF},
                 // The mask's alpha byte plays no part.
                 {L"redblue.png", 0x00FF0000, 0, 0xFF0000FF},
                 {L"redblue.png", 0, 0xFFFF0000, 0xFF0000FF}};
    for (const Case& c : cases) {
        const Image image = Load(ImageFixture(c.file), c.mask);
        ASSERT_NE(image, nullptr) << c.file;
        EXPECT_EQ(PixelAt(*image, 0, 0), c.first) << c.file << " " << std::hex << c.mask;
        EXPECT_EQ(PixelAt(*image, 1, 0), c.second) << c.file << " " << std::hex << c.mask;
        EXPECT_EQ(image->hasAlpha, c.first == 0) << c.file;
    }
}

TEST(ImageDecoding, UnreadableSourcesGiveNothing) {
    EXPECT_EQ(Image(CImageDecoder::LoadImageData(L"one.png", L"*COLOR*", 0, false, 0)), nullptr);
    EXPECT_EQ(Load(ImageFixture(L"truncated.webp")), nullptr);
    EXPECT_EQ(Load(ImageFixture(L"missing.png")), nullptr);
    // An empty file gives nothing and is not kept open.
    tarnvex::test::TempFolder folder;
    const std::wstring empty = folder.file(L"empty.png");
    tarnvex::test::WriteFileBytes(empty, "");
    EXPECT_EQ(Load(empty), nullptr);
    EXPECT_TRUE(DeleteFileW(empty.c_str()));
}

// A picture named by its full path is read where it lies outside the data folder, through a
// link on the way as any program reads it; in the data folder, where downloaded pictures lie,
// neither the skin's reader nor the loader's own disk step reads through one.
TEST(ImageDecoding, PicturesFollowLinksOnlyOutsideTheDataFolder) {
    TempFolder outside;
    TempFolder data;
    TempFolder elsewhere;
    WriteFileBytes(elsewhere.file(L"one.png"), ReadFileBytes(ImageFixture(L"one.png")));
    const AppPaths::ScopedOverride dataFolder(data.path());
    const tarnvex::test::UnixFolderLink outsideLink(outside.file(L"linked"), elsewhere.path());
    const tarnvex::test::UnixFolderLink dataLink(data.file(L"linked"), elsewhere.path());
    ASSERT_TRUE(outsideLink.made() && dataLink.made());
    EXPECT_NE(Load(outside.file(L"linked\\one.png")), nullptr);
    EXPECT_EQ(Load(data.file(L"linked\\one.png")), nullptr);
}

TEST(ImageDecoding, AnimatedWebPHasItsFramesAndDelays) {
    const Image image = Load(ImageFixture(L"animated.webp"));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->animated);
    ASSERT_EQ(image->frames.GetSize(), 3);
    const int delays[] = {100, 100, 195};
    for (int i = 0; i < 3; ++i) {
        const auto* frame = static_cast<const ImageData*>(image->frames[i]);
        EXPECT_EQ(frame->frameDelay, delays[i]) << i;
        EXPECT_EQ(frame->width, 4);
    }
    // The record shows the first frame with borrowed buffers.
    EXPECT_EQ(image->frameIndex, 0);
    EXPECT_EQ(image->pixels, static_cast<const ImageData*>(image->frames[0])->pixels);
    EXPECT_FALSE(image->ownsPixels);
    EXPECT_EQ(PixelAt(*image, 0, 0), 0xFFFF0000u);
    image->SelectFrame(nullptr);
    EXPECT_EQ(image->frameIndex, 0);
}

// Covers, portraits and advert pictures come from the network: a file of a few bytes may
// declare more pixels than the program can hold (20000 x 20000 took 1.9 GB and 18 s on the
// UI thread), so the declared size, every frame of an animation counted, decides first.
TEST(ImageDecoding, PicturesDeclaringTooManyPixelsAreRefusedBeforeDecoding) {
    struct Case {
        const wchar_t* file;
        int width;  // 0 when refused
        int frames;
    } cases[] = {{L"huge.png", 0, 0},         {L"header_only.png", 0, 0},  {L"over_budget.png", 0, 0},
                 {L"many_frames.webp", 0, 0}, {L"at_budget.png", 4096, 0}, {L"few_frames.webp", 64, 3}};
    for (const Case& c : cases) {
        const Image image = Load(ImageFixture(c.file));
        if (c.width == 0) {
            EXPECT_EQ(image, nullptr) << c.file;
            continue;
        }
        ASSERT_NE(image, nullptr) << c.file;
        EXPECT_EQ(image->width, c.width) << c.file;
        EXPECT_EQ(image->frames.GetSize(), c.frames) << c.file;
    }
}

// Pictures from the network lie in one folder, which the program names at start.
class NetworkPictures : public ::testing::Test {
protected:
    // halves.png is 160 x 120, g.png 30 x 30, few_frames.webp three frames of 64 x 64.
    static constexpr uint64_t kHalvesBytes = 160 * 120 * 4;

    void SetUp() override { Name(kHalvesBytes * 2); }
    void TearDown() override { PictureBudget::SetNetworkFolder(L"", 0); }
    // Allows 50 x 50 drawn (100 x 100 decoded) to a picture no purpose named.
    void Name(uint64_t totalBytes) {
        PictureBudget::SetNetworkFolder(folder_.path() + L"\\", PictureBudget::PixelsFor(50, 50), totalBytes);
    }
    std::wstring Copy(const std::wstring& fixture, const std::wstring& name) {
        const std::wstring path = folder_.file(name);
        WriteFileBytes(path, ReadFileBytes(ImageFixture(fixture)));
        return path;
    }

    TempFolder folder_;
};

// A few hundred bytes from the network may declare 4096 x 4096 (about 2 s and 64 MiB to
// decode on the UI thread): such a picture gets the budget of what its purpose draws.
TEST_F(NetworkPictures, DecodeOnlyUpToTheSizeTheirPurposeDraws) {
    struct Case {
        const wchar_t* fixture;
        int allowWidth, allowHeight;  // 0: no purpose named it
        bool decoded;
    } cases[] = {{L"at_budget.png", 0, 0, false},
                 {L"at_budget.png", 230, 340, false},
                 {L"halves.png", 0, 0, false},
                 {L"halves.png", 80, 60, true},
                 {L"g.png", 0, 0, true},
                 // Each frame is held to the purpose's size: 64 x 64 passes 60 x 60.
                 {L"few_frames.webp", 30, 30, false},
                 {L"few_frames.webp", 0, 0, true}};
    int index = 0;
    for (const Case& c : cases) {
        const std::wstring path = Copy(c.fixture, std::to_wstring(index++) + L"_" + c.fixture);
        if (c.allowWidth != 0) PictureBudget::Allow(path, c.allowWidth, c.allowHeight);
        EXPECT_EQ(Load(path) != nullptr, c.decoded) << c.fixture << " " << c.allowWidth;
    }
    // Outside the folder the skin's budget holds.
    EXPECT_NE(Load(ImageFixture(L"at_budget.png")), nullptr);
}

// An animated advert holds each frame to what its purpose draws, its frames together to
// what a still image may hold and to a count: the count alone costs time (170,000 frames of
// one pixel took 34 s on the UI thread), so it decides before anything is decoded.
TEST_F(NetworkPictures, AnimationsHoldEachFrameToTheirPurposeAndAreBoundedTogether) {
    Name(PictureBudget::kNetworkTotalBytes);
    struct Case {
        const char* name;
        int width, height, frames;
        int allowWidth, allowHeight;
        const wchar_t* refusal;  // null when decoded
    } cases[] = {{"a banner", 452, 100, 30, 452, 100, nullptr},
                 {"a pop picture", 600, 400, 40, 600, 400, nullptr},
                 {"a banner of frames past its purpose", 1000, 200, 2, 452, 100, L"its purpose allows 180800 pixels"},
                 // Allowed as much as the program allows a picture no purpose named.
                 {"one pixel in many frames", 1, 1, 100000, 1080, 692, L"more than 500 frames"},
                 {"more pixels in all than a still image", 1024, 1024, 20, 2048, 2048, L"pixels in all frames"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = folder_.file(L"anim_" + std::to_wstring(c.width) + L"x" + std::to_wstring(c.frames));
        WriteFileBytes(path, AnimatedWebP(c.width, c.height, c.frames));
        PictureBudget::Allow(path, c.allowWidth, c.allowHeight);
        tarnvex::test::LogCapture log;
        const uint64_t before = PictureBudget::HeldNetworkBytes();
        const Image image = Load(path);
        if (c.refusal != nullptr) {
            EXPECT_TRUE(image == nullptr);
            EXPECT_TRUE(log.contains(L"frames refused: ")) << "refused for its size, before any frame";
            EXPECT_TRUE(log.contains(c.refusal));
            continue;
        }
        const int frames = image != nullptr ? image->frames.GetSize() : 0;
        EXPECT_EQ(frames, c.frames);
        if (frames != c.frames) continue;
        for (int i = 0; i < frames; ++i) {
            const auto& frame = *static_cast<const ImageData*>(image->frames[i]);
            EXPECT_EQ(frame.width, c.width);
            EXPECT_EQ(frame.height, c.height);
            EXPECT_EQ(PixelAt(frame, c.width - 1, c.height - 1), kFrameColours[i % 3]) << i;
        }
        EXPECT_EQ(PictureBudget::HeldNetworkBytes() - before, static_cast<uint64_t>(c.width) * c.height * c.frames * 4);
    }
}

TEST_F(NetworkPictures, ARefusalHoldsUntilAPurposeAllowsMore) {
    const std::wstring path = Copy(L"halves.png", L"halves.png");
    EXPECT_EQ(Load(path), nullptr);
    EXPECT_TRUE(PictureBudget::RefusedBefore(PictureBudget::For(path.c_str())));
    PictureBudget::Allow(path, 10, 10);  // a smaller use changes nothing
    EXPECT_EQ(Load(path), nullptr);
    PictureBudget::Allow(path, 80, 60);
    EXPECT_FALSE(PictureBudget::RefusedBefore(PictureBudget::For(path.c_str())));
    EXPECT_NE(Load(path), nullptr);
}

TEST_F(NetworkPictures, TheirDecodedBytesTogetherStayWithinTheTotal) {
    std::vector<std::wstring> paths;
    for (int i = 0; i < 3; ++i) {
        paths.push_back(Copy(L"halves.png", L"h" + std::to_wstring(i) + L".png"));
        PictureBudget::Allow(paths.back(), 80, 60);
    }
    Image first = Load(paths[0]);
    const Image second = Load(paths[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(PictureBudget::HeldNetworkBytes(), 2 * kHalvesBytes);
    EXPECT_EQ(Load(paths[2]), nullptr);
    // Skin images do not count.
    EXPECT_NE(Load(ImageFixture(L"halves.png")), nullptr);
    first.reset();
    EXPECT_EQ(PictureBudget::HeldNetworkBytes(), kHalvesBytes);
    EXPECT_NE(Load(paths[2]), nullptr);
    EXPECT_EQ(PictureBudget::HeldNetworkBytes(), kHalvesBytes);
}

TEST(ImageDecoding, CornerRadiusClearsTheCorners) {
    Weft::SetDpiScaling(false);
    const Image image = Load(ImageFixture(L"square10.png"), 0, 4);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PixelAt(*image, 0, 0) >> 24, 0u);
    EXPECT_EQ(PixelAt(*image, 9, 9) >> 24, 0u);
    EXPECT_EQ(PixelAt(*image, 4, 4) >> 24, 255u);
    EXPECT_EQ(PixelAt(*image, 5, 0) >> 24, 255u);
    EXPECT_TRUE(image->hasAlpha);
}

class DoubleSizeVariant : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDirectoryW(folder.file(L"img").c_str(), nullptr);
        CreateDirectoryW(folder.file(L"enlarge200").c_str(), nullptr);
        CreateDirectoryW(folder.file(L"enlarge200\\img").c_str(), nullptr);
        CopyFileW(ImageFixture(L"one.png").c_str(), folder.file(L"img\\a.png").c_str(), FALSE);
        CopyFileW(ImageFixture(L"two.png").c_str(), folder.file(L"enlarge200\\img\\a.png").c_str(), FALSE);
        CopyFileW(ImageFixture(L"one.png").c_str(), folder.file(L"img\\b.png").c_str(), FALSE);
        Weft::CWindowManagerUI::SetResourcePath(folder.path().c_str());
    }
    void TearDown() override {
        Weft::CWindowManagerUI::SetResourcePath(nullptr);
        Weft::SetDpiScaling(false);
    }

    tarnvex::test::TempFolder folder;
};

TEST_F(DoubleSizeVariant, IsReadWhileScalingUnlessTheCallerOptsOut) {
    struct Case {
        bool scaling;
        const wchar_t* name;
        bool noDpiVariant;
        int width;
    } cases[] = {{true, L"img/a.png", false, 2},
                 {true, L"img/a.png", true, 1},
                 {true, L"img/b.png", false, 1},
                 {false, L"img/a.png", false, 1}};
    for (const Case& c : cases) {
        Weft::SetDpiScaling(c.scaling);
        const Image image(CImageDecoder::LoadImageData(c.name, nullptr, 0, c.noDpiVariant, 0));
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->width, c.width) << c.name << " scaling " << c.scaling << " opt-out " << c.noDpiVariant;
    }
}

TEST(ImageHsl, NeutralTripleKeepsColoursAndHueTurns) {
    for (uint32_t colour : {0xFFFF0000u, 0x80123456u, 0u}) {
        EXPECT_EQ(CImageDecoder::AdjustColorHsl(colour, 180, 100, 100), colour);
    }
    EXPECT_EQ(CImageDecoder::AdjustColorHsl(0xFFFF0000, 190, 100, 100), 0xFFFF2A00u);
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    CImageDecoder::RgbToHsl(0xFF00FF00, &hue, &saturation, &lightness);
    EXPECT_FLOAT_EQ(hue, 120.0f);
    EXPECT_FLOAT_EQ(saturation, 1.0f);
    EXPECT_FLOAT_EQ(lightness, 0.5f);
}

TEST(ImageHsl, ImageAdjustmentWorksFromTheSourceCopy) {
    Image image(CImageDecoder::ImageFromBgra(reinterpret_cast<const uint8_t*>("\x00\x00\xFF\xFF"), 1, 1, 0));
    ASSERT_NE(image, nullptr);
    image->useHsl = true;
    image->sourcePixels = static_cast<uint8_t*>(malloc(4));
    memcpy(image->sourcePixels, image->pixels, 4);
    image->ownsSourcePixels = true;
    CImageDecoder::AdjustImageHsl(true, image.get(), 190, 100, 100);
    EXPECT_EQ(PixelAt(*image, 0, 0), 0xFFFF2A00u);
    CImageDecoder::AdjustImageHsl(true, image.get(), 190, 100, 100);
    EXPECT_EQ(PixelAt(*image, 0, 0), 0xFFFF2A00u);
    CImageDecoder::AdjustImageHsl(false, image.get(), 190, 100, 100);
    EXPECT_EQ(PixelAt(*image, 0, 0), 0xFFFF0000u);
}

}  // namespace
