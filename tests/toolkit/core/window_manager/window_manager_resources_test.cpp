#include <map>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "foundation/win/win_handle.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "tests/toolkit/core/fixture_paths.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/graphics/graphics_factories.h"
#include "toolkit/core/graphics/memory_font_collection.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

using Microsoft::WRL::ComPtr;
using toolkit_test::FixturePath;
using Weft::CWindowManagerUI;
using Weft::FontInfo;
using Weft::ImageData;

std::wstring ImageFixture(const std::wstring& name) {
    return FixturePath(L"images\\" + name);
}

class WindowResources : public ::testing::Test {
protected:
    void TearDown() override {
        Weft::SetDpiScaling(false);
        Weft::SetDpiScale(1.0f);
    }

    tarnvex::test::ScopedMainThread mainThread;
    CWindowManagerUI manager;
};

TEST_F(WindowResources, DescriptiveIdsMakeSharedFontsOnFirstUse) {
    struct Case {
        int id;
        int size, weight;
        bool underline, italic;
    } cases[] = {{114100, 14, 700, false, false},
                 {11460000, 14, 600, false, false},
                 // Range 2 is not registered here: its fonts take range 1's face.
                 {210010, 10, 400, true, false},
                 {314001, 14, 400, false, true},
                 {11470011, 14, 700, true, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(manager.FindFontInfo(c.id), nullptr) << c.id;
        FontInfo* font = manager.GetFontInfo(c.id);
        ASSERT_NE(font, manager.GetDefaultFontInfo()) << c.id;
        EXPECT_EQ(font->face, L"Microsoft YaHei UI") << c.id;
        EXPECT_EQ(font->unscaledSize, c.size) << c.id;
        EXPECT_EQ(font->weight, c.weight) << c.id;
        EXPECT_EQ(font->bold, c.weight >= 700) << c.id;
        EXPECT_EQ(font->underline, c.underline) << c.id;
        EXPECT_EQ(font->italic, c.italic) << c.id;
        EXPECT_NE(font->textFormat.Get(), nullptr) << c.id;
        EXPECT_EQ(manager.GetFontInfo(c.id), font) << c.id;
        // It lives in the shared set: another window finds it.
        CWindowManagerUI other;
        EXPECT_EQ(other.FindFontInfo(c.id), font) << c.id;
    }
    EXPECT_EQ(manager.GetFontInfo(100000), manager.GetDefaultFontInfo());
    EXPECT_EQ(manager.GetFontInfo(99999), manager.GetDefaultFontInfo());
    EXPECT_STREQ(CWindowManagerUI::GetFontRangeFace(3), L"Microsoft YaHei Variable");
}

TEST_F(WindowResources, AddedFontsClampWeightsAndRefuseEmptyFaces) {
    struct Case {
        int weight;
        int stored;
        bool bold;
    } cases[] = {{1200, 999, true}, {0, 1, false}, {700, 700, true}, {600, 600, false}};
    for (const Case& c : cases) {
        FontInfo* font = manager.AddFontInfo(4000, L"Tahoma", 12, c.weight, false, false, false);
        ASSERT_NE(font, nullptr) << c.weight;
        EXPECT_EQ(font->weight, c.stored) << c.weight;
        EXPECT_EQ(font->bold, c.bold) << c.weight;
    }
    EXPECT_EQ(manager.AddFontInfo(4001, L"", 12, 400, false, false, false), nullptr);
    EXPECT_EQ(manager.AddFontInfo(4001, nullptr, 12, 400, false, false, false), nullptr);
    EXPECT_EQ(manager.AddFontInfo(4001, L"Tahoma", 0, 400, false, false, false), nullptr);
    EXPECT_EQ(manager.FindFontInfo(4001), nullptr);
}

TEST_F(WindowResources, NegativeIdsGiveTheDefaultFont) {
    manager.InitDefaultFonts();
    FontInfo* defaultFont = manager.GetDefaultFontInfo();
    EXPECT_EQ(defaultFont->unscaledSize, 12);
    EXPECT_EQ(manager.GetFontInfo(-1), defaultFont);
    EXPECT_EQ(manager.GetFontInfo(-2)->unscaledSize, 8);
    EXPECT_EQ(manager.FindFontInfo(-2), nullptr);
    for (int id : {-1, -2, -7}) {
        EXPECT_EQ(manager.GetFontById(id), defaultFont->handle.get()) << id;
        EXPECT_NE(manager.GetFontById(id), nullptr) << id;
    }
    EXPECT_EQ(manager.GetFontInfoByHandle(defaultFont->handle.get()), defaultFont);
}

TEST_F(WindowResources, SecondInitDefaultFontsKeepsEveryRecord) {
    manager.InitDefaultFonts();
    const HFONT handle = manager.GetFontById(0);
    ASSERT_NE(handle, nullptr);
    std::map<int, std::tuple<FontInfo*, HFONT, IDWriteTextFormat*>> before;
    const auto snapshot = [&] {
        std::map<int, std::tuple<FontInfo*, HFONT, IDWriteTextFormat*>> records;
        for (int id : {0, 12, -1, -2, 100, 98, 212, 198, 108000, 172111}) {
            FontInfo* font = manager.GetFontInfo(id);
            records[id] = {font, font->handle.get(), font->textFormat.Get()};
        }
        return records;
    };
    before = snapshot();
    const int count = manager.GetCustomFontCount(true);
    EXPECT_GE(count, 15 * 3 + 152);
    manager.InitDefaultFonts();
    CWindowManagerUI menuWindow;
    menuWindow.InitDefaultFonts();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(manager.GetCustomFontCount(true), count);
    EXPECT_NE(GetObjectType(handle), 0u);
}

TEST_F(WindowResources, ADifferentFontUnderATakenIdReplacesTheOldOne) {
    FontInfo* first = manager.AddFontInfo(4100, L"Tahoma", 12, 400, false, false, false);
    const HFONT firstHandle = manager.CreateFontHandle(first);
    ASSERT_NE(firstHandle, nullptr);
    EXPECT_EQ(manager.AddFontInfo(4100, L"Tahoma", 12, 400, false, false, false), first);
    EXPECT_NE(GetObjectType(firstHandle), 0u);
    // The shared table's record stays hidden behind the window's.
    ASSERT_NE(manager.AddFontInfo(4100, L"Tahoma", 16, 400, false, false, true), nullptr);
    EXPECT_EQ(manager.FindFontInfo(4100), first);
    FontInfo* second = manager.AddFontInfo(4100, L"Tahoma", 14, 400, false, false, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(manager.FindFontInfo(4100), second);
    EXPECT_EQ(GetObjectType(firstHandle), 0u);
    EXPECT_TRUE(manager.RemoveFont(4100, true));
    EXPECT_FALSE(manager.RemoveFont(4100, true));
}

TEST_F(WindowResources, FontSizesFollowTheDpiScale) {
    Weft::SetDpiScaling(true);
    Weft::SetDpiScale(1.25f);
    FontInfo* font = manager.AddFontInfo(4200, L"Tahoma", 14, 400, false, false, false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->size, 17);
    EXPECT_FLOAT_EQ(font->textFormat->GetFontSize(), 17.0f);
    LOGFONTW logFont = {};
    GetObjectW(manager.CreateFontHandle(font), sizeof(logFont), &logFont);
    EXPECT_EQ(logFont.lfHeight, -17);
    Weft::SetDpiScale(1.5f);
    manager.RebuildAllFonts();
    EXPECT_EQ(font->size, 21);
    EXPECT_EQ(font->unscaledSize, 14);
    EXPECT_FLOAT_EQ(font->textFormat->GetFontSize(), 21.0f);
    GetObjectW(font->handle.get(), sizeof(logFont), &logFont);
    EXPECT_EQ(logFont.lfHeight, -21);
}

ComPtr<IDWriteTextFormat> Format(const wchar_t* face, float size, IDWriteFontCollection* collection) {
    ComPtr<IDWriteTextFormat> format;
    Weft::GetDWriteFactory()->CreateTextFormat(face, collection, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                               DWRITE_FONT_STRETCH_NORMAL, size, L"zh-cn", &format);
    return format;
}

TEST_F(WindowResources, LineMetricsComeFromTheRangeOneFaceDesign) {
    // Where the family is looked up: the installed fonts, a collection without
    // it, or the in-memory fonts once the range-1 design is added to them.
    enum class Source { kInstalled, kWithoutTheFamily, kMemory };
    struct Case {
        const wchar_t* face;
        float size;
        Source source;
        float spacing, baseline;
    } cases[] = {{L"Tahoma", 20, Source::kInstalled, 20, 16},
                 // The range-1 face when no font of the family is there.
                 {L"Microsoft YaHei UI", 14, Source::kWithoutTheFamily, 18, 14},
                 // 1000 units per em, ascent 800, descent 200, line gap 100.
                 {L"Microsoft YaHei UI", 20, Source::kMemory, 22, 16}};
    // An installed face of the same name (the test prefix has a stand-in),
    // measured first, must not lend its design to the in-memory one.
    float installedSpacing = 0;
    float installedBaseline = 0;
    Weft::ComputeLineMetrics(Format(L"Microsoft YaHei UI", 20, nullptr).Get(), L"Microsoft YaHei UI", &installedSpacing,
                             &installedBaseline);
    Weft::MemoryFontCollection otherFace;
    const std::string otherBytes = tarnvex::test::ReadFileBytes(ImageFixture(L"memory_font.ttf"));
    ASSERT_TRUE(otherFace.AddFont(L"other", otherBytes.data(), otherBytes.size()));
    for (const Case& c : cases) {
        ComPtr<IDWriteFontCollection> collection;
        if (c.source == Source::kWithoutTheFamily) collection = otherFace.GetCollection(nullptr);
        if (c.source == Source::kMemory) {
            const std::string bytes = tarnvex::test::ReadFileBytes(ImageFixture(L"range_one_font.ttf"));
            Weft::AddMemoryFont(c.face, bytes.data(), bytes.size());
            collection = Weft::GetMemoryFontCollection(c.face);
        }
        const ComPtr<IDWriteTextFormat> format = Format(c.face, c.size, collection.Get());
        ASSERT_NE(format.Get(), nullptr);
        float spacing = 0;
        float baseline = 0;
        Weft::ComputeLineMetrics(format.Get(), c.face, &spacing, &baseline);
        EXPECT_FLOAT_EQ(spacing, c.spacing) << c.size;
        EXPECT_FLOAT_EQ(baseline, c.baseline) << c.size;
    }
    FontInfo* font = manager.AddFontInfo(4300, L"Microsoft YaHei UI", 20, 400, false, false, false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->metrics.tmHeight, 22);
    EXPECT_EQ(font->metrics.tmAscent, 16);
    EXPECT_EQ(font->metrics.tmDescent, 6);
}

TEST_F(WindowResources, DefaultColoursFollowTheSharedRule) {
    const uint32_t original = manager.GetDisabledFontColor();
    EXPECT_EQ(original, 0xFFA7A6AAu);
    EXPECT_EQ(manager.GetSelectedBkColor(), 0xFFBAE4FFu);
    CWindowManagerUI changed;
    changed.SetDisabledFontColor(0xFF111111, false);
    changed.SetDisabledFontColor(0xFF222222, true);
    EXPECT_EQ(changed.GetDisabledFontColor(), 0xFF111111u);
    // This window still had the shared value until the change above: now it differs.
    manager.SetDisabledFontColor(0xFF333333, true);
    EXPECT_EQ(manager.GetDisabledFontColor(), original);
    CWindowManagerUI later;
    EXPECT_EQ(later.GetDisabledFontColor(), 0xFF333333u);
    later.SetDisabledFontColor(original, true);
}

TEST_F(WindowResources, ImagesAreCachedByNameAndRadius) {
    const std::wstring name = ImageFixture(L"square10.png");
    ImageData* rounded = manager.AddImage(name.c_str(), nullptr, 0, false, false, 4);
    ASSERT_NE(rounded, nullptr);
    EXPECT_EQ(manager.GetImage((name + L"_redius4").c_str()), rounded);
    ImageData* plain = manager.AddImage(name.c_str(), nullptr, 0, false, false, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain, rounded);
    EXPECT_EQ(manager.GetImage(name.c_str()), plain);
    EXPECT_EQ(manager.AddImage(name.c_str(), nullptr, 0xFF00FF00, false, false, 4), rounded);
    EXPECT_EQ(CWindowManagerUI::MakeImageKey(L"a.png", 4), L"a.png_redius4");
    EXPECT_EQ(CWindowManagerUI::MakeImageKey(L"a.png", 0), L"a.png");
}

TEST_F(WindowResources, RegisteringAlikeKeepsTheRecordAndOtherwiseReplacesIt) {
    const std::wstring name = ImageFixture(L"redblue.png");
    ImageData* first = manager.RegisterImage(name.c_str(), nullptr, 0, false, false, false, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.RegisterImage(name.c_str(), nullptr, 0, false, false, false, 0), first);
    ImageData* masked = manager.RegisterImage(name.c_str(), nullptr, 0xFFFF0000, false, false, false, 0);
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(manager.GetImage(name.c_str()), masked);
    EXPECT_EQ(masked->maskColor, 0xFFFF0000u);
    // A failed registration leaves the cached record.
    EXPECT_EQ(manager.RegisterImage(L"missing.png", nullptr, 0, false, false, false, 0), nullptr);
    manager.RemoveImage(name.c_str(), false);
    EXPECT_EQ(manager.GetImage(name.c_str()), nullptr);
}

TEST_F(WindowResources, OnlyPlainDiskImagesCanBeReadAgain) {
    tarnvex::test::TempFolder folder;
    const std::wstring webp = folder.file(L"copy.WEBP");
    CopyFileW(ImageFixture(L"magenta.webp").c_str(), webp.c_str(), FALSE);
    CWindowManagerUI::SetResourcePath(FixturePath(L"images").c_str());
    struct Case {
        std::wstring name;
        int radius;
        bool useHsl;
        bool readAgain;
    } cases[] = {{ImageFixture(L"opaque.png"), 0, false, true},
                 {ImageFixture(L"opaque.png"), 2, false, false},
                 {ImageFixture(L"half.png"), 0, true, false},
                 {webp, 0, false, false},
                 {L"two.png", 0, false, false}};
    for (const Case& c : cases) {
        ImageData* image = manager.RegisterImage(c.name.c_str(), nullptr, 0, c.useHsl, false, false, c.radius);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->reloadable, c.readAgain) << c.name;
        EXPECT_EQ(image->releasable, c.readAgain) << c.name;
        EXPECT_EQ(image->sourcePixels != nullptr, c.useHsl) << c.name;
    }
    CWindowManagerUI::SetResourcePath(nullptr);
    // Dropped pixels come back from the file.
    ImageData* image = manager.GetImage(ImageFixture(L"opaque.png").c_str());
    image->d2dBitmap = Weft::CreateD2DBitmapFromImage(manager.GetDeviceContext().Get(), image);
    ASSERT_NE(image->d2dBitmap.Get(), nullptr);
    ImageData::ReleasePixels(image);
    EXPECT_EQ(image->pixels, nullptr);
    EXPECT_TRUE(ImageData::EnsurePixels(image));
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(image->pixels)[0], 0xFF0A141Eu);
}

TEST_F(WindowResources, AnimatedRecordsStepThroughTheirFrames) {
    ImageData* image = manager.AddImage(ImageFixture(L"animated.webp").c_str(), nullptr, 0, false, false, 0);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->animated);
    EXPECT_FALSE(image->reloadable);
    for (int expected : {1, 2, 0}) {
        image->SelectFrame(&manager);
        EXPECT_EQ(image->frameIndex, expected);
        EXPECT_NE(image->d2dBitmap.Get(), nullptr);
        EXPECT_EQ(image->pixels, static_cast<ImageData*>(image->frames[expected])->pixels);
    }
    image->SelectFrame(nullptr);
    EXPECT_EQ(image->frameIndex, 0);
    // A new device needs new copies.
    manager.ReleaseDeviceResources();
    EXPECT_EQ(image->d2dBitmap.Get(), nullptr);
    EXPECT_EQ(static_cast<ImageData*>(image->frames[1])->d2dBitmap.Get(), nullptr);
    image->SelectFrame(&manager);
    image->SelectFirstFrame(nullptr);
    EXPECT_EQ(image->frameIndex, 0);
    EXPECT_EQ(image->frameDelay, 100);

    // The GDI copy is the shown frame's own: a second round through the
    // frames finds the copies of the first instead of making more.
    HBITMAP copies[3] = {};
    for (HBITMAP& copy : copies) {
        copy = ImageData::EnsureBitmap(image);
        image->SelectFrame(&manager);
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(copies[i], nullptr) << i;
        EXPECT_EQ(copies[i], static_cast<ImageData*>(image->frames[i])->bitmap.get()) << i;
        EXPECT_EQ(ImageData::EnsureBitmap(image), copies[i]) << i;
        image->SelectFrame(&manager);
    }
    EXPECT_NE(copies[0], copies[1]);
    EXPECT_FALSE(image->bitmap);
}

}  // namespace

TEST_F(WindowResources, MemoryUseCountsWhatTheCachedPicturesHold) {
    using Weft::MemoryItem;
    // The shared set may hold other tests' pictures: only the change counts.
    const Weft::MemoryUse before = CWindowManagerUI::MeasureMemoryUse();
    const auto grown = [&](MemoryItem item) {
        const size_t index = static_cast<size_t>(item);
        return CWindowManagerUI::MeasureMemoryUse()[index] - before[index];
    };
    const std::wstring still = ImageFixture(L"square10.png");
    const std::wstring moving = ImageFixture(L"animated.webp");
    ImageData* image = manager.RegisterImage(still.c_str(), nullptr, 0, false, true, false, 0);
    ImageData* animated = manager.RegisterImage(moving.c_str(), nullptr, 0, false, true, false, 0);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(animated, nullptr);
    size_t frameBytes = 0;
    for (int i = 0; i < animated->frames.GetSize(); ++i) {
        const auto* frame = static_cast<ImageData*>(animated->frames[i]);
        frameBytes += static_cast<size_t>(frame->width) * static_cast<size_t>(frame->height) * 4;
    }
    ASSERT_GT(frameBytes, 0u);
    // The animated record borrows its frame's pixels and copies: they count once.
    ASSERT_NE(Weft::EnsureD2DBitmap(manager.GetDeviceContext().Get(), image), nullptr);
    ASSERT_NE(ImageData::EnsureBitmap(image), nullptr);
    animated->SelectFrame(&manager);
    struct Case {
        MemoryItem item;
        size_t bytes;
    } cases[] = {{MemoryItem::kPictures, 2},
                 {MemoryItem::kDecodedPixels, 400},
                 {MemoryItem::kAnimationFrames, frameBytes},
                 {MemoryItem::kGdiPictureCopies, 400},
                 {MemoryItem::kDirect2DPictureCopies, 400 + frameBytes / animated->frames.GetSize()}};
    for (const Case& c : cases)
        EXPECT_EQ(grown(c.item), c.bytes) << static_cast<int>(c.item);
    manager.RemoveImage(still.c_str(), true);
    manager.RemoveImage(moving.c_str(), true);
    EXPECT_EQ(grown(MemoryItem::kPictures), 0u);
    EXPECT_EQ(grown(MemoryItem::kDecodedPixels), 0u);
    EXPECT_EQ(grown(MemoryItem::kAnimationFrames), 0u);
}

// Blocks of the process's heaps count whatever their size: the large ones live apart from
// the heap's own pages.
TEST_F(WindowResources, MemoryUseCountsTheHeapsBusyBlocks) {
    const size_t index = static_cast<size_t>(Weft::MemoryItem::kHeapBlocks);
    for (const size_t bytes : {size_t{64} << 10, size_t{4} << 20}) {
        const size_t before = CWindowManagerUI::MeasureMemoryUse()[index];
        void* const block = ::HeapAlloc(::GetProcessHeap(), 0, bytes);
        ASSERT_NE(block, nullptr);
        const size_t during = CWindowManagerUI::MeasureMemoryUse()[index];
        ::HeapFree(::GetProcessHeap(), 0, block);
        // Other threads allocate and free meanwhile: a margin of a quarter of the block.
        EXPECT_GT(during, before + bytes * 3 / 4) << bytes;
        EXPECT_LT(during, before + bytes * 5 / 4) << bytes;
    }
}

// A background picture is decoded at its first paint, so that one never shown holds no
// pixels; only a float without a size of its own reads it at once, to take its size.
TEST_F(WindowResources, ABackgroundPictureIsReadWhenItsPaintOrItsSizeNeedsIt) {
    Weft::InstallCanvasLink();
    const std::wstring picture = ImageFixture(L"square10.png");
    struct Case {
        const wchar_t* floating;
        const wchar_t* width;
        bool readAtOnce;
    } cases[] = {{L"false", L"0", false}, {L"true", L"20", false}, {L"true", L"0", true}};
    for (const Case& c : cases) {
        Weft::CControlUI control;
        control.SetManager(&manager, nullptr, false);
        control.SetAttribute(L"float", c.floating);
        control.SetAttribute(L"width", c.width);
        control.SetAttribute(L"height", c.width);
        control.SetAttribute(L"bkimage", picture.c_str());
        EXPECT_EQ(manager.GetImage(picture.c_str()) != nullptr, c.readAtOnce) << c.floating << " " << c.width;
        if (c.readAtOnce) {
            EXPECT_EQ(control.GetFixedWidth(), 10);
        }
        control.SetPos({0, 0, 20, 20}, false);
        const utility::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
        control.PaintBkImage(dc.get());
        ASSERT_NE(control.GetBkImageInfo(0)->image, nullptr) << c.floating << " " << c.width;
        EXPECT_EQ(manager.GetImage(picture.c_str()), control.GetBkImageInfo(0)->image);
        control.SetManager(nullptr, nullptr, false);
        manager.RemoveImage(picture.c_str(), false);
    }
}
