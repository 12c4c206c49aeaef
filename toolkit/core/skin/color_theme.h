#pragma once

#include <stdint.h>

namespace Weft {

// The colour theme: seven colours that controls take by index ("bkcolorIndex"),
// read from an optional "colors.ini" beside the program; without it every index
// gives no colour.
class CColorImpl {
public:
    static constexpr int kThemeColorCount = 7;

    virtual ~CColorImpl() = default;

    // Reads "colors.ini" from the program's folder.
    static void Load();
    // Reads "colors.ini" from `folder` (ending in a separator). A missing file
    // leaves the theme as it was; otherwise every colour the file lacks takes
    // its default.
    static void LoadFromFolder(const wchar_t* folder);
    // The ARGB colour of a theme index; 0 (no colour) outside the theme.
    static uint32_t GetColor(int index);
};

}  // namespace Weft
