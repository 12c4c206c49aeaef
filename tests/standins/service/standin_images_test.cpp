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

struct ImageDeleter {
    void operator()(Weft::ImageData* image) const { Weft::FreeImageData(image, true); }
};

// The colour list the service draws from, copied beside the test programs.
nlohmann::json Colours() {
    std::string text;
    EXPECT_TRUE(utility::ufile::readAll(utility::ufile::getExeDir() + L"standin_image_colours.json", text));
    return nlohmann::json::parse(text);
}

uint32_t Opaque(const std::string& colour) {
    return 0xFF000000u | static_cast<uint32_t>(std::stoul(colour.substr(1), nullptr, 16));
}

class StandinImagesTest : public tarnvex::test::StandinServiceTest {
protected:
    // The decoded picture's centre pixel; 0 when the download or the decoding failed.
    uint32_t CentreOf(const std::string& path, const std::wstring& file) {
        const std::wstring target = folder_.file(file);
        if (!KvCurlDownloader().downloadFile(target, StandinService::BaseUrl() + path, nullptr)) return 0;
        std::unique_ptr<Weft::ImageData, ImageDeleter> image(
            Weft::CImageDecoder::LoadImageData(target.c_str(), nullptr, 0, true, 0));
        if (!image) return 0;
        return reinterpret_cast<const uint32_t*>(image->pixels)[(image->height / 2) * image->width + image->width / 2];
    }

    tarnvex::test::ScopedMainThread ui_;
    tarnvex::test::TempFolder folder_;
};

TEST_F(StandinImagesTest, GamePicturesAndPortraitsShowTheirListedColour) {
    const nlohmann::json colours = Colours();
    const struct {
        const char* path;
        std::string colour;
    } cases[] = {
        {"/img/games/1001/icon.png", colours["games"]["1001"]},
        {"/img/games/1041/icon2.png", colours["games"]["1041"]},
        {"/img/games/1020/background.webp", colours["games"]["1020"]},
        {"/img/avatar/10086001.png", colours["users"]["10086001"]},
        {"/img/avatar/10086002.png", colours["users"]["10086002"]},
    };
    int index = 0;
    for (const auto& test : cases) {
        const std::string path = test.path;
        const std::wstring file = std::to_wstring(index++) + utility::utf8ToWide(path.substr(path.rfind('.')));
        EXPECT_EQ(CentreOf(path, file), Opaque(test.colour)) << path;
    }
}

TEST_F(StandinImagesTest, UnknownNamesAnswer404) {
    for (const char* path : {"/img/games/9999/icon.png", "/img/games/1001/banner.png", "/img/games/1001/icon.webp",
                             "/img/avatar/1.png", "/img/avatar/10086001.webp"}) {
        EXPECT_FALSE(
            KvCurlDownloader().downloadFile(folder_.file(L"missing"), StandinService::BaseUrl() + path, nullptr))
            << path;
    }
}

}  // namespace
