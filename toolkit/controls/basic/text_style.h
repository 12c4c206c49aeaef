#pragma once

#include <windows.h>

namespace Weft {

// DrawText-style flags as the "align" and "valign" attributes of text controls
// and list items set them: where a value names several alignments, the one
// tested last wins.
UINT ApplyHorizontalAlign(UINT style, const wchar_t* value);
UINT ApplyVerticalAlign(UINT style, const wchar_t* value);

}  // namespace Weft
