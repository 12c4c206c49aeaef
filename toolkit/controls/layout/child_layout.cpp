/*
 * Builds its only child from the layout file named by "xmlfile" when initialised, through
 * CLayoutBuilder with this control's manager.
 */
#include "toolkit/controls/layout/child_layout.h"

#include <cwchar>

#include "toolkit/core/skin/layout_builder.h"

namespace Weft {

const wchar_t* CChildLayoutUI::GetControlClass() const {
    return L"ChildLayout";
}

void* CChildLayoutUI::QueryInterfaceByName(const wchar_t* name) {
    if (wcscmp(name, L"ChildLayout") == 0) return this;
    return CControlUI::QueryInterfaceByName(name);
}

void CChildLayoutUI::Init() {
    if (m_pstrXMLFile.IsEmpty()) return;
    CLayoutBuilder builder;
    CControlUI* root = builder.Create(m_pstrXMLFile.GetData(), nullptr, nullptr, m_pManager, nullptr);
    // If building fails or Add refuses the root, the root is deleted and the children are removed,
    // so the container is left empty rather than half-built.
    if (root == nullptr || !Add(root)) {
        if (root != nullptr) root->Delete();
        RemoveAll();
    }
}

void CChildLayoutUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    if (wcscmp(name, L"xmlfile") == 0) {
        SetChildLayoutXML(value);
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

}  // namespace Weft
