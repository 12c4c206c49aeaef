/*
 * Checks the process-wide colour theme. Loading colors.ini from a folder fills seven indexed
 * colours, and indices out of range read 0. A missing file keeps the current theme, and colours
 * given through SetColors stand until a file replaces them. It also checks how the module's folder
 * is cut from a path, and that AlphaBlendNinePart copies corners unscaled while stretching edges
 * and centre. Pixels wraps a memory DIB so tests can write and read pixels by top-down
 * coordinates.
 */
#include "toolkit/core/skin/color_theme.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"
#include "toolkit/core/graphics/memory_surface.h"

namespace {

using tarnvex::test::TempFolder;
using tarnvex::test::WriteFileBytes;
using Weft::CColorImpl;

// Gives the temporary folder with a trailing backslash, the form LoadFromFolder is called with in
// every step below.
std::wstring FolderOf(const TempFolder& folder) {
    return folder.path() + L"\\";
}

// One test: the theme is process-wide and a loaded theme cannot be unloaded.
TEST(ColorTheme, DefaultsPartialFileAndMissingFile) {
    TempFolder empty;
    CColorImpl::LoadFromFolder(FolderOf(empty).c_str());
    // With no file loaded yet, each of the seven indices 0 to 6 reads 0; -1 and 7 lie outside the
    // table and read 0 too.
    for (int index = 0; index < 7; ++index)
        EXPECT_EQ(CColorImpl::GetColor(index), 0u) << "no theme file, no colour: " << index;
    EXPECT_EQ(CColorImpl::GetColor(-1), 0u);
    EXPECT_EQ(CColorImpl::GetColor(7), 0u);

    TempFolder partial;
    // content sets index 4 to FF123456 and toolbar is present but empty; no index in the expected
    // table reads 0, so an empty value does not write 0 over the loader's own value.
    WriteFileBytes(partial.file(L"colors.ini"), "[setting]\r\ncontent=FF123456\r\ntoolbar=\r\n");
    CColorImpl::LoadFromFolder(FolderOf(partial).c_str());
    const uint32_t expected[] = {0xFF06061F, 0xFF20203A, 0xFF1F1F39, 0xFF06061F, 0xFF123456, 0xFF20203A, 0xFF36364D};
    for (int index = 0; index < 7; ++index)
        EXPECT_EQ(CColorImpl::GetColor(index), expected[index]) << index;
    // Loading a file does not widen the table: 7 and -1 still read 0.
    EXPECT_EQ(CColorImpl::GetColor(7), 0u);
    EXPECT_EQ(CColorImpl::GetColor(-1), 0u);

    CColorImpl::LoadFromFolder(FolderOf(empty).c_str());
    EXPECT_EQ(CColorImpl::GetColor(4), 0xFF123456u) << "a missing file keeps the theme";

    TempFolder odd;
    // Lines end in a bare newline here; by the expectations, zz leaves its index at 0 and 1Fxyz is
    // read up to its first non-hex character as 0x1F, while index 4, not named in this file, no
    // longer holds FF123456.
    WriteFileBytes(odd.file(L"colors.ini"), "[setting]\nmainToolbar=zz\nmainContent=1Fxyz\n");
    CColorImpl::LoadFromFolder(FolderOf(odd).c_str());
    EXPECT_EQ(CColorImpl::GetColor(0), 0u);
    EXPECT_EQ(CColorImpl::GetColor(1), 0x1Fu);
    EXPECT_EQ(CColorImpl::GetColor(4), 0xFF20203Au);

    // Colours given before the load (as the program gives its defaults) stay without a
    // file and give way to one.
    CColorImpl::SetColors({L"FF000001", L"FF000002"});
    // Only two colours were given, so index 2 reads 0 while indices 0 and 1 keep the given values.
    CColorImpl::LoadFromFolder(FolderOf(empty).c_str());
    EXPECT_EQ(CColorImpl::GetColor(0), 0xFF000001u);
    EXPECT_EQ(CColorImpl::GetColor(1), 0xFF000002u);
    EXPECT_EQ(CColorImpl::GetColor(2), 0u);
    // A file that is found replaces the given colours.
    CColorImpl::LoadFromFolder(FolderOf(partial).c_str());
    EXPECT_EQ(CColorImpl::GetColor(0), 0xFF06061Fu);
    EXPECT_EQ(CColorImpl::GetColor(4), 0xFF123456u);
    // An empty list clears them again, so index 0 reads 0.
    CColorImpl::SetColors({});
    EXPECT_EQ(CColorImpl::GetColor(0), 0u);
}

TEST(ColorTheme, TheModuleFolderEndsAtTheLastSeparator) {
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
    } cases[] = {{L"C:\\app\\bin\\tarnvex.exe", L"C:\\app\\bin\\"},
                 {L"C:\\app/bin\\tarnvex.exe", L"C:\\app/bin\\"},
                 {L"C:/app/bin/tarnvex.exe", L"C:/app/bin/"},
                 {L"C:\\app\\bin\\", L"C:\\app\\"},
                 {L"tarnvex.exe", L""},
                 {L"", L""}};
    for (const Case& c : cases)
        EXPECT_EQ(CColorImpl::FolderOfModulePath(c.path), c.folder) << std::wstring(c.path).size();
    // The real module folder is checked against GetModuleFileNameW: it must end in a backslash,
    // start the module path and leave no backslash after it.
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring folder = CColorImpl::GetModuleFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'\\');
    EXPECT_EQ(std::wstring(self).rfind(folder, 0), 0u);
    EXPECT_EQ(std::wstring(self).find(L'\\', folder.size()), std::wstring::npos);
}

// A 32-bit surface whose pixels read top-down.
class Pixels {
public:
    // The DIB's rows are stored bottom-up, so At flips the row: with height 3, y = 0 lands at
    // memory row 2.
    Pixels(int width, int height, uint32_t fill) : width_(width), height_(height) {
        EXPECT_TRUE(surface_.CreateDib(nullptr, width, height));
        // Every one of the width * height pixels starts at fill.
        std::fill(surface_.Bits(), surface_.Bits() + width * height, fill);
    }
    uint32_t& At(int x, int y) { return surface_.Bits()[(height_ - 1 - y) * width_ + x]; }
    HDC Dc() const { return surface_.Dc(); }

private:
    int width_;
    int height_;
    Weft::CMemorySurface surface_;
};

TEST(ColorTheme, NinePartBlendKeepsTheCornersAndStretchesTheRest) {
    // A 3 x 3 source, one pixel per part; the top middle is fully transparent.
    Pixels source(3, 3, 0);
    const uint32_t parts[3][3] = {{0xFF000001, 0x00000000, 0xFF000003},
                                  {0xFF000004, 0xFF000005, 0xFF000006},
                                  {0xFF000007, 0xFF000008, 0xFF000009}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x)
            source.At(x, y) = parts[y][x];
    }
    Pixels dest(10, 8, 0xFFFFFFFF);
    ::GdiFlush();
    // The blend fills the 7 x 5 area at the destination's origin from the 3 x 3 source with
    // 1-pixel margins on all sides; GdiFlush around it makes GDI finish before the bits are
    // written or read directly.
    EXPECT_TRUE(CColorImpl::AlphaBlendNinePart(dest.Dc(), 7, 5, source.Dc(), 3, 3, 1, 1, 1, 1));
    ::GdiFlush();
    // With 1-pixel margins the corners land at x 0 and 6, y 0 and 4; columns 1 to 5 and rows 1 to
    // 3 take stretched parts, and x 7 or y 5 lie outside the area.
    struct Case {
        int x, y;
        uint32_t expected;
    } cases[] = {
        {0, 0, 0xFF000001},
        {6, 0, 0xFF000003},
        {0, 4, 0xFF000007},
        {6, 4, 0xFF000009},
        // Edges stretched along their length, the centre both ways.
        {0, 1, 0xFF000004},
        {0, 3, 0xFF000004},
        {6, 2, 0xFF000006},
        {1, 4, 0xFF000008},
        {5, 4, 0xFF000008},
        {1, 1, 0xFF000005},
        {5, 3, 0xFF000005},
        // The transparent part leaves what was there; outside the area nothing changes.
        {1, 0, 0xFFFFFFFF},
        {5, 0, 0xFFFFFFFF},
        {7, 2, 0xFFFFFFFF},
        {3, 5, 0xFFFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dest.At(c.x, c.y), c.expected) << c.x << "," << c.y;
}

}  // namespace
