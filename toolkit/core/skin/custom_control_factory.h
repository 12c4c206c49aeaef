#pragma once

#include "toolkit/core/skin/layout_builder.h"

namespace Weft {
class CControlUI;
}

// The program's own control classes, which the layout builder does not know: a window's
// builder callback asks here for element names outside the stock table. Names match
// without regard to letter case. Filled at start-up before the message loop runs and
// only read afterwards; UI thread only, no lock.

// Returns a new control, owned by the caller.
using CustomControlCreator = Weft::CControlUI* (*)();

// Ignores a null name or creator; a second registration of a name replaces the first.
void RegisterCustomControl(const wchar_t* name, CustomControlCreator creator);
// Null for a null or unregistered name.
Weft::CControlUI* CreateCustomControl(const wchar_t* name);

// The builder callback of windows that take the custom classes and nothing else: the
// dialogs and popups built from layouts of their own.
class CreateControlHelper : public Weft::IDialogBuilderCallback {
public:
    Weft::CControlUI* CreateControl(const wchar_t* className) override;
};
