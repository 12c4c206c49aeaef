#pragma once

#include "toolkit/core/base/weft_string.h"

namespace Weft {

// The language table ("multi_language.tsv"): texts by key for the current
// language, used to translate texts that begin with "@".

// Reads the file beside the program when it exists, else through the skin
// reader (skin folder, then package). Adds to the texts already loaded.
void LoadLanguageTable(const wchar_t* fileName);

// The key's text, or null when the key is absent.
const wchar_t* GetLanguageText(const wchar_t* key);
void SetLanguageText(const wchar_t* key, const wchar_t* text);
void RemoveLanguageText(const wchar_t* key);
void ClearLanguageTexts();
// The number of language columns of the file's first row.
int GetLanguageCount();
// Code and name of a language column; false leaves both unchanged.
bool GetLanguageInfo(int index, CWeftString& code, CWeftString& name);

// Replaces "@key" by the key's text when the table has the key.
void TranslateText(CWeftString& text);

}  // namespace Weft
