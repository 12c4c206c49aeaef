#include "tests/toolkit/core/layout_doubles.h"

#include <algorithm>

#include "toolkit/core/control/container.h"
#include "toolkit/core/control/control_classes.h"

namespace toolkit_test {

namespace {

constexpr const wchar_t* kRegistered[] = {L"Container", L"VerticalLayout", L"HorizontalLayout", L"TileLayout", L"Label",
                                          L"Button",    L"GifAnim",        L"TreeView",         L"TreeNode"};

Weft::CControlUI* ItemRow(Weft::CControlUI* node) {
    return static_cast<TestTreeNode*>(node)->row();
}

std::wstring DescribeChildren(Weft::CControlUI* control) {
    auto* container = static_cast<Weft::IContainerUI*>(control->QueryInterfaceByName(L"IContainer"));
    if (container == nullptr) return L"";
    std::wstring text = L"[";
    for (int i = 0; i < container->GetCount(); ++i) {
        if (i > 0) text += L",";
        text += Describe(container->GetItemAtIndex(i));
    }
    return text + L"]";
}

}  // namespace

int& LayoutJournal::Live() {
    static int live = 0;
    return live;
}

std::vector<std::wstring>& LayoutJournal::Attributes() {
    static std::vector<std::wstring> attributes;
    return attributes;
}

Weft::CControlUI* RecordingCallback::CreateControl(const wchar_t* className) {
    m_asked.emplace_back(className);
    if (std::find(m_known.begin(), m_known.end(), className) == m_known.end()) return nullptr;
    return new TestLabel(L"Custom");
}

ScopedLayoutClasses::ScopedLayoutClasses() {
    LayoutJournal::Attributes().clear();
    Weft::RegisterControlClass(L"Container", []() -> Weft::CControlUI* { return new JournalContainer; });
    Weft::RegisterControlClass(L"VerticalLayout", []() -> Weft::CControlUI* { return new JournalContainer; });
    Weft::RegisterControlClass(L"HorizontalLayout", []() -> Weft::CControlUI* { return new JournalContainer; });
    Weft::RegisterControlClass(L"TileLayout", []() -> Weft::CControlUI* { return new JournalContainer(1); });
    Weft::RegisterControlClass(L"Label", []() -> Weft::CControlUI* { return new TestLabel(L"Label"); });
    Weft::RegisterControlClass(L"Button", []() -> Weft::CControlUI* { return new TestLabel(L"Button"); });
    Weft::RegisterControlClass(L"GifAnim", []() -> Weft::CControlUI* { return new TestLabel(L"GifAnim"); });
    Weft::RegisterControlClass(L"TreeView", []() -> Weft::CControlUI* { return new TestTreeView; });
    Weft::RegisterControlClass(L"TreeNode", []() -> Weft::CControlUI* { return new TestTreeNode; });
    Weft::SetControlClassOperations({.treeNodeItemRow = ItemRow, .richEditWantsTab = nullptr});
}

ScopedLayoutClasses::~ScopedLayoutClasses() {
    for (const wchar_t* name : kRegistered)
        Weft::RegisterControlClass(name, nullptr);
    Weft::SetControlClassOperations({});
}

std::wstring Describe(Weft::CControlUI* control) {
    if (control == nullptr) return L"";
    std::wstring text = control->GetName().IsEmpty() ? control->GetControlClass() : control->GetName().GetData();
    if (!control->GetText().IsEmpty()) text += L":" + std::wstring(control->GetText().GetData());
    if (control->GetCover() != nullptr) text += L"{" + Describe(control->GetCover()) + L"}";
    if (control->QueryInterfaceByName(L"TreeNode") != nullptr) {
        text += L"<" + DescribeChildren(static_cast<TestTreeNode*>(control)->row()) + L">";
    }
    return text + DescribeChildren(control);
}

}  // namespace toolkit_test
