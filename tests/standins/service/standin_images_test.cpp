#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/files/ufile.h"
#include "foundation/net/file_downloader.h"
#include "foundation/strings/strings.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "toolkit/core/image/image_data.h"
#include "toolkit/core/image/image_decoder.h"

namespace {

using tarnvex::test::StandinService;

// Lets a decoded image be owned by unique_ptr and released through FreeImageData.
struct ImageDeleter {
    void operator()(Weft::ImageData* image) const { Weft::FreeImageData(image, true); }
};
using Picture = std::unique_ptr<Weft::ImageData, ImageDeleter>;

// The colour list the service draws from, copied beside the test programs.
nlohmann::json Colours() {
    std::string text;
    EXPECT_TRUE(utility::ufile::readAll(utility::ufile::getExeDir() + L"standin_image_colours.json", text));
    return nlohmann::json::parse(text);
}

// Drops the leading '#', reads the rest as hex and sets alpha to FF, so "#9A9DA3" gives
// 0xFF9A9DA3.
uint32_t Opaque(const std::string& colour) {
    return 0xFF000000u | static_cast<uint32_t>(std::stoul(colour.substr(1), nullptr, 16));
}

// Pixels are read as one 32-bit value each, row after row with no gap, so (x, y) sits at y * width
// + x.
uint32_t At(const Weft::ImageData& image, int x, int y) {
    return reinterpret_cast<const uint32_t*>(image.pixels)[y * image.width + x];
}

// WCAG's relative luminance of an opaque 0xAARRGGBB pixel.
double Luminance(uint32_t pixel) {
    const auto linear = [](uint32_t channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear((pixel >> 16) & 0xFF) + 0.7152 * linear((pixel >> 8) & 0xFF) + 0.0722 * linear(pixel & 0xFF);
}

// Lighter over darker, each plus 0.05, which ranges from 1 for equal colours to 21 for black
// against white.
double Contrast(uint32_t a, uint32_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// All three colour channels must be at 0xE0 or above; alpha is ignored.
bool NearWhite(uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) >= 0xE0 && ((pixel >> 8) & 0xFF) >= 0xE0 && (pixel & 0xFF) >= 0xE0;
}

class StandinImagesTest : public tarnvex::test::StandinServiceTest {
protected:
    // The picture at the path, downloaded and decoded; null when either failed.
    Picture Fetch(const std::string& path) {
        // Files are numbered by fetch count and keep the path's extension, so every fetch writes a
        // new file.
        const std::wstring target =
            folder_.file(std::to_wstring(fetched_++) + utility::utf8ToWide(path.substr(path.rfind('.'))));
        if (!KvCurlDownloader().downloadFile(target, StandinService::BaseUrl() + path, nullptr)) return nullptr;
        return Picture(Weft::CImageDecoder::LoadImageData(target.c_str(), nullptr, 0, true, 0));
    }

    uint32_t CentreOf(const std::string& path) {
        const Picture image = Fetch(path);
        // A failed fetch gives 0, whose alpha is zero, so it never equals an opaque listed colour.
        return image ? At(*image, image->width / 2, image->height / 2) : 0;
    }

    tarnvex::test::ScopedMainThread ui_;
    tarnvex::test::TempFolder folder_;
    int fetched_ = 0;
};

TEST_F(StandinImagesTest, GamePicturesAndPortraitsShowTheirListedColour) {
    const nlohmann::json colours = Colours();
    const struct {
        const char* path;
        std::string colour;
    } cases[] = {
        {"/img/games/1041/icon2.png", colours["games"]["1041"]},
        {"/img/avatar/10086001.png", colours["users"]["10086001"]},
        {"/img/avatar/10086002.png", colours["users"]["10086002"]},
    };
    // Each centre pixel must be exactly the listed colour with full alpha.
    for (const auto& test : cases)
        EXPECT_EQ(CentreOf(test.path), Opaque(test.colour)) << test.path;
}

// A cover is also the detail page's poster: the game's colour over most of it, as the
// tests that tell games apart read it, and its name in light letters in its lower third.
TEST_F(StandinImagesTest, EachCoverIsMostlyItsGamesColourWithItsNameBelow) {
    const nlohmann::json colours = Colours();
    for (const auto& game : colours["games"].items()) {
        const uint32_t colour = Opaque(game.value().get<std::string>());
        const std::string path = "/img/games/" + game.key() + "/icon.png";
        const Picture cover = Fetch(path);
        ASSERT_TRUE(cover) << path;
        // own counts pixels of exactly the game's colour. lettersBelow counts near-white pixels in
        // the lower third, where the name is drawn.
        int own = 0, lettersBelow = 0;
        for (int y = 0; y < cover->height; ++y) {
            for (int x = 0; x < cover->width; ++x) {
                if (At(*cover, x, y) == colour) ++own;
                if (y >= cover->height * 2 / 3 && NearWhite(At(*cover, x, y))) ++lettersBelow;
            }
        }
        // More than half the cover must be the exact colour, and more than 100 pixels in the lower
        // third must be near white. The centre, which the other tests sample, must be the colour
        // too.
        EXPECT_GT(own, cover->width * cover->height / 2) << path;
        EXPECT_GT(lettersBelow, 100) << path;
        EXPECT_EQ(At(*cover, cover->width / 2, cover->height / 2), colour) << path;
    }
}

// The detail page sets its grey texts and the poster over the background: it is dark enough
// everywhere for the texts to read, and its left part, beside the page, is the listed colour.
TEST_F(StandinImagesTest, EachBackgroundIsDarkUnderTheDetailPagesGreyTexts) {
    const nlohmann::json colours = Colours();
    const uint32_t grey = Opaque("#9A9DA3");
    const uint32_t base = Opaque(colours["background"].get<std::string>());
    for (const auto& game : colours["games"].items()) {
        const std::string path = "/img/games/" + game.key() + "/background.webp";
        const Picture background = Fetch(path);
        ASSERT_TRUE(background) << path;
        // Starts at 21, the highest ratio possible, and keeps the lowest over every pixel. 4.5 is
        // WCAG's minimum for normal text.
        double lowest = 21.0;
        for (int y = 0; y < background->height; ++y) {
            for (int x = 0; x < background->width; ++x)
                lowest = std::min(lowest, Contrast(At(*background, x, y), grey));
        }
        EXPECT_GE(lowest, 4.5) << path;
        // A column a twentieth of the way in must be the base colour at the top, middle and
        // bottom. A point three quarters across the top row must differ from it.
        for (const int y : {0, background->height / 2, background->height - 1})
            EXPECT_EQ(At(*background, background->width / 20, y), base) << path << " " << y;
        EXPECT_NE(At(*background, background->width * 3 / 4, 0), base) << path << ": lit";
    }
}

// An unknown game, an unknown picture name, a wrong extension and an unknown user must each fail
// to download.
TEST_F(StandinImagesTest, UnknownNamesAnswer404) {
    for (const char* path : {"/img/games/9999/icon.png", "/img/games/1001/banner.png", "/img/games/1001/icon.webp",
                             "/img/avatar/1.png", "/img/avatar/10086001.webp"}) {
        EXPECT_FALSE(
            KvCurlDownloader().downloadFile(folder_.file(L"missing"), StandinService::BaseUrl() + path, nullptr))
            << path;
    }
}

}  // namespace
