/*
 * Reaches a control's option interface by name to read or set its selection, doing nothing for
 * null controls or controls that are not options.
 */
#include "app/main_frame/option_access.h"

#include "toolkit/controls/basic/option.h"

namespace option_access {

namespace {

Weft::COptionUI* AsOption(Weft::CControlUI* control) {
    return control != nullptr ? static_cast<Weft::COptionUI*>(control->QueryInterfaceByName(L"Option")) : nullptr;
}

}  // namespace

bool IsSelected(Weft::CControlUI* control) {
    Weft::COptionUI* option = AsOption(control);
    return option != nullptr && option->IsSelected();
}

void Select(Weft::CControlUI* control) {
    if (Weft::COptionUI* option = AsOption(control)) option->Selected(true, true);
}

}  // namespace option_access
