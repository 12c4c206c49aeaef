#pragma once

#include <windows.h>

namespace Weft {

// Unpacks the 7z skin package resource of the resource module into the
// in-memory package table, then loads the language table. A damaged package
// keeps the entries unpacked before the damage.
void LoadSkinArchiveResource(UINT id, const wchar_t* languageFileName);
// The same from a 7z file on disk.
void LoadSkinArchiveFile(const wchar_t* path, const wchar_t* languageFileName);

}  // namespace Weft
