/*
 * Names the horizontal layout's class and answers interface queries for "HorizontalLayout" itself,
 * handing other names to the container's lookup.
 */
#include "toolkit/controls/layout/horizontal_layout.h"

#include <cwchar>

namespace Weft {

const wchar_t* CHorizontalLayoutUI::GetControlClass() const {
    return L"HorizontalLayout";
}

void* CHorizontalLayoutUI::QueryInterfaceByName(const wchar_t* name) {
    if (wcscmp(name, L"HorizontalLayout") == 0) return this;
    return CContainerUI::QueryInterfaceByName(name);
}

}  // namespace Weft
