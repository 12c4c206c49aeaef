/*
 * Fills the in-memory skin package from an archive, held either as a program resource or as a
 * file, and then loads the language table.
 */
#include "toolkit/core/skin/skin_loading.h"

#include <stddef.h>

#include <string>

#include "toolkit/core/archive/archive_extract.h"
#include "toolkit/core/skin/language_table.h"
#include "toolkit/core/skin/skin_resources.h"

namespace Weft {

namespace {

void AddEntry(const std::wstring& path, const unsigned char* data, size_t size) {
    AddArchiveFile(path.c_str(), data, size);
}

}  // namespace

void LoadSkinArchiveResource(UINT id, const wchar_t* languageFileName) {
    size_t size = 0;
    // A missing or empty resource skips the extraction, but the language table is still loaded.
    if (const void* data = FindArchiveResource(id, &size)) ExtractArchiveFromMemory(data, size, &AddEntry);
    LoadLanguageTable(languageFileName);
}

void LoadSkinArchiveFile(const wchar_t* path, const wchar_t* languageFileName) {
    ExtractArchiveFromFile(path, &AddEntry);
    LoadLanguageTable(languageFileName);
}

}  // namespace Weft
