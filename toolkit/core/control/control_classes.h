#pragma once

#include "toolkit/core/base/weft_string.h"

namespace Weft {

class CControlUI;

// The control classes that layouts create by element name. The core knows the
// names; the controls library, which lies above the core, registers the class
// behind each of them at start-up (tests register their own). UI thread only.

using ControlFactory = CControlUI* (*)();

// Whether a layout element of this name creates a control class of the table:
// names compare without regard to case, except "GifAnim", which must be written
// exactly so. "Control" is the control base itself.
bool IsControlClassName(const wchar_t* elementName);

// Sets the factory behind a table name; an alias ("VBox") names the same class
// as its main spelling ("VerticalLayout"). A null factory unregisters the class.
// False for a name outside the table and for "Control", which is always the base.
bool RegisterControlClass(const wchar_t* className, ControlFactory factory);

// A new control for a table name, with default settings and no owner yet; null
// for other names and for classes nobody registered.
CControlUI* CreateControlByClass(const wchar_t* elementName);

// Operations on controls of the library's classes that the core calls without
// knowing those classes. A missing operation answers null or false.
struct ControlClassOperations {
    // The item row of a tree node: the container that holds the controls of
    // the node's own line.
    CControlUI* (*treeNodeItemRow)(CControlUI* treeNode) = nullptr;
    // Whether a rich edit keeps the Tab key for itself instead of the focus walk.
    bool (*richEditWantsTab)(CControlUI* richEdit) = nullptr;

    // The states that decorates and UI Automation read and change. Each is
    // asked only of a control that answers the matching name to
    // QueryInterfaceByName ("Button", "Option", "CheckBox", "IListItem",
    // "IListOwner", "IAutomationValue"; the edit flags of any of
    // "IAutomationValue", "Edit" and "RichEdit").
    // While set, the button sends "btnmouseenter" and "btnmouseleave".
    void (*setButtonAttached)(CControlUI* button, bool attached) = nullptr;
    bool (*isOptionSelected)(CControlUI* option) = nullptr;
    void (*selectOption)(CControlUI* option, bool selected, bool sendNotify) = nullptr;
    // Empty when the option belongs to no group.
    CWeftString (*optionGroup)(CControlUI* option) = nullptr;
    bool (*checkBoxChecked)(CControlUI* checkBox) = nullptr;
    void (*setCheckBoxChecked)(CControlUI* checkBox, bool checked) = nullptr;
    bool (*isListItemSelected)(CControlUI* item) = nullptr;
    // False when the item declines.
    bool (*selectListItem)(CControlUI* item, bool select, bool sendNotify) = nullptr;
    // The index of the owner's current row, -1 for none.
    int (*listCurrentItem)(CControlUI* owner) = nullptr;
    CWeftString (*automationValue)(CControlUI* edit) = nullptr;
    void (*setAutomationValue)(CControlUI* edit, const wchar_t* value) = nullptr;
    bool (*isEditReadOnly)(CControlUI* edit) = nullptr;
    bool (*isEditPasswordMode)(CControlUI* edit) = nullptr;
};

void SetControlClassOperations(const ControlClassOperations& operations);
CControlUI* GetTreeNodeItemRow(CControlUI* treeNode);
bool IsRichEditWantTab(CControlUI* richEdit);
void SetButtonAttached(CControlUI* button, bool attached);
bool IsOptionSelected(CControlUI* option);
void SelectOption(CControlUI* option, bool selected, bool sendNotify);
CWeftString GetOptionGroupName(CControlUI* option);
bool IsCheckBoxChecked(CControlUI* checkBox);
void SetCheckBoxChecked(CControlUI* checkBox, bool checked);
bool IsListItemSelected(CControlUI* item);
bool SelectListItem(CControlUI* item, bool select, bool sendNotify);
int GetListCurrentItem(CControlUI* owner);
CWeftString GetAutomationValue(CControlUI* edit);
void SetAutomationValue(CControlUI* edit, const wchar_t* value);
bool IsEditReadOnly(CControlUI* edit);
bool IsEditPasswordMode(CControlUI* edit);

}  // namespace Weft
