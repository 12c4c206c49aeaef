#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

namespace Weft {

// The colour theme: seven colours that controls take by index ("bkcolorIndex"),
// each eight hexadecimal digits, alpha first. The toolkit alone starts without any
// (every index gives no colour); the program fills in its defaults before the
// window manager's start-up reads the optional "colors.ini" beside the program.
// UI thread only.
class CColorImpl {
public:
    static constexpr int kThemeColorCount = 7;

    virtual ~CColorImpl() = default;

    // Replaces the theme's colours by these.
    static void SetColors(std::vector<std::wstring> colors);
    // Reads "colors.ini" from the program's folder.
    static void Load();
    // Reads "colors.ini" from `folder` (ending in a separator). A missing file
    // leaves the theme as it was; otherwise every colour the file lacks takes
    // its default.
    static void LoadFromFolder(const wchar_t* folder);
    // The ARGB colour of a theme index; 0 (no colour) outside the theme.
    static uint32_t GetColor(int index);

    // The program's folder, ending in its separator.
    static std::wstring GetModuleFolder();
    // The folder of a module path: cut after its last backslash, or its last "/"
    // when it has none, once a trailing separator is dropped; "" without either.
    static std::wstring FolderOfModulePath(std::wstring path);

    // Draws a source picture of sourceWidth x sourceHeight onto the area of
    // width x height at the origin of `dest` in nine parts: the corners of the
    // left, top, right and bottom insets unscaled, the edges stretched along
    // their length and the centre both ways, each part with its pixels' own
    // alpha at full opacity. False when a part could not be drawn.
    static bool AlphaBlendNinePart(HDC dest,
                                   int width,
                                   int height,
                                   HDC source,
                                   int sourceWidth,
                                   int sourceHeight,
                                   int left,
                                   int top,
                                   int right,
                                   int bottom);
};

}  // namespace Weft
