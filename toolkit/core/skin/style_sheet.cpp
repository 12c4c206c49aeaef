/*
 * Keeps one table of named styles, each a map from attribute name to value. LoadStyleSheet fills
 * it from a "Styles" document: for each "Style" child it collects the attributes of that style's
 * "Property" children and stores them under the style's "name" attribute. SetStyle stores one set
 * directly, and GetStyle hands back a copy.
 */
#include "toolkit/core/skin/style_sheet.h"

#include <wchar.h>

#include "toolkit/core/skin/xml_markup.h"

namespace Weft {

namespace {

std::map<CWeftString, StyleAttributes>& StyleTable() {
    // Destroyed at exit: plain data of the UI thread.
    static std::map<CWeftString, StyleAttributes> table;
    return table;
}

// Case-insensitive, and false for a null name.
bool IsNamed(const wchar_t* actual, const wchar_t* expected) {
    return actual != nullptr && _wcsicmp(actual, expected) == 0;
}

const wchar_t* StyleName(const CXmlNode& style) {
    for (int i = 0; i < style.GetAttributeCount(); ++i) {
        if (IsNamed(style.GetAttributeName(i), L"name")) return style.GetAttributeValue(i);
    }
    return nullptr;
}

void ReadStyle(const CXmlNode& style) {
    const wchar_t* name = StyleName(style);
    if (name == nullptr) return;
    // A style read later under a name already present replaces that whole set; nothing is merged
    // across Style elements.
    StyleAttributes attributes;
    // Attributes of several Property elements merge into one set, and an attribute repeated later
    // overwrites the earlier value.
    for (CXmlNode child = style.GetFirstChild(); child.IsValid(); child = child.GetNextSibling()) {
        if (!IsNamed(child.GetName(), L"Property")) continue;
        for (int i = 0; i < child.GetAttributeCount(); ++i) {
            const wchar_t* attribute = child.GetAttributeName(i);
            if (*attribute != L'\0') attributes[CWeftString(attribute)] = child.GetAttributeValue(i);
        }
    }
    // A style without attributes leaves an earlier one of that name in place.
    if (!attributes.empty()) StyleTable()[CWeftString(name)] = attributes;
}

bool LoadSource(CXmlMarkup& markup, const XmlSource& source) {
    // A resource id names no typed resource here: the program passes file names.
    const wchar_t* text = source.GetText();
    if (text == nullptr) return false;
    // Text that starts with "<" is parsed as the document itself; anything else is taken as a skin
    // file name and read as UTF-8.
    if (*text == L'<') return markup.LoadText(text);
    return markup.LoadFromFile(text, CXmlMarkup::kUtf8);
}

}  // namespace

bool LoadStyleSheet(XmlSource source) {
    CXmlMarkup markup;
    if (!LoadSource(markup, source)) return false;
    const CXmlNode root = markup.GetRoot();
    // Root and child names are compared case-insensitively, and children other than Style are
    // skipped.
    if (!IsNamed(root.GetName(), L"Styles")) return false;
    for (CXmlNode style = root.GetFirstChild(); style.IsValid(); style = style.GetNextSibling()) {
        if (IsNamed(style.GetName(), L"Style")) ReadStyle(style);
    }
    return true;
}

StyleAttributes GetStyle(const wchar_t* name) {
    if (name == nullptr || *name == L'\0') return StyleAttributes();
    const auto& table = StyleTable();
    const auto found = table.find(CWeftString(name));
    return found == table.end() ? StyleAttributes() : found->second;
}

void SetStyle(const wchar_t* name, const StyleAttributes& attributes) {
    if (name == nullptr || *name == L'\0' || attributes.empty()) return;
    StyleTable()[CWeftString(name)] = attributes;
}

}  // namespace Weft
