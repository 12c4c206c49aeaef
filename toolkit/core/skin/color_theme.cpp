#include "toolkit/core/skin/color_theme.h"

#include <windows.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "foundation/files/ufile.h"

namespace Weft {

namespace {

struct ThemeKey {
    const wchar_t* name;
    const wchar_t* fallback;  // for a key the file lacks
};

const ThemeKey kThemeKeys[CColorImpl::kThemeColorCount] = {
    {L"mainToolbar", L"FF06061F"},    {L"mainContent", L"FF20203A"}, {L"mainToolbarPopup", L"FF1F1F39"},
    {L"toolbar", L"FF06061F"},        {L"content", L"FF20203A"},     {L"setupLeftBar", L"FF20203A"},
    {L"setupBottomBar", L"FF36364D"},
};

std::vector<std::wstring>& ThemeColors() {
    // Destroyed at exit: plain data of the UI thread. Empty until a theme file is read.
    static std::vector<std::wstring> colors;
    return colors;
}

}  // namespace

void CColorImpl::Load() {
    LoadFromFolder(utility::ufile::getExeDir().c_str());
}

void CColorImpl::LoadFromFolder(const wchar_t* folder) {
    const std::wstring file = std::wstring(folder == nullptr ? L"" : folder) + L"colors.ini";
    if (!utility::ufile::exists(file)) return;
    std::vector<std::wstring>& colors = ThemeColors();
    colors.clear();
    for (const ThemeKey& key : kThemeKeys) {
        wchar_t value[1024] = {};
        ::GetPrivateProfileStringW(L"setting", key.name, L"", value, 1024, file.c_str());
        colors.emplace_back(value[0] != L'\0' ? value : key.fallback);
    }
}

uint32_t CColorImpl::GetColor(int index) {
    const std::vector<std::wstring>& colors = ThemeColors();
    if (index < 0 || static_cast<size_t>(index) >= colors.size()) return 0;
    return static_cast<uint32_t>(wcstoul(colors[static_cast<size_t>(index)].c_str(), nullptr, 16));
}

}  // namespace Weft
