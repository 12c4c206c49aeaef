/*
 * Names the vertical linear layout "VerticalLayout" and answers interface lookups for that name
 * before the container does.
 */
#include "toolkit/controls/layout/vertical_layout.h"

#include <cwchar>

namespace Weft {

const wchar_t* CVerticalLayoutUI::GetControlClass() const {
    return L"VerticalLayout";
}

void* CVerticalLayoutUI::QueryInterfaceByName(const wchar_t* name) {
    if (wcscmp(name, L"VerticalLayout") == 0) return this;
    return CContainerUI::QueryInterfaceByName(name);
}

}  // namespace Weft
