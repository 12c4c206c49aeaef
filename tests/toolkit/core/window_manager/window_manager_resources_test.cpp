/*
 * Exercises the window manager's resource caches: fonts looked up by id or by face, kept per
 * window or in a set every manager sees, plus default colours, images keyed by name and corner
 * radius, the byte budget for network pictures, animated frames and memory accounting. The
 * fixture's manager is the main subject, and extra CWindowManagerUI instances show which resources
 * are shared and which belong to one window. Tests that register shared fonts or images remove
 * them before they end, and tests that point the budget at a folder point it back at nothing, so
 * later tests start from the same shared state. Global DPI settings are reset after every test by
 * the fixture.
 */
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/win/win_handle.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "tests/toolkit/core/fixture_paths.h"
#include "tests/toolkit/core/test_window.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/graphics/graphics_factories.h"
#include "toolkit/core/graphics/memory_font_collection.h"
#include "toolkit/core/image/picture_budget.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

using Microsoft::WRL::ComPtr;
using toolkit_test::FixturePath;
using Weft::CWindowManagerUI;
using Weft::FontInfo;
using Weft::ImageData;

// Every picture and font file the tests read comes from the images folder of the fixtures.
std::wstring ImageFixture(const std::wstring& name) {
    return FixturePath(L"images\\" + name);
}

// Members are built in declaration order and destroyed in reverse, so the main-thread scope exists
// for the manager's whole lifetime.
class WindowResources : public ::testing::Test {
protected:
    // Two tests turn DPI scaling on at 1.25 and 1.5. Without this reset, fonts made in later tests
    // would get scaled sizes.
    void TearDown() override {
        Weft::SetDpiScaling(false);
        Weft::SetDpiScale(1.0f);
    }

    tarnvex::test::ScopedMainThread mainThread;
    CWindowManagerUI manager;
};

TEST_F(WindowResources, DescriptiveIdsMakeSharedFontsOnFirstUse) {
    // Each case pairs an id with the size, weight, underline and italic that the manager must
    // derive from the id alone. No font is added beforehand.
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
        // Null here shows that the font does not exist until GetFontInfo is asked for it.
        EXPECT_EQ(manager.FindFontInfo(c.id), nullptr) << c.id;
        FontInfo* font = manager.GetFontInfo(c.id);
        // This is an assert because a fallback to the default font would make every field check
        // below meaningless.
        ASSERT_NE(font, manager.GetDefaultFontInfo()) << c.id;
        EXPECT_EQ(font->face, L"Microsoft YaHei UI") << c.id;
        EXPECT_EQ(font->unscaledSize, c.size) << c.id;
        EXPECT_EQ(font->weight, c.weight) << c.id;
        // Bold follows the weight with a threshold of 700, so the 600 case is expected not bold.
        EXPECT_EQ(font->bold, c.weight >= 700) << c.id;
        EXPECT_EQ(font->underline, c.underline) << c.id;
        EXPECT_EQ(font->italic, c.italic) << c.id;
        EXPECT_NE(font->textFormat.Get(), nullptr) << c.id;
        // Asking again returns the same pointer, so the font is made once and then cached.
        EXPECT_EQ(manager.GetFontInfo(c.id), font) << c.id;
        // It lives in the shared set: another window finds it.
        CWindowManagerUI other;
        EXPECT_EQ(other.FindFontInfo(c.id), font) << c.id;
    }
    // These two ids do not make a font. Both yield the default font instead.
    EXPECT_EQ(manager.GetFontInfo(100000), manager.GetDefaultFontInfo());
    EXPECT_EQ(manager.GetFontInfo(99999), manager.GetDefaultFontInfo());
    // Range 3 resolves to its own face, distinct from the face ranges 1 and 2 gave above.
    EXPECT_STREQ(CWindowManagerUI::GetFontRangeFace(3), L"Microsoft YaHei Variable");
}

// Id 4000 is reused on every pass, so each add replaces the previous font under it.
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
    // An empty face, a null face and a zero size are each refused with null.
    EXPECT_EQ(manager.AddFontInfo(4001, L"", 12, 400, false, false, false), nullptr);
    EXPECT_EQ(manager.AddFontInfo(4001, nullptr, 12, 400, false, false, false), nullptr);
    EXPECT_EQ(manager.AddFontInfo(4001, L"Tahoma", 0, 400, false, false, false), nullptr);
    // None of the refused adds left a record behind under the id.
    EXPECT_EQ(manager.FindFontInfo(4001), nullptr);
}

TEST_F(WindowResources, NegativeIdsGiveTheDefaultFont) {
    manager.InitDefaultFonts();
    FontInfo* defaultFont = manager.GetDefaultFontInfo();
    // After InitDefaultFonts the default font has an unscaled size of 12.
    EXPECT_EQ(defaultFont->unscaledSize, 12);
    EXPECT_EQ(manager.GetFontInfo(-1), defaultFont);
    // Id -2 gives a different font of size 8, yet FindFontInfo does not see it, so it is not
    // stored under -2.
    EXPECT_EQ(manager.GetFontInfo(-2)->unscaledSize, 8);
    EXPECT_EQ(manager.FindFontInfo(-2), nullptr);
    for (int id : {-1, -2, -7}) {
        // GetFontById maps every negative id tried, even -2, to the default font's GDI handle,
        // unlike GetFontInfo.
        EXPECT_EQ(manager.GetFontById(id), defaultFont->handle.get()) << id;
        EXPECT_NE(manager.GetFontById(id), nullptr) << id;
    }
    // The reverse lookup from an HFONT finds the record that owns it.
    EXPECT_EQ(manager.GetFontInfoByHandle(defaultFont->handle.get()), defaultFont);
}

// Each InitDefaultFonts (one per menu window) makes the fixed ids again, destroying the
// fonts they held; the descriptive fonts it adds only where none is.
TEST_F(WindowResources, SecondInitDefaultFontsRemakesTheFixedIdsOnly) {
    manager.InitDefaultFonts();
    struct Record {
        FontInfo* font;
        HFONT handle;
        IDWriteTextFormat* format;
    };
    // Each record keeps the pointer, a GDI handle forced into being with CreateFontHandle, and the
    // text format. GetObjectType can later tell whether that handle was deleted.
    const auto snapshot = [&](std::initializer_list<int> ids) {
        std::map<int, Record> records;
        for (int id : ids) {
            FontInfo* font = manager.GetFontInfo(id);
            records[id] = {font, manager.CreateFontHandle(font), font->textFormat.Get()};
        }
        return records;
    };
    // Fixed ids and descriptive ids are captured separately because the second init must treat
    // them differently.
    const auto fixedBefore = snapshot({0, 12, 100, 98, 212, 198});
    const auto descriptiveBefore = snapshot({108000, 172111});
    // The shared default's handle is captured so its replacement can be checked after the menu
    // window's init.
    const HFONT sharedDefault = manager.GetFontById(-1);
    // The count must be identical after the second init, showing that remaking adds no fonts.
    const int count = manager.GetCustomFontCount(true);
    EXPECT_GE(count, 15 * 3 + 152);
    CWindowManagerUI menuWindow;
    // A different manager's init changes the fixture manager's fonts, which shows that these ids
    // live in the shared set.
    menuWindow.InitDefaultFonts();
    for (const auto& [id, record] : fixedBefore) {
        FontInfo* font = manager.GetFontInfo(id);
        // Remade in place: whoever kept the record finds the new font.
        EXPECT_EQ(font, record.font) << id;
        // GetObjectType returns 0 for a handle whose GDI object was deleted.
        EXPECT_EQ(GetObjectType(record.handle), 0u) << "the old GDI font is deleted: " << id;
        // The text format is rebuilt at once, but no GDI handle exists until one is requested
        // again.
        EXPECT_EQ(font->handle.get(), nullptr) << id;
        EXPECT_NE(font->textFormat.Get(), nullptr) << id;
    }
    for (const auto& [id, record] : descriptiveBefore) {
        FontInfo* font = manager.GetFontInfo(id);
        EXPECT_EQ(font, record.font) << id;
        // Descriptive fonts keep both their GDI handle and their text format untouched.
        EXPECT_EQ(font->handle.get(), record.handle) << id;
        EXPECT_EQ(font->textFormat.Get(), record.format) << id;
    }
    EXPECT_EQ(GetObjectType(sharedDefault), 0u) << "the shared default font is made again";
    EXPECT_EQ(manager.GetCustomFontCount(true), count);
}

TEST_F(WindowResources, AFontUnderATakenIdDestroysTheOldOneEvenWhenAlike) {
    FontInfo* first = manager.AddFontInfo(4100, L"Tahoma", 12, 400, false, false, false);
    ASSERT_NE(first, nullptr);
    struct Case {
        int size;
        bool shared;
        int windowSize;
    } cases[] = {{12, false, 12}, {14, false, 14}, {16, true, 14}};
    for (const Case& c : cases) {
        // A GDI handle is forced for the current record, so the check below can see whether the
        // add destroyed it.
        const HFONT before = manager.CreateFontHandle(manager.FindFontInfo(4100));
        ASSERT_NE(before, nullptr) << c.size;
        FontInfo* added = manager.AddFontInfo(4100, L"Tahoma", c.size, 400, false, false, c.shared);
        ASSERT_NE(added, nullptr) << c.size;
        EXPECT_EQ(added->unscaledSize, c.size);
        // The window's record keeps hiding the shared one, which leaves it as it was.
        EXPECT_EQ(manager.FindFontInfo(4100), first) << c.size;
        EXPECT_EQ(first->unscaledSize, c.windowSize) << c.size;
        // The old handle dies exactly when the add replaced the window record, and survives the
        // shared add.
        EXPECT_EQ(GetObjectType(before) == 0, !c.shared) << c.size;
    }
    // Removal succeeds once. A second call with the same flag finds nothing under the id.
    EXPECT_TRUE(manager.RemoveFont(4100, true));
    EXPECT_FALSE(manager.RemoveFont(4100, true));
}

TEST_F(WindowResources, TheDefaultFontIsMadeAgainWhenSetAlike) {
    for (int round = 0; round < 2; ++round) {
        // The handle from before is taken first, because SetDefaultFont replaces it even when the
        // arguments repeat those of the previous round.
        const HFONT before = manager.GetDefaultFontInfo()->handle.get();
        manager.SetDefaultFont(L"Tahoma", 13, true, false, false, false);
        FontInfo* font = manager.GetDefaultFontInfo();
        EXPECT_EQ(font->unscaledSize, 13);
        EXPECT_EQ(font->weight, 700);
        ASSERT_NE(font->handle.get(), nullptr);
        EXPECT_NE(font->handle.get(), before);
        // Only in round 1 is the previous handle one that SetDefaultFont made itself, in round 0.
        // That handle must be deleted.
        if (round == 1) {
            EXPECT_EQ(GetObjectType(before), 0u);
        }
    }
}

TEST_F(WindowResources, FacesAreFoundByTheSizeAskedForOrTheSizeInUse) {
    Weft::SetDpiScaling(true);
    Weft::SetDpiScale(1.5f);
    // At scale 1.5, size 10 becomes 15 and size 12 becomes 18. The flags after the weight are
    // underline, italic and shared, as the lookups below show.
    FontInfo* windowFont = manager.AddFontInfo(4300, L"Tahoma", 10, 700, true, false, false);
    FontInfo* sharedFont = manager.AddFontInfo(4301, L"Tahoma", 12, 400, false, true, true);
    ASSERT_NE(windowFont, nullptr);
    ASSERT_NE(sharedFont, nullptr);
    ASSERT_EQ(windowFont->size, 15);
    ASSERT_EQ(sharedFont->size, 18);
    // FindFontInfoByFace matches the unscaled size, 10. GetFontByFace does too, so asking it for
    // 15 finds nothing.
    EXPECT_EQ(manager.FindFontInfoByFace(L"Tahoma", 10, true, true, false), windowFont);
    EXPECT_EQ(manager.GetFontByFace(L"Tahoma", 15, true, true, false), nullptr);
    // GetFontByFaceScaled matches the size in use: 15 and 18 hit, and the unscaled 10 misses.
    EXPECT_EQ(manager.GetFontByFaceScaled(L"Tahoma", 15, true, true, false), manager.CreateFontHandle(windowFont));
    EXPECT_EQ(manager.GetFontByFaceScaled(L"Tahoma", 18, false, false, true), manager.CreateFontHandle(sharedFont));
    EXPECT_EQ(manager.GetFontByFaceScaled(L"Tahoma", 10, true, true, false), nullptr);
    struct Case {
        int sizeInUse;
        bool bold, underline, italic, shared;
        int id;
    } cases[] = {{15, true, true, false, false, 4300}, {15, true, true, false, true, -1},
                 {18, false, false, true, true, 4301}, {18, false, false, true, false, -1},
                 {10, true, true, false, false, -1},   {15, false, true, false, false, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(manager.GetFontIndex(L"Tahoma", c.sizeInUse, c.bold, c.underline, c.italic, c.shared), c.id)
            << c.sizeInUse << " shared " << c.shared;
    }
    // A null face finds nothing.
    EXPECT_EQ(manager.GetFontIndex(nullptr, 15, true, true, false, false), -1);
    // The shared font is removed because other managers would otherwise keep seeing it.
    EXPECT_TRUE(manager.RemoveFont(4301, true));
}

TEST_F(WindowResources, FontSizesFollowTheDpiScale) {
    Weft::SetDpiScaling(true);
    Weft::SetDpiScale(1.25f);
    // At 1.25, size 14 gives 17.5. The size is expected to be 17, so the fraction is dropped.
    FontInfo* font = manager.AddFontInfo(4200, L"Tahoma", 14, 400, false, false, false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->size, 17);
    EXPECT_FLOAT_EQ(font->textFormat->GetFontSize(), 17.0f);
    LOGFONTW logFont = {};
    GetObjectW(manager.CreateFontHandle(font), sizeof(logFont), &logFont);
    // A negative lfHeight is GDI's convention for a character height of 17 pixels.
    EXPECT_EQ(logFont.lfHeight, -17);
    Weft::SetDpiScale(1.5f);
    // RebuildAllFonts scales again from unscaledSize: 14 × 1.5 = 21. The text format and the GDI
    // font both follow the new size.
    manager.RebuildAllFonts();
    EXPECT_EQ(font->size, 21);
    EXPECT_EQ(font->unscaledSize, 14);
    EXPECT_FLOAT_EQ(font->textFormat->GetFontSize(), 21.0f);
    // The handle is read straight from the record here, without CreateFontHandle, so the rebuild
    // remade the GDI font that already existed.
    GetObjectW(font->handle.get(), sizeof(logFont), &logFont);
    EXPECT_EQ(logFont.lfHeight, -21);
}

// A null collection makes DirectWrite look the face up among the installed fonts. If creation
// fails, the returned pointer stays null, and the loop below asserts on that.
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
    // The results of this call are not checked. It runs first so that any state kept per face is
    // filled by the installed design before the in-memory one is measured.
    Weft::ComputeLineMetrics(Format(L"Microsoft YaHei UI", 20, nullptr).Get(), L"Microsoft YaHei UI", &installedSpacing,
                             &installedBaseline);
    // This collection holds a font under another name, so the family lookup in the second case
    // finds nothing and falls back to the range-1 design.
    Weft::MemoryFontCollection otherFace;
    const std::string otherBytes = tarnvex::test::ReadFileBytes(ImageFixture(L"memory_font.ttf"));
    ASSERT_TRUE(otherFace.AddFont(L"other", otherBytes.data(), otherBytes.size()));
    for (const Case& c : cases) {
        ComPtr<IDWriteFontCollection> collection;
        if (c.source == Source::kWithoutTheFamily) collection = otherFace.GetCollection(nullptr);
        if (c.source == Source::kMemory) {
            const std::string bytes = tarnvex::test::ReadFileBytes(ImageFixture(L"range_one_font.ttf"));
            // The range-1 design is added under the face's own name, and its collection is fetched
            // back by that same name.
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
    // AddFontInfo at size 20 now reads the in-memory design. Its height equals the spacing, 22,
    // and its ascent equals the baseline, 16. The descent is 22 − 16 = 6, so the line gap is
    // folded into the descent.
    FontInfo* font = manager.AddFontInfo(4300, L"Microsoft YaHei UI", 20, 400, false, false, false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->metrics.tmHeight, 22);
    EXPECT_EQ(font->metrics.tmAscent, 16);
    EXPECT_EQ(font->metrics.tmDescent, 6);
}

TEST_F(WindowResources, DefaultColoursFollowTheSharedRule) {
    // These are the defaults a fresh manager reports when no test has changed the shared values.
    const uint32_t original = manager.GetDisabledFontColor();
    EXPECT_EQ(original, 0xFFA7A6AAu);
    EXPECT_EQ(manager.GetSelectedBkColor(), 0xFFBAE4FFu);
    CWindowManagerUI changed;
    changed.SetDisabledFontColor(0xFF111111, false);
    // A window-only value set first stays in force after the shared value changes.
    changed.SetDisabledFontColor(0xFF222222, true);
    EXPECT_EQ(changed.GetDisabledFontColor(), 0xFF111111u);
    // This window still had the shared value until the change above: now it differs.
    manager.SetDisabledFontColor(0xFF333333, true);
    // The fixture manager keeps reporting the value it had, even though the shared value changed.
    EXPECT_EQ(manager.GetDisabledFontColor(), original);
    CWindowManagerUI later;
    // A manager created after the shared change picks up the new value.
    EXPECT_EQ(later.GetDisabledFontColor(), 0xFF333333u);
    // The shared value is put back so that managers in later tests report the usual default.
    later.SetDisabledFontColor(original, true);
}

TEST_F(WindowResources, ImagesAreCachedByNameAndRadius) {
    const std::wstring name = ImageFixture(L"square10.png");
    // Rounded copies are cached under the key MakeImageKey builds. The plain name stays free for
    // the unrounded picture.
    ImageData* rounded = manager.AddImage(name.c_str(), nullptr, 0, false, false, 4);
    ASSERT_NE(rounded, nullptr);
    EXPECT_EQ(manager.GetImage((name + L"_redius4").c_str()), rounded);
    ImageData* plain = manager.AddImage(name.c_str(), nullptr, 0, false, false, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain, rounded);
    EXPECT_EQ(manager.GetImage(name.c_str()), plain);
    // The record is found by name and radius alone: a different mask still returns the cached
    // rounded record unchanged.
    EXPECT_EQ(manager.AddImage(name.c_str(), nullptr, 0xFF00FF00, false, false, 4), rounded);
    EXPECT_EQ(CWindowManagerUI::MakeImageKey(L"a.png", 4), L"a.png_redius4");
    // Radius 0 leaves the name unchanged as the key.
    EXPECT_EQ(CWindowManagerUI::MakeImageKey(L"a.png", 0), L"a.png");
}

TEST_F(WindowResources, RegisteringUnderATakenKeyDestroysTheOldPictures) {
    const std::wstring name = ImageFixture(L"redblue.png");
    ImageData* first = manager.RegisterImage(name.c_str(), nullptr, 0, false, false, false, 0);
    ASSERT_NE(first, nullptr);
    struct Case {
        uint32_t mask;
    } cases[] = {{0}, {0xFFFF0000}};
    for (const Case& c : cases) {
        // A GDI copy is forced so that its release can be checked after the record is remade.
        const HBITMAP before = ImageData::EnsureBitmap(first);
        ASSERT_NE(before, nullptr);
        ImageData* again = manager.RegisterImage(name.c_str(), nullptr, c.mask, false, false, false, 0);
        // The record is remade in place: a control that drew it draws the new picture.
        EXPECT_EQ(again, first) << c.mask;
        EXPECT_EQ(manager.GetImage(name.c_str()), first);
        EXPECT_EQ(first->maskColor, c.mask);
        EXPECT_EQ(GetObjectType(before), 0u) << "the old picture is freed: " << c.mask;
        EXPECT_NE(first->pixels, nullptr);
    }
    // A failed registration leaves the cached record.
    EXPECT_EQ(manager.RegisterImage(L"missing.png", nullptr, 0, false, false, false, 0), nullptr);
    // The record was registered to the window, and removing it leaves the key empty.
    manager.RemoveImage(name.c_str(), false);
    EXPECT_EQ(manager.GetImage(name.c_str()), nullptr);
}

TEST_F(WindowResources, ReloadingReadsEveryCachedImageAgainInItsOwnRecord) {
    tarnvex::test::TempFolder folder;
    const std::wstring shared = folder.file(L"shared.png");
    const std::wstring own = folder.file(L"own.png");
    const std::wstring gone = folder.file(L"gone.png");
    for (const std::wstring& file : {shared, own, gone})
        ASSERT_TRUE(CopyFileW(ImageFixture(L"opaque.png").c_str(), file.c_str(), FALSE));
    CWindowManagerUI windowManager;
    // The window's manager gets a window of its own, alongside the fixture's manager.
    toolkit_test::TestWindow window(windowManager, false);
    // The same file is registered plain and with radius 1. Both live in the shared set, under
    // different keys.
    ImageData* sharedImage = manager.RegisterImage(shared.c_str(), nullptr, 0, false, true, false, 0);
    ImageData* rounded = manager.RegisterImage(shared.c_str(), nullptr, 0, false, true, false, 1);
    // This image is registered with HSL on, so the record also keeps a source copy of its pixels,
    // and that copy is checked after the reload.
    ImageData* ownImage = windowManager.RegisterImage(own.c_str(), nullptr, 0, true, false, false, 0);
    ImageData* goneImage = windowManager.RegisterImage(gone.c_str(), nullptr, 0xFF010203, false, false, false, 0);
    for (ImageData* image : {sharedImage, rounded, ownImage, goneImage})
        ASSERT_NE(image, nullptr);
    // The shared image's GDI copy is taken before the files change, so the reload must free it.
    const HBITMAP oldBitmap = ImageData::EnsureBitmap(sharedImage);
    for (const std::wstring& file : {shared, own})
        ASSERT_TRUE(CopyFileW(ImageFixture(L"square10.png").c_str(), file.c_str(), FALSE));
    ASSERT_TRUE(DeleteFileW(gone.c_str()));

    // ReloadAllImages is static and reaches the records of every manager: the shared set and the
    // second manager's window set alike.
    CWindowManagerUI::ReloadAllImages();

    struct Case {
        const char* name;
        ImageData* image;
        int width;
        uint32_t firstPixel;
    } cases[] = {{"shared", sharedImage, 10, 0xFF008000},
                 {"window's, with its source copy", ownImage, 10, 0xFF008000},
                 // Rounded records are read by their key, which names no file (their corner
                 // pixels are not the file's).
                 {"rounded", rounded, 2, 0},
                 {"unreadable", goneImage, 2, 0xFF0A141E}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.image->width, c.width) << c.name;
        ASSERT_TRUE(ImageData::EnsurePixels(c.image)) << c.name;
        if (c.firstPixel != 0) {
            EXPECT_EQ(reinterpret_cast<const uint32_t*>(c.image->pixels)[0], c.firstPixel) << c.name;
        }
    }
    EXPECT_EQ(manager.GetImage(shared.c_str()), sharedImage);
    EXPECT_EQ(windowManager.GetImage(own.c_str()), ownImage);
    EXPECT_EQ(GetObjectType(oldBitmap), 0u);
    ASSERT_NE(ownImage->sourcePixels, nullptr);
    // Index 99 is the last pixel of the new 10 × 10 picture. The source copy was read from the new
    // file too.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(ownImage->sourcePixels)[99], 0xFF008000u);
    EXPECT_TRUE(ownImage->useHsl);
    // The unreadable file left its record with the old picture and the mask it was registered
    // with.
    EXPECT_EQ(goneImage->maskColor, 0xFF010203u);
    manager.RemoveImage(shared.c_str(), true);
    // Both shared keys are removed, the plain one and the radius-1 one, so later tests do not find
    // them.
    manager.RemoveImage(CWindowManagerUI::MakeImageKey(shared.c_str(), 1), true);
}

// A picture from the network counts against the total its decoded bytes may take for
// as long as a record holds it, also once the record is remade under its key or read again.
TEST_F(WindowResources, NetworkPicturesRemadeInTheirRecordStayCounted) {
    using Weft::PictureBudget;
    tarnvex::test::TempFolder folder;
    // Files under this folder are counted as network pictures from now on.
    PictureBudget::SetNetworkFolder(folder.path() + L"\\", PictureBudget::PixelsFor(50, 50));
    const std::wstring cover = folder.file(L"cover.png");
    ASSERT_TRUE(CopyFileW(ImageFixture(L"square10.png").c_str(), cover.c_str(), FALSE));
    const uint64_t before = PictureBudget::HeldNetworkBytes();
    // A 10 × 10 picture at 4 bytes per pixel decodes to 400 bytes.
    constexpr uint64_t kCoverBytes = 10 * 10 * 4;
    ImageData* image = manager.RegisterImage(cover.c_str(), nullptr, 0, false, true, false, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PictureBudget::HeldNetworkBytes(), before + kCoverBytes);
    // Registering again under the same key returns the same record and does not add its bytes a
    // second time.
    ASSERT_EQ(manager.RegisterImage(cover.c_str(), nullptr, 0xFFFF0000, false, true, false, 0), image);
    EXPECT_EQ(PictureBudget::HeldNetworkBytes(), before + kCoverBytes) << "registered again";
    CWindowManagerUI::ReloadAllImages();
    EXPECT_EQ(image->width, 10);
    EXPECT_EQ(PictureBudget::HeldNetworkBytes(), before + kCoverBytes) << "read again";
    // Its pixels go after the upload; the Direct2D copy still holds the picture when the
    // file can no longer be read for a GDI copy.
    ASSERT_NE(Weft::EnsureD2DBitmap(manager.GetDeviceContext().Get(), image), nullptr);
    // Once the Direct2D copy exists, the decoded pixels of a network picture are dropped.
    ASSERT_EQ(image->pixels, nullptr);
    ASSERT_TRUE(DeleteFileW(cover.c_str()));
    // With its pixels gone, the GDI copy can only come from the file. The file was deleted, so the
    // copy fails, but the Direct2D copy still holds the picture and its bytes stay counted.
    EXPECT_EQ(ImageData::EnsureBitmap(image), nullptr);
    EXPECT_EQ(PictureBudget::HeldNetworkBytes(), before + kCoverBytes) << "a failed read";
    manager.RemoveImage(cover.c_str(), true);
    // Removing the record is what releases its 400 bytes.
    EXPECT_EQ(PictureBudget::HeldNetworkBytes(), before);
    // The folder is cleared so that later tests do not treat the temporary folder as a network
    // source.
    PictureBudget::SetNetworkFolder(L"", 0);
}

// Past the total, the pictures from the network that no paint drew lately are let go, least
// recently drawn first, and read again from their files when they are drawn again; what the
// latest paint drew stays.
TEST_F(WindowResources, NetworkPicturesNoPaintDrewLatelyMakeRoomForNewOnes) {
    using Weft::PictureBudget;
    using Weft::PicturePaint;
    tarnvex::test::TempFolder folder;
    constexpr uint64_t kCoverBytes = 10 * 10 * 4;
    // The total of 2 × 400 = 800 bytes leaves room for exactly two covers.
    PictureBudget::SetNetworkFolder(folder.path() + L"\\", PictureBudget::PixelsFor(50, 50), 2 * kCoverBytes);
    const uint64_t before = PictureBudget::HeldNetworkBytes();
    std::vector<std::wstring> covers;
    for (const wchar_t* name : {L"a.png", L"b.png", L"c.png", L"d.png"}) {
        covers.push_back(folder.file(name));
        ASSERT_TRUE(CopyFileW(ImageFixture(L"square10.png").c_str(), covers.back().c_str(), FALSE));
    }
    // A cover counts as drawn only when its Direct2D copy could be made within the budget.
    const auto draw = [&](const std::wstring& cover) {
        ImageData* image = manager.AddImage(cover.c_str(), nullptr, 0, false, false, 0);
        return image != nullptr && Weft::EnsureD2DBitmap(manager.GetDeviceContext().Get(), image) != nullptr;
    };
    const auto held = [&](const std::wstring& cover) {
        const ImageData* image = manager.GetImage(cover.c_str());
        return image != nullptr && image->d2dBitmap != nullptr;
    };
    {
        // Both covers already held were drawn by this same paint, so neither can be let go for the
        // third.
        const PicturePaint paint;
        EXPECT_TRUE(draw(covers[0]));
        EXPECT_TRUE(draw(covers[1]));
        EXPECT_FALSE(draw(covers[2])) << "the paint that shows the other two has no room for it";
    }
    {
        const PicturePaint paint;
        EXPECT_TRUE(draw(covers[0]));
        // Drawing c evicts b, the only held cover that this paint has not drawn.
        EXPECT_TRUE(draw(covers[2]));
        EXPECT_TRUE(held(covers[0]));
        EXPECT_FALSE(held(covers[1])) << "drawn in the paint before only";
    }
    {
        const PicturePaint paint;
        const PicturePaint inside;  // a paint within a paint is the same one
        EXPECT_TRUE(draw(covers[1])) << "read again from its file";
        EXPECT_FALSE(held(covers[0]) && held(covers[2]));
        // C++ leaves unspecified which side of != is evaluated first. Either a or c may get the
        // slot beside b, so the check asks only that exactly one draw succeeds.
        EXPECT_TRUE(draw(covers[0]) != draw(covers[2])) << "one of them still fits beside it";
    }
    // Between paints, a picture read for the next one (a grid built anew) may take the
    // place of what the last one drew.
    ASSERT_NE(manager.AddImage(covers[3].c_str(), nullptr, 0, false, false, 0), nullptr);
    EXPECT_EQ(held(covers[0]) + held(covers[1]) + held(covers[2]), 1);
    // The count never exceeds the total: two covers of 400 bytes each.
    EXPECT_EQ(PictureBudget::HeldNetworkBytes(), before + 2 * kCoverBytes);
    for (const std::wstring& cover : covers)
        manager.RemoveImage(cover.c_str(), false);
    // Removing every record brings the count back to where it started.
    EXPECT_EQ(PictureBudget::HeldNetworkBytes(), before);
    PictureBudget::SetNetworkFolder(L"", 0);
}

TEST_F(WindowResources, OnlyPlainDiskImagesCanBeReadAgain) {
    tarnvex::test::TempFolder folder;
    const std::wstring webp = folder.file(L"copy.WEBP");
    // The copy keeps a WEBP extension in capitals, to see that such a file is still not treated as
    // a plain one.
    CopyFileW(ImageFixture(L"magenta.webp").c_str(), webp.c_str(), FALSE);
    // The resource path lets the bare name "two.png" be found among the fixtures.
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
        // A source copy of the pixels exists exactly when HSL is on.
        EXPECT_EQ(image->sourcePixels != nullptr, c.useHsl) << c.name;
    }
    // The resource path is cleared so that later tests do not resolve names through the fixture
    // folder.
    CWindowManagerUI::SetResourcePath(nullptr);
    // Dropped pixels come back from the file.
    ImageData* image = manager.GetImage(ImageFixture(L"opaque.png").c_str());
    // A Direct2D copy is made first, so the picture stays drawable while its pixels are released.
    image->d2dBitmap = Weft::CreateD2DBitmapFromImage(manager.GetDeviceContext().Get(), image);
    ASSERT_NE(image->d2dBitmap.Get(), nullptr);
    ImageData::ReleasePixels(image);
    EXPECT_EQ(image->pixels, nullptr);
    // EnsurePixels reads a reloadable record's pixels back from its file.
    EXPECT_TRUE(ImageData::EnsurePixels(image));
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(image->pixels)[0], 0xFF0A141Eu);
}

TEST_F(WindowResources, AnimatedRecordsStepThroughTheirFrames) {
    ImageData* image = manager.AddImage(ImageFixture(L"animated.webp").c_str(), nullptr, 0, false, false, 0);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->animated);
    EXPECT_FALSE(image->reloadable);
    // Each SelectFrame with a manager moves to the next of three frames and wraps back to 0. The
    // record then shows that frame's pixels and a Direct2D copy of it.
    for (int expected : {1, 2, 0}) {
        image->SelectFrame(&manager);
        EXPECT_EQ(image->frameIndex, expected);
        EXPECT_NE(image->d2dBitmap.Get(), nullptr);
        // The record does not copy the frame's pixels: it points at the frame's own buffer.
        EXPECT_EQ(image->pixels, static_cast<ImageData*>(image->frames[expected])->pixels);
    }
    image->SelectFrame(nullptr);
    // Without a manager, the index stays at 0 here.
    EXPECT_EQ(image->frameIndex, 0);
    // A new device needs new copies.
    manager.ReleaseDeviceResources();
    EXPECT_EQ(image->d2dBitmap.Get(), nullptr);
    EXPECT_EQ(static_cast<ImageData*>(image->frames[1])->d2dBitmap.Get(), nullptr);
    image->SelectFrame(&manager);
    // After the step to frame 1, SelectFirstFrame returns to frame 0 and takes up a delay of 100.
    image->SelectFirstFrame(nullptr);
    EXPECT_EQ(image->frameIndex, 0);
    EXPECT_EQ(image->frameDelay, 100);

    // The GDI copy is the shown frame's own: a second round through the
    // frames finds the copies of the first instead of making more.
    HBITMAP copies[3] = {};
    // The first pass makes one GDI copy per frame and steps on after each, wrapping back to frame
    // 0.
    for (HBITMAP& copy : copies) {
        copy = ImageData::EnsureBitmap(image);
        image->SelectFrame(&manager);
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(copies[i], nullptr) << i;
        EXPECT_EQ(copies[i], static_cast<ImageData*>(image->frames[i])->bitmap.get()) << i;
        // In the second pass EnsureBitmap returns each frame's existing copy instead of making
        // another.
        EXPECT_EQ(ImageData::EnsureBitmap(image), copies[i]) << i;
        image->SelectFrame(&manager);
    }
    EXPECT_NE(copies[0], copies[1]);
    // The animated record never holds a GDI copy of its own, because each copy belongs to its
    // frame.
    EXPECT_FALSE(image->bitmap);
}

}  // namespace

TEST_F(WindowResources, MemoryUseCountsWhatTheCachedPicturesHold) {
    using Weft::MemoryItem;
    // The shared set may hold other tests' pictures: only the change counts.
    const Weft::MemoryUse before = CWindowManagerUI::MeasureMemoryUse();
    // Each item is read as its change from the snapshot taken before the test, so pictures left by
    // other tests do not count.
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
    // Frames are summed one by one at 4 bytes per pixel, because the frames may differ in size.
    for (int i = 0; i < animated->frames.GetSize(); ++i) {
        const auto* frame = static_cast<ImageData*>(animated->frames[i]);
        frameBytes += static_cast<size_t>(frame->width) * static_cast<size_t>(frame->height) * 4;
    }
    ASSERT_GT(frameBytes, 0u);
    // The animated record borrows its frame's pixels and copies: they count once.
    ASSERT_NE(Weft::EnsureD2DBitmap(manager.GetDeviceContext().Get(), image), nullptr);
    ASSERT_NE(ImageData::EnsureBitmap(image), nullptr);
    // Selecting a frame makes a Direct2D copy of the frame shown and of no other.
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
    // After removal, the picture, pixel and frame counts return to their starting values. The copy
    // counts are not checked.
    EXPECT_EQ(grown(MemoryItem::kPictures), 0u);
    EXPECT_EQ(grown(MemoryItem::kDecodedPixels), 0u);
    EXPECT_EQ(grown(MemoryItem::kAnimationFrames), 0u);
}

// Blocks of the process's heaps count whatever their size: the large ones live apart from
// the heap's own pages.
TEST_F(WindowResources, MemoryUseCountsTheHeapsBusyBlocks) {
    const size_t index = static_cast<size_t>(Weft::MemoryItem::kHeapBlocks);
    // The blocks are 64 KiB and 4 MiB, so that both a block inside the heap's pages and a large
    // one apart from them are measured.
    for (const size_t bytes : {size_t{64} << 10, size_t{4} << 20}) {
        const size_t before = CWindowManagerUI::MeasureMemoryUse()[index];
        void* const block = ::HeapAlloc(::GetProcessHeap(), 0, bytes);
        ASSERT_NE(block, nullptr);
        // The count is taken while the block is still allocated, and the block is freed before any
        // check can fail.
        const size_t during = CWindowManagerUI::MeasureMemoryUse()[index];
        ::HeapFree(::GetProcessHeap(), 0, block);
        // Other threads allocate and free meanwhile: a margin of a quarter of the block.
        EXPECT_GT(during, before + bytes * 3 / 4) << bytes;
        EXPECT_LT(during, before + bytes * 5 / 4) << bytes;
    }
}

// A background picture is loaded when it is set; a float without a size of its own takes
// the picture's.
TEST_F(WindowResources, ABackgroundPictureIsLoadedWhenSet) {
    // The canvas link is installed before any control is made.
    Weft::InstallCanvasLink();
    const std::wstring picture = ImageFixture(L"square10.png");
    struct Case {
        const wchar_t* floating;
        const wchar_t* width;
        int fixedWidth;
    } cases[] = {{L"false", L"0", 0}, {L"true", L"20", 20}, {L"true", L"0", 10}};
    for (const Case& c : cases) {
        Weft::CControlUI control;
        control.SetManager(&manager, nullptr, false);
        control.SetAttribute(L"float", c.floating);
        control.SetAttribute(L"width", c.width);
        control.SetAttribute(L"height", c.width);
        control.SetAttribute(L"bkimage", picture.c_str());
        // The picture is already in the cache after SetAttribute, before any paint.
        ASSERT_NE(manager.GetImage(picture.c_str()), nullptr) << c.floating << " " << c.width;
        EXPECT_EQ(control.GetBkImageInfo(0)->image, manager.GetImage(picture.c_str()));
        EXPECT_EQ(control.GetFixedWidth(), c.fixedWidth) << c.floating << " " << c.width;
        control.SetPos({0, 0, 20, 20}, false);
        const utility::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
        // Painting into a memory DC must keep using the record that was loaded when the attribute
        // was set.
        control.PaintBkImage(dc.get());
        ASSERT_NE(control.GetBkImageInfo(0)->image, nullptr) << c.floating << " " << c.width;
        EXPECT_EQ(manager.GetImage(picture.c_str()), control.GetBkImageInfo(0)->image);
        // The control is detached before the image is removed, and each case removes the image so
        // that the next case loads it again.
        control.SetManager(nullptr, nullptr, false);
        manager.RemoveImage(picture.c_str(), false);
    }
}
