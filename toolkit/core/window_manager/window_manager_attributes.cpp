/*
 * Parses window-level attributes from skin text into manager state and keeps the manager's
 * registries of message filters, accelerator translators, custom window attributes and per-class
 * default attribute lists. SetWindowAttribute sends one name/value pair to the matching setter,
 * and ApplyWindowAttributeList feeds it each pair of a list. Names that no setter or default color
 * claims end up in the custom attribute map. Default attribute lists live either in this manager's
 * map or in a process-wide map, and lookups try the manager's map first. Every member except
 * IsCaptionExcluded asserts that it runs on the main thread.
 */
#include <algorithm>
#include <cwchar>
#include <string>

#include "foundation/task/main_thread.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// The function-local static pointer is created on first call and never deleted, so no destructor
// runs at exit.
COwnedStringMap& SharedDefaultLists() {
    // Lives as long as the process: managers destroyed late still read it.
    static auto* lists = new COwnedStringMap();
    return *lists;
}

// Only a case-insensitive "true" yields true; "1", "yes" and any other text give false.
bool ReadBool(const wchar_t* value) {
    return _wcsicmp(value, L"true") == 0;
}

template <typename T>
void Append(std::vector<T*>& list, T* item) {
    // Null items are dropped and duplicates are kept, so a filter added twice is registered twice.
    if (item != nullptr) list.push_back(item);
}

template <typename T>
bool RemoveFirst(std::vector<T*>& list, T* item) {
    // Only the first match is removed, so a pointer added twice needs two removals; false means it
    // was not in the list.
    const auto found = std::find(list.begin(), list.end(), item);
    if (found == list.end()) return false;
    list.erase(found);
    return true;
}

struct ColorAttribute {
    const wchar_t* name;
    DefaultColor which;
};

// Names that set a default color; SetWindowAttribute scans this table only after every named case
// has failed to match.
constexpr ColorAttribute kColorAttributes[] = {
    {L"disabledfontcolor", DefaultColor::kDisabledText},
    {L"defaultfontcolor", DefaultColor::kText},
    {L"linkfontcolor", DefaultColor::kLink},
    {L"linkhoverfontcolor", DefaultColor::kLinkHover},
    {L"selectedcolor", DefaultColor::kSelectedBackground},
};

// Characters up to U+0020 count as blanks around an "excludecontrol" entry.
std::wstring TrimBlanks(const std::wstring& text) {
    // Example: " Edit\t" trims to "Edit"; text made only of blanks trims to an empty string.
    size_t first = 0;
    size_t last = text.size();
    while (first < last && text[first] <= L' ')
        ++first;
    while (last > first && text[last - 1] <= L' ')
        --last;
    return text.substr(first, last - first);
}

// An entry names the class as written, as "C<class>UI" or as "U<class>".
bool EntryNamesClass(const std::wstring& entry, const wchar_t* className) {
    // All comparisons ignore case: for class "Edit" the entries "edit", "CEditUI" and "uedit" all
    // match.
    if (_wcsicmp(entry.c_str(), className) == 0) return true;
    const size_t n = entry.size();
    // substr(1, n - 3) drops the leading C and the trailing UI: for "CEditUI" (n = 7) it keeps 4
    // characters, "Edit"; n >= 4 rules out "CUI", which would leave an empty name.
    if (n >= 4 && (entry[0] == L'C' || entry[0] == L'c') && (entry[n - 2] == L'U' || entry[n - 2] == L'u') &&
        (entry[n - 1] == L'I' || entry[n - 1] == L'i') && _wcsicmp(entry.substr(1, n - 3).c_str(), className) == 0) {
        return true;
    }
    // n >= 2 keeps a lone "U" from matching an empty class name.
    return n >= 2 && (entry[0] == L'U' || entry[0] == L'u') && _wcsicmp(entry.substr(1).c_str(), className) == 0;
}

}  // namespace

void CWindowManagerUI::AddMessageFilter(IMessageFilterUI* filter) {
    CHECK_ON_MAIN_THREAD();
    Append(m_aMessageFilters, filter);
}

bool CWindowManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) {
    CHECK_ON_MAIN_THREAD();
    return RemoveFirst(m_aMessageFilters, filter);
}

void CWindowManagerUI::AddPreMessageFilter(IMessageFilterUI* filter) {
    CHECK_ON_MAIN_THREAD();
    Append(m_aPreMessageFilters, filter);
}

bool CWindowManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter) {
    CHECK_ON_MAIN_THREAD();
    return RemoveFirst(m_aPreMessageFilters, filter);
}

void CWindowManagerUI::AddTranslateAccelerator(ITranslateAccelerator* translator) {
    CHECK_ON_MAIN_THREAD();
    Append(m_aTranslateAccelerators, translator);
}

bool CWindowManagerUI::RemoveTranslateAccelerator(ITranslateAccelerator* translator) {
    CHECK_ON_MAIN_THREAD();
    return RemoveFirst(m_aTranslateAccelerators, translator);
}

void CWindowManagerUI::SetWindowAttribute(const wchar_t* name, const wchar_t* value) {
    CHECK_ON_MAIN_THREAD();
    // A null name or value is ignored and never reaches the custom map.
    if (name == nullptr || value == nullptr) return;
    // Every other name matches case-insensitively.
    const auto is = [name](const wchar_t* known) { return _wcsicmp(name, known) == 0; };
    // Three names count only as written.
    const auto isExactly = [name](const wchar_t* known) { return wcscmp(name, known) == 0; };
    if (is(L"size")) {
        const SIZE size = ReadSizeValue(value);
        SetInitSize(size.cx, size.cy);
    } else if (is(L"sizebox")) {
        SetSizeBox(ReadRectValue(value));
    } else if (is(L"caption")) {
        SetCaptionRect(ReadRectValue(value));
    } else if (is(L"excludecontrol")) {
        SetExcludeControl(value);
    } else if (is(L"roundcorner")) {
        const SIZE size = ReadSizeValue(value);
        SetRoundCorner(size.cx, size.cy);
    } else if (is(L"mininfo")) {
        const SIZE size = ReadSizeValue(value);
        SetMinInfo(size.cx, size.cy);
    } else if (is(L"maxinfo")) {
        const SIZE size = ReadSizeValue(value);
        SetMaxInfo(size.cx, size.cy);
    } else if (is(L"showdirty")) {
        SetShowUpdateRect(ReadBool(value));
    } else if (isExactly(L"noactivate")) {
        SetNoActivate(ReadBool(value));
    } else if (is(L"opacity")) {
        // _wtoi reads a leading integer and the BYTE cast keeps its low 8 bits, so "300" becomes
        // 44 and non-numeric text becomes 0.
        SetOpacity(static_cast<BYTE>(_wtoi(value)));
    } else if (isExactly(L"layeredopacity")) {
        SetLayeredOpacity(static_cast<BYTE>(_wtoi(value)));
    } else if (isExactly(L"layeredimage")) {
        // A layered image clears the system round corner and makes the window layered before the
        // image itself is stored.
        SetSystemRoundCorner(false);
        SetLayered(true);
        SetLayeredImage(value);
    } else {
        // A matching color name stores the parsed hex color and returns, so color attributes never
        // reach the custom map.
        for (const ColorAttribute& color : kColorAttributes) {
            if (!is(color.name)) continue;
            SetDefaultColor(color.which, ReadHexColor(value), false);
            return;
        }
        // Every remaining name is kept as a custom attribute, readable through
        // GetWindowCustomAttribute.
        AddWindowCustomAttribute(name, value);
    }
}

void CWindowManagerUI::ApplyWindowAttributeList(const wchar_t* list) {
    CHECK_ON_MAIN_THREAD();
    // Pairs go through SetWindowAttribute in list order, so for setter-backed names a later
    // duplicate overrides an earlier one.
    ForEachAttributePair(list, [this](const wchar_t* name, const wchar_t* value) { SetWindowAttribute(name, value); });
}

void CWindowManagerUI::AddWindowCustomAttribute(const wchar_t* name, const wchar_t* value) {
    CHECK_ON_MAIN_THREAD();
    m_mWindowCustomAttrHash.AddFirst(name, value);
}

const CWeftString* CWindowManagerUI::GetWindowCustomAttribute(const wchar_t* name) {
    CHECK_ON_MAIN_THREAD();
    return m_mWindowCustomAttrHash.Find(name);
}

bool CWindowManagerUI::RemoveWindowCustomAttribute(const wchar_t* name) {
    CHECK_ON_MAIN_THREAD();
    return m_mWindowCustomAttrHash.Remove(name);
}

void CWindowManagerUI::RemoveAllWindowCustomAttributes() {
    CHECK_ON_MAIN_THREAD();
    m_mWindowCustomAttrHash.RemoveAll();
}

// With shared or m_forceShared set, the list goes to the process-wide map seen by every manager;
// otherwise it goes to this manager's map.
void CWindowManagerUI::AddDefaultAttributeList(const wchar_t* className, const wchar_t* list, bool shared) {
    CHECK_ON_MAIN_THREAD();
    (shared || m_forceShared ? SharedDefaultLists() : m_mDefaultAttrHash).Replace(className, list);
}

const wchar_t* CWindowManagerUI::GetDefaultAttributeList(const wchar_t* className) {
    CHECK_ON_MAIN_THREAD();
    // A list in the manager's own map shadows a shared list for the same class; nullptr when
    // neither map has one.
    const CWeftString* list = m_mDefaultAttrHash.Find(className);
    if (list == nullptr) list = SharedDefaultLists().Find(className);
    return list != nullptr ? list->GetData() : nullptr;
}

bool CWindowManagerUI::RemoveDefaultAttributeList(const wchar_t* className, bool shared) {
    CHECK_ON_MAIN_THREAD();
    // The map is chosen by the shared argument alone; m_forceShared is not consulted here.
    return (shared ? SharedDefaultLists() : m_mDefaultAttrHash).Remove(className);
}

void CWindowManagerUI::RemoveAllDefaultAttributeLists(bool shared) {
    CHECK_ON_MAIN_THREAD();
    (shared ? SharedDefaultLists() : m_mDefaultAttrHash).RemoveAll();
}

void CWindowManagerUI::SetInitSize(int cx, int cy) {
    CHECK_ON_MAIN_THREAD();
    // The stored size is DPI-scaled through ScaleValue, as are the min and max sizes below.
    m_szInitWindowSize = {ScaleValue(cx), ScaleValue(cy)};
    // Once a tree is attached the window's size is the user's and the layout's.
    if (m_pRoot == nullptr && m_window != nullptr) {
        ::SetWindowPos(m_window, nullptr, 0, 0, m_szInitWindowSize.cx, m_szInitWindowSize.cy,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
}

void CWindowManagerUI::SetCaptionRect(const RECT& rect) {
    CHECK_ON_MAIN_THREAD();
    m_rcCaption = ScaleRect(rect);
}

void CWindowManagerUI::SetRoundCorner(int cx, int cy) {
    CHECK_ON_MAIN_THREAD();
    // While the system draws round corners the request is dropped; the value is stored unscaled.
    if (!m_bSystemRoundCorner) m_szRoundCorner = {cx, cy};
}

void CWindowManagerUI::SetMinInfo(int cx, int cy) {
    CHECK_ON_MAIN_THREAD();
    m_szMinWindow = {ScaleValue(cx), ScaleValue(cy)};
}

void CWindowManagerUI::SetMaxInfo(int cx, int cy) {
    CHECK_ON_MAIN_THREAD();
    m_szMaxWindow = {ScaleValue(cx), ScaleValue(cy)};
}

bool CWindowManagerUI::IsCaptionExcluded(const wchar_t* className) const {
    if (className == nullptr) return false;
    // Button, Option and Text classes are always excluded, whatever the stored list says.
    for (const wchar_t* always : {L"Button", L"Option", L"Text"}) {
        if (_wcsicmp(className, always) == 0) return true;
    }
    // The list is split on commas, each entry trimmed and empty entries skipped, so "Edit,
    // ,CListUI" yields Edit and CListUI.
    const std::wstring list = m_sExcludeControl.GetData();
    size_t start = 0;
    // start <= size lets the segment after the last comma be read; an empty list yields one empty
    // entry and the loop ends with start at 1.
    while (start <= list.size()) {
        size_t comma = list.find(L',', start);
        if (comma == std::wstring::npos) comma = list.size();
        const std::wstring entry = TrimBlanks(list.substr(start, comma - start));
        if (!entry.empty() && EntryNamesClass(entry, className)) return true;
        start = comma + 1;
    }
    return false;
}

}  // namespace Weft
