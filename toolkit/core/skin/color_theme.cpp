/*
 * Keeps the theme's colour strings in one process-wide vector. SetColors fills it with the
 * program's defaults, or LoadFromFolder fills it from a colors.ini in a given folder, which Load
 * takes from GetModuleFolder. GetColor reads an entry back by index as hexadecimal AARRGGBB. A
 * table read from the file has one entry per key, in key order, with each missing key taking its
 * fallback. AlphaBlendNinePart stands apart: it draws a source as a nine-part grid, with fixed
 * corners and stretched edges and centre.
 */
#include "toolkit/core/skin/color_theme.h"

#include <windows.h>

#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/files/ufile.h"

namespace Weft {

namespace {

struct ThemeKey {
    const wchar_t* name;
    const wchar_t* fallback;  // for a key the file lacks
};

// The order here gives each colour its GetColor index, and the fallbacks are hexadecimal strings
// parsed the same way as values from the file.
const ThemeKey kThemeKeys[CColorImpl::kThemeColorCount] = {
    {L"mainToolbar", L"FF06061F"},    {L"mainContent", L"FF20203A"}, {L"mainToolbarPopup", L"FF1F1F39"},
    {L"toolbar", L"FF06061F"},        {L"content", L"FF20203A"},     {L"setupLeftBar", L"FF20203A"},
    {L"setupBottomBar", L"FF36364D"},
};

std::vector<std::wstring>& ThemeColors() {
    // Destroyed at exit: plain data of the UI thread. Empty until the program gives its
    // defaults or a theme file is read.
    static std::vector<std::wstring> colors;
    return colors;
}

}  // namespace

void CColorImpl::SetColors(std::vector<std::wstring> colors) {
    ThemeColors() = std::move(colors);
}

void CColorImpl::Load() {
    LoadFromFolder(GetModuleFolder().c_str());
}

std::wstring CColorImpl::GetModuleFolder() {
    return FolderOfModulePath(utility::ufile::getExePath());
}

std::wstring CColorImpl::FolderOfModulePath(std::wstring path) {
    // The trailing separator is dropped first, so "C:\app\" gives "C:\" as if it named a file; a
    // backslash is looked for before any slash.
    if (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    size_t separator = path.rfind(L'\\');
    if (separator == std::wstring::npos) separator = path.rfind(L'/');
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

bool CColorImpl::AlphaBlendNinePart(HDC dest,
                                    int width,
                                    int height,
                                    HDC source,
                                    int sourceWidth,
                                    int sourceHeight,
                                    int left,
                                    int top,
                                    int right,
                                    int bottom) {
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Columns and rows of the nine parts: where each starts and how wide or high it is,
    // in the destination and in the source.
    const int destX[3] = {0, left, width - right};
    // Example: width 100 with left 10 and right 20 gives columns starting at 0, 10 and 80 that are
    // 10, 70 and 20 wide.
    const int destW[3] = {left, width - left - right, right};
    const int sourceX[3] = {0, left, sourceWidth - right};
    const int sourceW[3] = {left, sourceWidth - left - right, right};
    const int destY[3] = {0, top, height - bottom};
    const int destH[3] = {top, height - top - bottom, bottom};
    const int sourceY[3] = {0, top, sourceHeight - bottom};
    const int sourceH[3] = {top, sourceHeight - top - bottom, bottom};
    bool drawn = true;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // An inset of 0 (or a middle squeezed to nothing) leaves its parts out.
            if (destW[column] <= 0 || destH[row] <= 0 || sourceW[column] <= 0 || sourceH[row] <= 0) continue;
            // The blend call comes before the &&, so a failed part does not skip the remaining
            // parts; drawn just turns false.
            drawn = ::GdiAlphaBlend(dest, destX[column], destY[row], destW[column], destH[row], source, sourceX[column],
                                    sourceY[row], sourceW[column], sourceH[row], blend) != FALSE &&
                    drawn;
        }
    }
    return drawn;
}

void CColorImpl::LoadFromFolder(const wchar_t* folder) {
    const std::wstring file = std::wstring(folder == nullptr ? L"" : folder) + L"colors.ini";
    // Without the file, the colours already set stay as they are.
    if (!utility::ufile::exists(file)) return;
    std::vector<std::wstring>& colors = ThemeColors();
    colors.clear();
    for (const ThemeKey& key : kThemeKeys) {
        wchar_t value[1024] = {};
        ::GetPrivateProfileStringW(L"setting", key.name, L"", value, 1024, file.c_str());
        // An empty result, from a missing or blank key, takes the key's fallback.
        colors.emplace_back(value[0] != L'\0' ? value : key.fallback);
    }
}

uint32_t CColorImpl::GetColor(int index) {
    const std::vector<std::wstring>& colors = ThemeColors();
    // An index outside the table, including any index while the table is empty, reads as 0, and so
    // does a string that wcstoul cannot parse.
    if (index < 0 || static_cast<size_t>(index) >= colors.size()) return 0;
    return static_cast<uint32_t>(wcstoul(colors[static_cast<size_t>(index)].c_str(), nullptr, 16));
}

}  // namespace Weft
