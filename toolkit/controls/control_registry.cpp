#include "toolkit/controls/control_registry.h"

#include "toolkit/controls/activex/activex.h"
#include "toolkit/controls/activex/web_browser.h"
#include "toolkit/controls/basic/button.h"
#include "toolkit/controls/basic/gif_anim.h"
#include "toolkit/controls/basic/label.h"
#include "toolkit/controls/basic/option.h"
#include "toolkit/controls/basic/progress.h"
#include "toolkit/controls/basic/slider.h"
#include "toolkit/controls/basic/text.h"
#include "toolkit/controls/edit/date_time.h"
#include "toolkit/controls/edit/edit.h"
#include "toolkit/controls/edit/rich_edit.h"
#include "toolkit/controls/edit/simple_edit.h"
#include "toolkit/controls/layout/child_layout.h"
#include "toolkit/controls/layout/container.h"
#include "toolkit/controls/layout/horizontal_layout.h"
#include "toolkit/controls/layout/scroll_bar.h"
#include "toolkit/controls/layout/tab_layout.h"
#include "toolkit/controls/layout/tile_layout.h"
#include "toolkit/controls/layout/trans_bk_container.h"
#include "toolkit/controls/layout/vertical_layout.h"
#include "toolkit/controls/list/combo.h"
#include "toolkit/controls/list/list.h"
#include "toolkit/controls/list/list_element.h"
#include "toolkit/controls/list/list_header.h"
#include "toolkit/controls/list/tree_view.h"
#include "toolkit/core/control/control_classes.h"

namespace Weft {

namespace {

template <typename Control>
CControlUI* Make() {
    return new Control;
}

// The core asks each operation only of a control that answers the class's
// name, so the lookup finds it.
template <typename Control>
Control* As(CControlUI* control, const wchar_t* name) {
    return static_cast<Control*>(control->QueryInterfaceByName(name));
}

ControlClassOperations StockOperations() {
    ControlClassOperations operations;
    operations.treeNodeItemRow = [](CControlUI* node) -> CControlUI* {
        return As<CTreeNodeUI>(node, L"TreeNode")->GetItemRow();
    };
    operations.setButtonAttached = [](CControlUI* button, bool attached) {
        As<CButtonUI>(button, L"Button")->SetAttachedFlag(attached);
    };
    operations.isOptionSelected = [](CControlUI* option) { return As<COptionUI>(option, L"Option")->IsSelected(); };
    operations.selectOption = [](CControlUI* option, bool selected, bool sendNotify) {
        As<COptionUI>(option, L"Option")->Selected(selected, sendNotify);
    };
    operations.optionGroup = [](CControlUI* option) { return As<COptionUI>(option, L"Option")->GetGroup(); };
    operations.checkBoxChecked = [](CControlUI* checkBox) {
        return As<CCheckBoxUI>(checkBox, L"CheckBox")->GetCheck();
    };
    operations.setCheckBoxChecked = [](CControlUI* checkBox, bool checked) {
        As<CCheckBoxUI>(checkBox, L"CheckBox")->SetCheck(checked, true);
    };
    operations.isListItemSelected = [](CControlUI* item) { return AsListItem(item)->IsSelected(); };
    operations.selectListItem = [](CControlUI* item, bool select, bool sendNotify) {
        return AsListItem(item)->Select(select, sendNotify);
    };
    operations.listCurrentItem = [](CControlUI* owner) { return AsListOwner(owner)->GetCurSel(); };
    operations.richEditWantsTab = [](CControlUI* richEdit) {
        return As<CRichEditUI>(richEdit, L"RichEdit")->IsWantTab();
    };
    operations.automationValue = [](CControlUI* edit) {
        return As<IAutomationValueUI>(edit, L"IAutomationValue")->GetValue();
    };
    operations.setAutomationValue = [](CControlUI* edit, const wchar_t* text) {
        As<IAutomationValueUI>(edit, L"IAutomationValue")->SetValue(text);
    };
    operations.isEditReadOnly = [](CControlUI* edit) {
        if (auto* simple = As<CSimpleEdit>(edit, L"CSimpleEdit")) return simple->IsReadOnly();
        if (auto* native = As<CEditUI>(edit, L"Edit")) return native->IsReadOnly();
        if (auto* rich = As<CRichEditUI>(edit, L"RichEdit")) return rich->IsReadOnly();
        return false;
    };
    // Password fields hand out no text.
    operations.isEditPasswordMode = [](CControlUI* edit) {
        if (auto* simple = As<CSimpleEdit>(edit, L"CSimpleEdit")) return simple->IsPasswordMode();
        if (auto* native = As<CEditUI>(edit, L"Edit")) return native->IsPasswordMode();
        if (auto* rich = As<CRichEditUI>(edit, L"RichEdit")) return (rich->GetWinStyle() & ES_PASSWORD) != 0;
        return false;
    };
    return operations;
}

}  // namespace

void RegisterStockControls() {
    RegisterControlClass(L"Container", Make<CContainerUI>);
    RegisterControlClass(L"VerticalLayout", Make<CVerticalLayoutUI>);
    RegisterControlClass(L"HorizontalLayout", Make<CHorizontalLayoutUI>);
    RegisterControlClass(L"TileLayout", Make<CTileLayoutUI>);
    RegisterControlClass(L"TabLayout", Make<CTabLayoutUI>);
    RegisterControlClass(L"ChildLayout", Make<CChildLayoutUI>);
    RegisterControlClass(L"TransBkContainer", Make<CTransBkContainerUI>);
    RegisterControlClass(L"ScrollBar", Make<CScrollBarUI>);
    RegisterControlClass(L"Label", Make<CLabelUI>);
    RegisterControlClass(L"Text", Make<CTextUI>);
    RegisterControlClass(L"Button", Make<CButtonUI>);
    RegisterControlClass(L"Option", Make<COptionUI>);
    RegisterControlClass(L"CheckBox", Make<CCheckBoxUI>);
    RegisterControlClass(L"Progress", Make<CProgressUI>);
    RegisterControlClass(L"Slider", Make<CSliderUI>);
    RegisterControlClass(L"Combo", Make<CComboUI>);
    RegisterControlClass(L"List", Make<CListUI>);
    RegisterControlClass(L"ListHeader", Make<CListHeaderUI>);
    RegisterControlClass(L"ListHeaderItem", Make<CListHeaderItemUI>);
    RegisterControlClass(L"ListLabelElement", Make<CListLabelElementUI>);
    RegisterControlClass(L"ListTextElement", Make<CListTextElementUI>);
    RegisterControlClass(L"ListContainerElement", Make<CListContainerElementUI>);
    RegisterControlClass(L"ListHBoxElement", Make<CListHBoxElementUI>);
    RegisterControlClass(L"Edit", Make<CEditUI>);
    RegisterControlClass(L"DateTime", Make<CDateTimeUI>);
    RegisterControlClass(L"RichEdit", Make<CRichEditUI>);
    RegisterControlClass(L"TreeView", Make<CTreeViewUI>);
    RegisterControlClass(L"TreeNode", Make<CTreeNodeUI>);
    RegisterControlClass(L"CSimpleEdit", Make<CSimpleEdit>);
    RegisterControlClass(L"GifAnim", Make<CGifAnimUI>);
    RegisterControlClass(L"ActiveX", Make<CActiveXUI>);
    RegisterControlClass(L"WebBrowser", Make<CWebBrowserUI>);
    SetControlClassOperations(StockOperations());
}

}  // namespace Weft
