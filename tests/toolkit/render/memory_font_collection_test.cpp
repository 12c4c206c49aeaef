/*
 * Tests the store of fonts kept in memory. Named byte buffers are added once each, served to
 * DirectWrite through a custom file loader and stream, and gathered into one collection that is
 * rebuilt after each addition. Lower-level tests drive the stream and loader directly. End-to-end
 * tests draw with a face absent from the system collection and count inked pixels, and lay out
 * Chinese text in several faces while a recording renderer keeps the glyph indices drawn.
 */
#include "toolkit/core/graphics/memory_font_collection.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/win/com_new.h"
#include "foundation/win/com_object.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "tests/toolkit/core/fixture_paths.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "tests/toolkit/render/prefix_fonts.h"
#include "toolkit/core/graphics/font_info.h"
#include "toolkit/core/graphics/graphics_factories.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

using Microsoft::WRL::ComPtr;
using toolkit_test::kMemoryOnlyFace;
using Weft::MemoryFontCollection;

std::string FontBytes() {
    return tarnvex::test::ReadFileBytes(toolkit_test::FixturePath(L"images\\memory_font.ttf"));
}

// A null collection counts as zero families, so a failed lookup reads as a plain mismatch instead
// of a crash.
UINT32 FamilyCount(IDWriteFontCollection* collection) {
    return collection == nullptr ? 0 : collection->GetFontFamilyCount();
}

TEST(MemoryFonts, FirstFontOfANameStays) {
    MemoryFontCollection fonts;
    const std::string bytes = FontBytes();
    ASSERT_FALSE(bytes.empty());
    // Null name, null data and zero size are each refused, and an empty store has no collection at
    // all.
    EXPECT_FALSE(fonts.AddFont(nullptr, bytes.data(), bytes.size()));
    EXPECT_FALSE(fonts.AddFont(L"a", nullptr, 1));
    EXPECT_FALSE(fonts.AddFont(L"a", bytes.data(), 0));
    EXPECT_EQ(fonts.GetCollection(nullptr), nullptr);
    EXPECT_TRUE(fonts.AddFont(L"a", bytes.data(), bytes.size()));
    // A second add under a name already present fails, and name lookup is case-sensitive.
    EXPECT_FALSE(fonts.AddFont(L"a", "junk", 4));
    EXPECT_TRUE(fonts.HasFont(L"a"));
    EXPECT_FALSE(fonts.HasFont(L"A"));
    // The first bytes are still the ones served: the family is there.
    EXPECT_EQ(FamilyCount(fonts.GetCollection(L"a")), 1u);
    EXPECT_EQ(fonts.GetCollection(L"never added"), nullptr);
}

TEST(MemoryFonts, CollectionIsRebuiltAfterAnAddition) {
    MemoryFontCollection fonts;
    const std::string bytes = FontBytes();
    // A second, distinct font read from the system fonts folder; the test stops if it cannot be
    // read.
    const std::string tahoma = tarnvex::test::ReadFileBytes(L"C:\\windows\\Fonts\\tahoma.ttf");
    ASSERT_FALSE(tahoma.empty());
    ASSERT_TRUE(fonts.AddFont(L"dejavu", bytes.data(), bytes.size()));
    IDWriteFontCollection* first = fonts.GetCollection(nullptr);
    ASSERT_NE(first, nullptr);
    // Asking by name returns the same object as asking for all: every added font shares one
    // collection.
    EXPECT_EQ(fonts.GetCollection(L"dejavu"), first);
    ASSERT_TRUE(fonts.AddFont(L"tahoma", tahoma.data(), tahoma.size()));
    // The new font appears as a second family, so the collection was rebuilt, not kept from the
    // first call.
    EXPECT_EQ(FamilyCount(fonts.GetCollection(nullptr)), 2u);
    fonts.ClearFonts();
    EXPECT_EQ(fonts.GetCollection(nullptr), nullptr);
    EXPECT_FALSE(fonts.HasFont(L"dejavu"));
}

TEST(MemoryFonts, StreamReadsStayInsideTheBytes) {
    // The stream is expected to hand out pointers into these bytes, as checked below.
    const uint8_t bytes[16] = {};
    ComPtr<Weft::FontFileStream> stream = utility::makeComObject<Weft::FontFileStream>(bytes, sizeof(bytes));
    const void* start = nullptr;
    void* context = nullptr;
    // A fragment passes only while offset plus size stays within the 16 bytes, so a zero-length
    // read at 16 passes and one at 17 fails. The two wrap cases make a naive sum land back inside
    // the buffer.
    struct Case {
        UINT64 offset, size;
        HRESULT expected;
    } cases[] = {{15, 1, S_OK},
                 {0, 16, S_OK},
                 {16, 0, S_OK},
                 {15, 2, E_FAIL},
                 {17, 0, E_FAIL},
                 // offset + size would wrap around to 15.
                 {16, ~UINT64{0}, E_FAIL},
                 {~UINT64{0}, 16, E_FAIL}};
    for (const Case& c : cases) {
        EXPECT_EQ(stream->ReadFileFragment(&start, c.offset, c.size, &context), c.expected)
            << c.offset << "+" << c.size;
        if (c.expected == S_OK) {
            EXPECT_EQ(start, bytes + c.offset);
        }
    }
    UINT64 size = 0;
    EXPECT_EQ(stream->GetFileSize(&size), S_OK);
    EXPECT_EQ(size, 16u);
}

TEST(MemoryFonts, FileKeysArePointerSized) {
    ComPtr<Weft::FontFileLoader> loader = utility::makeComObject<Weft::FontFileLoader>();
    MemoryFontCollection::FontFile entry{L"x", {1, 2, 3}};
    // The loader's key is the address of the entry itself, so the key size must equal a pointer's;
    // size 4 and a null key are refused.
    const MemoryFontCollection::FontFile* key = &entry;
    ComPtr<IDWriteFontFileStream> stream;
    EXPECT_EQ(loader->CreateStreamFromKey(&key, 4, &stream), E_INVALIDARG);
    EXPECT_EQ(loader->CreateStreamFromKey(nullptr, sizeof(key), &stream), E_INVALIDARG);
    ASSERT_EQ(loader->CreateStreamFromKey(&key, sizeof(key), &stream), S_OK);
    UINT64 size = 0;
    stream->GetFileSize(&size);
    // The entry's three data bytes give the stream a size of 3.
    EXPECT_EQ(size, 3u);
    ComPtr<IUnknown> unknown;
    // The loader answers for IUnknown but not for the stream interface it creates.
    EXPECT_EQ(loader->QueryInterface(IID_PPV_ARGS(&unknown)), S_OK);
    ComPtr<IDWriteFontFileStream> wrong;
    EXPECT_EQ(loader->QueryInterface(IID_PPV_ARGS(&wrong)), E_NOINTERFACE);
}

// Draws "H" in a format of the face from `collection` and counts the inked pixels.
int InkedPixels(IDWriteFontCollection* collection) {
    // A fresh manager and a 40 by 40 surface, cleared to zero, on each call; -1 marks a failure to
    // make the format or to run the pass.
    Weft::CWindowManagerUI manager;
    toolkit_test::PixelSurface surface(40, 40);
    ComPtr<IDWriteTextFormat> format;
    if (FAILED(Weft::GetDWriteFactory()->CreateTextFormat(kMemoryOnlyFace, collection, DWRITE_FONT_WEIGHT_NORMAL,
                                                          DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 28.0f,
                                                          L"zh-cn", &format))) {
        return -1;
    }
    const bool painted = toolkit_test::Paint(toolkit_test::Backend::kDirect2D, manager, surface, [&](HDC key) {
        // Inside the pass the HDC serves only as a key to the pass's render state, whose device
        // context does the drawing.
        ID2D1DeviceContext* context = Weft::CWindowManagerUI::FindRenderState(key)->deviceContext.Get();
        ComPtr<ID2D1SolidColorBrush> black;
        context->CreateSolidColorBrush(D2D1_COLOR_F{0, 0, 0, 1}, &black);
        context->DrawText(L"H", 1, format.Get(), D2D1_RECT_F{0, 0, 40, 40}, black.Get());
    });
    if (!painted) return -1;
    surface.SavePng(L"memory_font_text");
    int inked = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x)
            inked += toolkit_test::A(surface.At(x, y)) > 128 ? 1 : 0;
    }
    return inked;
}

TEST(MemoryFonts, TextDrawsFromAFaceThePrefixLacks) {
    tarnvex::test::ScopedMainThread mainThread;
    ComPtr<IDWriteFontCollection> system;
    ASSERT_HRESULT_SUCCEEDED(Weft::GetDWriteFactory()->GetSystemFontCollection(&system));
    UINT32 index = 0;
    BOOL exists = TRUE;
    system->FindFamilyName(kMemoryOnlyFace, &index, &exists);
    // With the face absent from the system collection, any ink can only come from the memory font.
    ASSERT_FALSE(exists) << "the prefix must not have the face";

    const std::string bytes = FontBytes();
    ASSERT_TRUE(Weft::AddMemoryFont(kMemoryOnlyFace, bytes.data(), bytes.size()));
    const ComPtr<IDWriteFontCollection> memory = Weft::GetMemoryFontCollection(kMemoryOnlyFace);
    ASSERT_NE(memory.Get(), nullptr);
    memory->FindFamilyName(kMemoryOnlyFace, &index, &exists);
    EXPECT_TRUE(exists);
    EXPECT_GT(InkedPixels(memory.Get()), 20);
}

// Keeps the glyph indices a layout draws; index 0 is the missing-glyph box.
class GlyphRecorder final : public utility::ComObject<IDWriteTextRenderer, IDWritePixelSnapping> {
public:
    std::vector<UINT16> glyphs;

    // Snapping stays on, with an identity transform and one pixel per DIP, so the layout draws at
    // its own coordinates.
    HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void*, BOOL* disabled) override {
        *disabled = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentTransform(void*, DWRITE_MATRIX* transform) override {
        *transform = DWRITE_MATRIX{1, 0, 0, 1, 0, 0};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void*, FLOAT* pixels) override {
        *pixels = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawGlyphRun(void*,
                                           FLOAT,
                                           FLOAT,
                                           DWRITE_MEASURING_MODE,
                                           const DWRITE_GLYPH_RUN* run,
                                           const DWRITE_GLYPH_RUN_DESCRIPTION*,
                                           IUnknown*) override {
        // Glyph indices of every run are appended in draw order; underlines, strikethroughs and
        // inline objects are ignored below.
        glyphs.insert(glyphs.end(), run->glyphIndices, run->glyphIndices + run->glyphCount);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawUnderline(void*, FLOAT, FLOAT, const DWRITE_UNDERLINE*, IUnknown*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawStrikethrough(void*, FLOAT, FLOAT, const DWRITE_STRIKETHROUGH*, IUnknown*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    DrawInlineObject(void*, FLOAT, FLOAT, IDWriteInlineObject*, BOOL, BOOL, IUnknown*) override {
        return S_OK;
    }
};

// Chinese names fill the program's lists whatever face the skin names: the
// skin's Chinese families, the toolkit's default range, a Latin face and a face only
// in memory must all end in real glyphs, through the family or through
// DirectWrite's fallback, never in boxes.
TEST(MemoryFonts, ChineseTextFindsGlyphsInEveryFace) {
    tarnvex::test::ScopedMainThread mainThread;
    const std::string bytes = FontBytes();
    // The result is not asserted; only the glyphs found below are checked.
    Weft::AddMemoryFont(kMemoryOnlyFace, bytes.data(), bytes.size());
    // Four UTF-16 code units, each expected to yield one glyph.
    static constexpr wchar_t kText[] = L"\x4E2D\x6587\x6E38\x620F";
    // The faces are a named Chinese family, the toolkit's range face 1, the prefix's Latin face
    // and the memory-only face.
    for (const wchar_t* face : {L"Microsoft YaHei", Weft::CWindowManagerUI::GetFontRangeFace(1),
                                toolkit_test::kPrefixLatinFace, kMemoryOnlyFace}) {
        const ComPtr<IDWriteTextFormat> format = Weft::MakeTextFormat(
            Weft::GetDWriteFactory().Get(), face, DWRITE_FONT_WEIGHT_NORMAL, false, 16.0f, L"zh-cn");
        ASSERT_NE(format.Get(), nullptr) << face;
        ComPtr<IDWriteTextLayout> layout;
        ASSERT_HRESULT_SUCCEEDED(Weft::GetDWriteFactory()->CreateTextLayout(kText, 4, format.Get(), 200, 40, &layout));
        const ComPtr<GlyphRecorder> recorder = utility::makeComObject<GlyphRecorder>();
        // Drawing through the recorder fills its glyph list; no drawing context is passed.
        ASSERT_HRESULT_SUCCEEDED(layout->Draw(nullptr, recorder.Get(), 0, 0));
        ASSERT_EQ(recorder->glyphs.size(), 4u) << face;
        // Glyph index 0 is the missing-glyph box, so none may appear, whether a glyph came from
        // the face or from fallback.
        EXPECT_EQ(std::count(recorder->glyphs.begin(), recorder->glyphs.end(), 0), 0) << face << ": boxes";
    }
}

}  // namespace
