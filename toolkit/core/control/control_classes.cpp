/*
 * Maps layout element names to control classes through a fixed name table, and keeps what the
 * controls library registers against it. ClassIndex resolves a name, first through the aliases and
 * then against kClasses, to a slot that RegisterControlClass fills and CreateControlByClass calls;
 * "Control" bypasses the table and makes the base class directly. The operations part of the
 * registry is replaced in one piece by SetControlClassOperations, and each accessor forwards to
 * one pointer through Ask or Tell, answering a fixed fallback when the pointer or the control is
 * null.
 */
#include "toolkit/core/control/control_classes.h"

#include <windows.h>

#include <iterator>
#include <type_traits>

#include "foundation/task/main_thread.h"
#include "toolkit/core/control/control.h"

namespace Weft {

namespace {

// The classes, each under its main spelling.
constexpr const wchar_t* kClasses[] = {
    L"Container",
    L"VerticalLayout",
    L"HorizontalLayout",
    L"TileLayout",
    L"TabLayout",
    L"ChildLayout",
    L"TransBkContainer",
    L"Label",
    L"Text",
    L"Button",
    L"Option",
    L"CheckBox",
    L"Progress",
    L"Slider",
    L"ScrollBar",
    L"GifAnim",
    L"Edit",
    L"CSimpleEdit",
    L"RichEdit",
    L"DateTime",
    L"Combo",
    L"List",
    L"ListHeader",
    L"ListHeaderItem",
    L"ListTextElement",
    L"ListLabelElement",
    L"ListContainerElement",
    L"ListHBoxElement",
    L"TreeView",
    L"TreeNode",
    L"ActiveX",
    L"WebBrowser",
};
// Slots of Registry::factories run parallel to kClasses, so an entry's position is its class
// index.
constexpr int kClassCount = static_cast<int>(std::size(kClasses));

struct Alias {
    const wchar_t* name;
    const wchar_t* className;
};
constexpr Alias kAliases[] = {
    {L"VBox", L"VerticalLayout"},
    {L"HBox", L"HorizontalLayout"},
    {L"ComboBox", L"Combo"},
    {L"Tree", L"TreeView"},
};

constexpr wchar_t kBaseClass[] = L"Control";
constexpr wchar_t kExactClass[] = L"GifAnim";

wchar_t AsciiLower(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool SameName(const wchar_t* written, const wchar_t* tableName) {
    // A table name equal to kExactClass needs an exact, case-sensitive match: "GifAnim" matches,
    // "gifanim" does not.
    if (wcscmp(tableName, kExactClass) == 0) return wcscmp(written, tableName) == 0;
    // Every element of every layout is looked up here: two different ASCII first letters
    // settle most names without the locale-aware comparison.
    if (written[0] < 0x80 && AsciiLower(written[0]) != AsciiLower(tableName[0])) return false;
    // Reached only when the first letters agree or the written one is not ASCII; "Edit" against
    // "Text" already stopped above.
    return _wcsicmp(written, tableName) == 0;
}

// The index into kClasses of a table name or alias; -1 for any other name.
int ClassIndex(const wchar_t* name) {
    if (name == nullptr) return -1;
    // The loop does not stop on a match, but no main spelling equals an alias name, so at most one
    // substitution happens: "vbox" becomes "VerticalLayout" and then finds index 1.
    for (const Alias& alias : kAliases) {
        if (SameName(name, alias.name)) name = alias.className;
    }
    for (int i = 0; i < kClassCount; ++i) {
        if (SameName(name, kClasses[i])) return i;
    }
    return -1;
}

// The value-initialised factories leave every class unregistered until RegisterControlClass runs,
// and every operation starts null through its member initialiser.
struct Registry {
    ControlFactory factories[kClassCount] = {};
    ControlClassOperations operations;
};

Registry& TheRegistry() {
    // Filled at start-up and read until the process ends.
    static Registry registry;
    return registry;
}

}  // namespace

bool IsControlClassName(const wchar_t* elementName) {
    // Checks the name only: true even for a table class with no registered factory, for which
    // CreateControlByClass answers null.
    return elementName != nullptr && (_wcsicmp(elementName, kBaseClass) == 0 || ClassIndex(elementName) >= 0);
}

bool RegisterControlClass(const wchar_t* className, ControlFactory factory) {
    CHECK_ON_MAIN_THREAD();
    const int index = ClassIndex(className);
    if (index < 0) return false;
    // An alias and its main spelling share one slot, so registering "VBox" replaces the
    // "VerticalLayout" factory; a null factory empties the slot.
    TheRegistry().factories[index] = factory;
    return true;
}

CControlUI* CreateControlByClass(const wchar_t* elementName) {
    CHECK_ON_MAIN_THREAD();
    // The base class needs no registration and is matched with _wcsicmp directly, outside the
    // table.
    if (elementName != nullptr && _wcsicmp(elementName, kBaseClass) == 0) return new CControlUI;
    const int index = ClassIndex(elementName);
    if (index < 0 || TheRegistry().factories[index] == nullptr) return nullptr;
    return TheRegistry().factories[index]();
}

void SetControlClassOperations(const ControlClassOperations& operations) {
    CHECK_ON_MAIN_THREAD();
    // Replaces the whole set: any member left null in operations clears one registered before.
    TheRegistry().operations = operations;
}

namespace {

// Calls the registered operation on a control; `missing` answers without one.
template <typename R, typename... Args, typename... Passed>
R Ask(R (*ControlClassOperations::*member)(CControlUI*, Args...),
      std::type_identity_t<R> missing,
      CControlUI* control,
      Passed... args) {
    // The field is read on each call, so a later SetControlClassOperations takes effect at once;
    // type_identity_t keeps missing out of deduction, so R comes from the member alone and nullptr
    // or -1 convert to it.
    const auto operation = TheRegistry().operations.*member;
    return operation != nullptr && control != nullptr ? operation(control, args...) : missing;
}

template <typename... Args, typename... Passed>
void Tell(void (*ControlClassOperations::*member)(CControlUI*, Args...), CControlUI* control, Passed... args) {
    // Same lookup as Ask for operations that return nothing; with no operation or a null control
    // the call is dropped.
    const auto operation = TheRegistry().operations.*member;
    if (operation != nullptr && control != nullptr) operation(control, args...);
}

}  // namespace

CControlUI* GetTreeNodeItemRow(CControlUI* treeNode) {
    return Ask(&ControlClassOperations::treeNodeItemRow, nullptr, treeNode);
}

bool IsRichEditWantTab(CControlUI* richEdit) {
    return Ask(&ControlClassOperations::richEditWantsTab, false, richEdit);
}

void SetButtonAttached(CControlUI* button, bool attached) {
    Tell(&ControlClassOperations::setButtonAttached, button, attached);
}

bool IsOptionSelected(CControlUI* option) {
    return Ask(&ControlClassOperations::isOptionSelected, false, option);
}

void SelectOption(CControlUI* option, bool selected, bool sendNotify) {
    Tell(&ControlClassOperations::selectOption, option, selected, sendNotify);
}

CWeftString GetOptionGroupName(CControlUI* option) {
    return Ask(&ControlClassOperations::optionGroup, CWeftString(), option);
}

bool IsCheckBoxChecked(CControlUI* checkBox) {
    return Ask(&ControlClassOperations::checkBoxChecked, false, checkBox);
}

void SetCheckBoxChecked(CControlUI* checkBox, bool checked) {
    Tell(&ControlClassOperations::setCheckBoxChecked, checkBox, checked);
}

bool IsListItemSelected(CControlUI* item) {
    return Ask(&ControlClassOperations::isListItemSelected, false, item);
}

bool SelectListItem(CControlUI* item, bool select, bool sendNotify) {
    return Ask(&ControlClassOperations::selectListItem, false, item, select, sendNotify);
}

int GetListCurrentItem(CControlUI* owner) {
    // -1 without an operation, the same value the operation gives for no current row.
    return Ask(&ControlClassOperations::listCurrentItem, -1, owner);
}

CWeftString GetAutomationValue(CControlUI* edit) {
    return Ask(&ControlClassOperations::automationValue, CWeftString(), edit);
}

void SetAutomationValue(CControlUI* edit, const wchar_t* value) {
    Tell(&ControlClassOperations::setAutomationValue, edit, value);
}

bool IsEditReadOnly(CControlUI* edit) {
    return Ask(&ControlClassOperations::isEditReadOnly, false, edit);
}

bool IsEditPasswordMode(CControlUI* edit) {
    return Ask(&ControlClassOperations::isEditPasswordMode, false, edit);
}

}  // namespace Weft
