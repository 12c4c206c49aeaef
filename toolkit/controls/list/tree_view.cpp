/*
 * Builds a tree on top of a flat list. Every node is a list row, and a node's children are further
 * rows placed directly after it and its earlier descendants, in depth-first order. Each node also
 * keeps pointers to its children, its parent and its view, and node-side add and remove calls
 * forward row changes to the view, which inserts or removes whole subtrees. When a node becomes a
 * row, the view subscribes to the node and to its folder button and check box. Those handlers show
 * or hide descendant rows and copy check states down the subtree.
 */
#include "toolkit/controls/list/tree_view.h"

#include <algorithm>
#include <cwchar>

#include "toolkit/controls/basic/label.h"
#include "toolkit/controls/basic/option.h"
#include "toolkit/controls/layout/horizontal_layout.h"
#include "toolkit/controls/list/list_header.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// Default fixed sizes of a node row and of its folder button and check box.
constexpr int kNodeWidth = 250;
constexpr int kNodeHeight = 18;
constexpr int kButtonWidth = 18;
// The indentation line: this much per level, plus its own width.
constexpr int kIndentPerLevel = 16;
constexpr int kLineWidth = 2;

CTreeNodeUI* AsTreeNode(CControlUI* control) {
    return control != nullptr ? static_cast<CTreeNodeUI*>(control->QueryInterfaceByName(L"TreeNode")) : nullptr;
}

// Matches the reported class name without regard to case, whereas AsTreeNode asks for the
// interface. A control that answers TreeNode but reports another class passes AsTreeNode and fails
// here.
bool IsTreeNodeClass(CControlUI* control) {
    return control != nullptr && _wcsicmp(control->GetControlClass(), L"TreeNode") == 0;
}

// The node whose button sent a notification: the button's parent's parent.
CTreeNodeUI* NodeOfButton(CControlUI* button) {
    // Each button sits in the node's horizontal layout, which the node holds directly, hence two
    // steps up.
    CControlUI* horiz = button != nullptr ? button->GetParent() : nullptr;
    return AsTreeNode(horiz != nullptr ? horiz->GetParent() : nullptr);
}

// The four item text colours, read alike by nodes and the tree view; false for other names.
template <typename Target>
bool ApplyItemColor(Target& target, const CWeftString& name, const wchar_t* value) {
    const uint32_t color = ReadHexColor(value);
    if (name == L"itemtextcolor") {
        target.SetItemTextColor(color);
    } else if (name == L"itemhottextcolor") {
        target.SetItemHotTextColor(color);
    } else if (name == L"selitemtextcolor") {
        target.SetSelItemTextColor(color);
    } else if (name == L"selitemhottextcolor") {
        target.SetSelItemHotTextColor(color);
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Nodes ----------------------------------------------------------------------

CTreeNodeUI::CTreeNodeUI(CTreeNodeUI* parent) {
    // A root node keeps level 0 and a hidden indentation line. A parent supplies only the level,
    // the indentation and the back link; the parent's child list is filled later by AddChildNode
    // or AddChildNodeAt.
    SetFixedWidthRaw(kNodeWidth);
    SetFixedHeightRaw(kNodeHeight);
    m_pHoriz = new CHorizontalLayoutUI;
    m_pFolderButton = new CCheckBoxUI;
    m_pDottedLine = new CLabelUI;
    m_pCheckBox = new CCheckBoxUI;
    m_pItemButton = new COptionUI;
    m_pFolderButton->SetFixedWidthRaw(kButtonWidth);
    m_pCheckBox->SetFixedWidthRaw(kButtonWidth);
    m_pDottedLine->SetFixedWidthRaw(kLineWidth);
    m_pDottedLine->SetVisible(false);
    m_pCheckBox->SetVisible(false);
    m_pItemButton->SetAttribute(L"align", L"left");
    // Clicks on the text reach the node.
    m_pItemButton->SetMouseEnabled(false);
    if (parent != nullptr) {
        m_pDottedLine->SetVisible(parent->m_pDottedLine->IsVisible());
        m_iTreeLevel = parent->m_iTreeLevel + 1;
        m_pDottedLine->SetFixedWidthRaw(kIndentPerLevel * m_iTreeLevel + kLineWidth);
        m_pParentTreeNode = parent;
    }
    // Left-to-right order of the node's line: indentation, folder button, check box, text.
    m_pHoriz->Add(m_pDottedLine);
    m_pHoriz->Add(m_pFolderButton);
    m_pHoriz->Add(m_pCheckBox);
    m_pHoriz->Add(m_pItemButton);
    CContainerUI::Add(m_pHoriz);
}

const wchar_t* CTreeNodeUI::GetControlClass() const {
    return L"TreeNode";
}

void* CTreeNodeUI::QueryInterfaceByName(const wchar_t* name) {
    if (wcscmp(name, L"TreeNode") == 0) return this;
    return CListContainerElementUI::QueryInterfaceByName(name);
}

void CTreeNodeUI::DoEvent(ControlEvent& event) {
    // While the node's mouse is disabled, mouse events go to the owning list, or to the container
    // handling when there is no owner, and skip the node's own handling below.
    if (!IsMouseEnabled() && IsMouseEventKind(event.Type)) {
        if (m_pOwner != nullptr) {
            m_pOwner->DoEvent(event);
        } else {
            CContainerUI::DoEvent(event);
        }
        return;
    }
    CListContainerElementUI::DoEvent(event);
    switch (event.Type) {
        case kEventDoubleClick:
            if (!IsEnabled()) break;
            // The tree view's OnDBClickItem reacts to this message type by toggling the folder.
            if (m_pManager != nullptr) m_pManager->SendNotify(this, L"itemdbclick");
            InvalidateItem();
            break;
        case kEventMouseEnter:
            if (!IsEnabled()) {
                m_pItemButton->SetTextColor(m_pItemButton->GetDisabledTextColor());
            } else if (m_bSelected && m_dwSelItemHotTextColor != 0) {
                m_pItemButton->SetTextColor(m_dwSelItemHotTextColor);
            } else {
                m_pItemButton->SetTextColor(m_dwItemHotTextColor);
            }
            break;
        case kEventMouseLeave:
            if (!IsEnabled()) {
                m_pItemButton->SetTextColor(m_pItemButton->GetDisabledTextColor());
            } else if (m_bSelected) {
                // Likewise, a zero selected colour leaves the current text colour in place.
                if (m_dwSelItemTextColor != 0) m_pItemButton->SetTextColor(m_dwSelItemTextColor);
            } else {
                m_pItemButton->SetTextColor(m_dwItemTextColor);
            }
            break;
        default:
            break;
    }
}

void CTreeNodeUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    const CWeftString n(name);
    if (n == L"text") {
        SetItemText(value);
    } else if (n == L"horizattr") {
        m_pHoriz->ApplyAttributeList(value);
    } else if (n == L"dotlineattr") {
        m_pDottedLine->ApplyAttributeList(value);
    } else if (n == L"folderattr") {
        m_pFolderButton->ApplyAttributeList(value);
    } else if (n == L"checkboxattr") {
        m_pCheckBox->ApplyAttributeList(value);
    } else if (n == L"itemattr") {
        m_pItemButton->ApplyAttributeList(value);
    } else if (!ApplyItemColor(*this, n, value)) {
        CListContainerElementUI::SetAttribute(name, value);
    }
}

bool CTreeNodeUI::Add(CControlUI* control) {
    if (IsTreeNodeClass(control)) return AddChildNode(control);
    return CListContainerElementUI::Add(control);
}

bool CTreeNodeUI::AddAt(CControlUI* control, int index) {
    // Unlike Add, this takes tree nodes only and returns false for any other control.
    return AddChildNodeAt(control, index);
}

bool CTreeNodeUI::Select(bool select, bool triggerEvent) {
    const bool result = CListContainerElementUI::Select(select, triggerEvent);
    // The text colour follows the new selection state at once; hover colours are applied later by
    // DoEvent.
    m_pItemButton->SetTextColor(m_bSelected ? m_dwSelItemTextColor : m_dwItemTextColor);
    return result;
}

void CTreeNodeUI::Attach(CTreeNodeUI* child) {
    // Unlike the constructor, attaching always shows the child's indentation line.
    child->m_pDottedLine->SetVisible(true);
    child->m_iTreeLevel = m_iTreeLevel + 1;
    child->m_pDottedLine->SetFixedWidthRaw(kIndentPerLevel * child->m_iTreeLevel + kLineWidth);
    child->m_pParentTreeNode = this;
    // Child item buttons join the parent's option group.
    child->m_pItemButton->SetGroup(m_pItemButton->GetGroup());
    // The view is still null when the parent is not yet a row; InsertNodeAt sets it again once
    // rows exist.
    child->m_pTreeView = m_pTreeView;
}

int CTreeNodeUI::RowAfterLastDescendant() {
    // Needs m_pTreeView set, which the callers check. A node at row 3 whose descendants fill rows
    // 4 and 5 gives 6; a node without children gives its own row + 1.
    return m_pTreeView->GetItemIndex(GetLastNode()) + 1;
}

bool CTreeNodeUI::AddChildNode(CControlUI* control) {
    if (!IsTreeNodeClass(control)) return false;
    auto* child = static_cast<CTreeNodeUI*>(control);
    Attach(child);
    // The row is found before push_back. With the child already listed, GetLastNode would resolve
    // to the child itself, which has no row yet.
    if (m_pTreeView != nullptr && !m_pTreeView->AddAt(child, RowAfterLastDescendant())) return false;
    m_childNodes.push_back(child);
    return true;
}

bool CTreeNodeUI::AddChildNodeAt(CControlUI* control, int index) {
    if (!IsTreeNodeClass(control)) return false;
    auto* child = static_cast<CTreeNodeUI*>(control);
    // An index naming an existing child inserts before it, taking that sibling's row, so the
    // sibling and its subtree move down. Any other index, including the child count, appends. With
    // children [A, B], index 1 puts the new node at B's row.
    if (index >= 0 && index < GetChildCount()) {
        CTreeNodeUI* before = m_childNodes[index];
        m_childNodes.insert(m_childNodes.begin() + index, child);
        Attach(child);
        // Here the child list can change first, because the anchor is the sibling's row and not
        // the last descendant.
        if (m_pTreeView != nullptr) return m_pTreeView->AddAt(child, m_pTreeView->GetItemIndex(before));
        return true;
    }
    Attach(child);
    if (m_pTreeView != nullptr && !m_pTreeView->AddAt(child, RowAfterLastDescendant())) return false;
    m_childNodes.push_back(child);
    return true;
}

void CTreeNodeUI::Forget(CTreeNodeUI* child) {
    // Only unlinks from the child list; rows and the child's own links stay as they are.
    m_childNodes.erase(std::remove(m_childNodes.begin(), m_childNodes.end(), child), m_childNodes.end());
}

bool CTreeNodeUI::RemoveChildNode(CControlUI* control) {
    auto* child = AsTreeNode(control);
    if (child == nullptr || std::find(m_childNodes.begin(), m_childNodes.end(), child) == m_childNodes.end()) {
        return false;
    }
    // Inside a view, the view's Remove handles the whole subtree, with doNotDestroy passed as
    // false.
    if (m_pTreeView != nullptr) return m_pTreeView->Remove(child, false);
    // A node outside a tree view belongs to nobody else: the subtree goes with it.
    while (child->HasChildren())
        child->RemoveChildNode(child->m_childNodes.front());
    Forget(child);
    child->Delete();
    return true;
}

CTreeNodeUI* CTreeNodeUI::GetChildNode(int index) const {
    return index >= 0 && index < GetChildCount() ? m_childNodes[index] : nullptr;
}

CTreeNodeUI* CTreeNodeUI::GetLastNode() {
    // For A with children B and C, where C has child D, this gives D.
    return m_childNodes.empty() ? this : m_childNodes.back()->GetLastNode();
}

int CTreeNodeUI::GetTreeIndex() {
    return m_pTreeView != nullptr ? m_pTreeView->GetItemIndex(this) : -1;
}

int CTreeNodeUI::GetNodeIndex() {
    // A root node reports its row index, not its position among roots: a second root after a first
    // root with two descendants gives 3.
    if (m_pParentTreeNode == nullptr) return m_pTreeView != nullptr ? GetTreeIndex() : -1;
    const auto& siblings = m_pParentTreeNode->m_childNodes;
    const auto at = std::find(siblings.begin(), siblings.end(), this);
    return at != siblings.end() ? static_cast<int>(at - siblings.begin()) : -1;
}

bool CTreeNodeUI::IsCheckBoxSelected() const {
    return m_pCheckBox->IsSelected();
}

void CTreeNodeUI::SetCheckBoxSelected(bool selected) {
    m_pCheckBox->Selected(selected, false);
}

bool CTreeNodeUI::IsFolderButtonVisible() const {
    return m_pFolderButton->IsVisible();
}

bool CTreeNodeUI::IsCheckBoxVisible() const {
    return m_pCheckBox->IsVisible();
}

void CTreeNodeUI::SetVisibleFolderBtn(bool visible) {
    m_pFolderButton->SetVisible(visible);
}

void CTreeNodeUI::SetVisibleCheckBtn(bool visible) {
    m_pCheckBox->SetVisible(visible);
}

CWeftString CTreeNodeUI::GetItemText() const {
    return m_pItemButton->GetText();
}

void CTreeNodeUI::SetItemText(const wchar_t* text) {
    m_pItemButton->SetText(text);
}

void CTreeNodeUI::SetItemTextColor(uint32_t color) {
    // The plain colour is applied at once; the other three are only stored and used on hover or
    // selection.
    m_dwItemTextColor = color;
    m_pItemButton->SetTextColor(color);
}

void CTreeNodeUI::SetItemHotTextColor(uint32_t color) {
    m_dwItemHotTextColor = color;
    Invalidate();
}

void CTreeNodeUI::SetSelItemTextColor(uint32_t color) {
    m_dwSelItemTextColor = color;
    Invalidate();
}

void CTreeNodeUI::SetSelItemHotTextColor(uint32_t color) {
    m_dwSelItemHotTextColor = color;
    Invalidate();
}

// Tree view ------------------------------------------------------------------

CTreeViewUI::CTreeViewUI() {
    // The list header stays hidden, so only the rows show the tree.
    GetHeader()->SetVisible(false);
}

const wchar_t* CTreeViewUI::GetControlClass() const {
    return L"TreeView";
}

void* CTreeViewUI::QueryInterfaceByName(const wchar_t* name) {
    if (wcscmp(name, L"TreeView") == 0) return this;
    return CListUI::QueryInterfaceByName(name);
}

void CTreeViewUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    const CWeftString n(name);
    if (n == L"visiblefolderbtn") {
        SetVisibleFolderBtn(ReadFlag(value));
    } else if (n == L"visiblecheckbtn") {
        SetVisibleCheckBtn(ReadFlag(value));
    } else if (n == L"itemminwidth") {
        SetItemMinWidth(_wtoi(value));
    } else if (!ApplyItemColor(*this, n, value)) {
        CListUI::SetAttribute(name, value);
    }
}

// Reactions come through the delegates that Prepare attaches, not through this method.
void CTreeViewUI::Notify(NotifyMessage& /*msg*/) {}

void CTreeViewUI::Prepare(CTreeNodeUI* node) {
    // Prepare runs on every insertion of a node as a row.
    node->OnNotify += CDelegate<CTreeViewUI, CTreeViewUI>(this, &CTreeViewUI::OnDBClickItem);
    node->GetFolderButton()->OnNotify += CDelegate<CTreeViewUI, CTreeViewUI>(this, &CTreeViewUI::OnFolderChanged);
    node->GetCheckBox()->OnNotify += CDelegate<CTreeViewUI, CTreeViewUI>(this, &CTreeViewUI::OnCheckBoxChanged);
    // View-wide settings reach each node here, so nodes inserted later match the view. A min width
    // of 0 leaves the node's own width.
    node->SetVisibleFolderBtn(m_bVisibleFolderBtn);
    node->SetVisibleCheckBtn(m_bVisibleCheckBtn);
    if (m_uItemMinWidth > 0) node->SetMinWidth(m_uItemMinWidth);
}

bool CTreeViewUI::Add(CControlUI* control) {
    CTreeNodeUI* node = AsTreeNode(control);
    if (node == nullptr) return false;
    Prepare(node);
    if (!CListUI::Add(node)) return false;
    // Each child is appended right after its parent's row and then its own subtree, giving
    // depth-first order: A, A's child B, B's child C, then A's second child.
    for (CTreeNodeUI* child : node->m_childNodes)
        Add(child);
    // The view link is set once the node and its subtree are rows.
    node->m_pTreeView = this;
    return true;
}

int CTreeViewUI::InsertNodeAt(CTreeNodeUI* node, int index) {
    // The index must name an existing row or equal the count, which appends.
    if (node == nullptr || (GetItemAtIndex(index) == nullptr && index != GetCount())) return -1;
    Prepare(node);
    if (!CListUI::AddAt(node, index)) return -1;
    int next = index + 1;
    for (CTreeNodeUI* child : node->m_childNodes) {
        // Each child goes after the previous child's whole subtree. Inserting N at 4 with child C1
        // (itself with one child) and child C2 puts N at 4, C1 at 5, C1's child at 6 and C2 at 7,
        // and returns 8. A failed child insert leaves next unchanged.
        const int after = InsertNodeAt(child, next);
        if (after >= 0) next = after;
    }
    node->m_pTreeView = this;
    return next;
}

bool CTreeViewUI::AddAt(CControlUI* control, int index) {
    return InsertNodeAt(AsTreeNode(control), index) >= 0;
}

bool CTreeViewUI::AddAt(CControlUI* control, CControlUI* anchor) {
    const int index = anchor != nullptr ? GetItemIndex(anchor) : -1;
    return index >= 0 && AddAt(control, index);
}

bool CTreeViewUI::Remove(CControlUI* control, bool doNotDestroy) {
    CTreeNodeUI* node = AsTreeNode(control);
    // Non-node controls, and nodes that are not rows of this view, take the plain list removal.
    if (node == nullptr || GetItemIndex(node) < 0) return CListUI::Remove(control, doNotDestroy);
    // The subtree's rows go first, so no row is left below a node that is gone.
    while (node->HasChildren()) {
        CTreeNodeUI* child = node->m_childNodes.front();
        // Each pass shrinks the child list. A child's Remove unlinks it through its parent link,
        // and a child that is no row, or whose removal fails, is forgotten here, so the loop
        // always ends.
        if (GetItemIndex(child) < 0 || !Remove(child, doNotDestroy)) node->Forget(child);
    }
    // The node leaves its parent's child list before the list removal, which may destroy it.
    if (node->m_pParentTreeNode != nullptr) node->m_pParentTreeNode->Forget(node);
    node->m_pParentTreeNode = nullptr;
    return CListUI::Remove(node, doNotDestroy);
}

bool CTreeViewUI::RemoveAt(int index, bool doNotDestroy) {
    CControlUI* row = GetItemAtIndex(index);
    if (row == nullptr) return false;
    // Node rows take the subtree removal and pass doNotDestroy as false whatever the argument
    // says.
    if (AsTreeNode(row) != nullptr) return Remove(row, false);
    return CListUI::RemoveAt(index, doNotDestroy);
}

bool CTreeViewUI::OnDBClickItem(void* param) {
    auto* msg = static_cast<NotifyMessage*>(param);
    if (msg->sType != L"itemdbclick") return false;
    CTreeNodeUI* node = AsTreeNode(msg->pSender);
    if (node == nullptr) return false;
    CCheckBoxUI* folder = node->GetFolderButton();
    // The folder button is toggled with its event. Because a selected button means collapsed, the
    // visible tag and the children then follow its negation.
    folder->Selected(!folder->IsSelected(), true);
    node->SetVisibleTag(!folder->IsSelected());
    return SetItemExpand(!folder->IsSelected(), node);
}

bool CTreeViewUI::OnFolderChanged(void* param) {
    auto* msg = static_cast<NotifyMessage*>(param);
    // Returns true for any message. A selected folder button means collapsed, so expand is its
    // negation.
    if (msg->sType != L"selectchanged") return true;
    CTreeNodeUI* node = NodeOfButton(msg->pSender);
    if (node == nullptr) return true;
    const bool collapsed = node->GetFolderButton()->IsSelected();
    node->SetVisibleTag(!collapsed);
    SetItemExpand(!collapsed, node);
    return true;
}

bool CTreeViewUI::OnCheckBoxChanged(void* param) {
    auto* msg = static_cast<NotifyMessage*>(param);
    if (msg->sType != L"selectchanged") return true;
    CTreeNodeUI* node = NodeOfButton(msg->pSender);
    if (node == nullptr) return true;
    // The node's new check state is copied to every descendant.
    SetItemCheckBox(node->GetCheckBox()->IsSelected(), node);
    return true;
}

bool CTreeViewUI::SetItemExpand(bool expand, CTreeNodeUI* node) {
    // Each child's visibility follows expand, but a child's own subtree follows only while that
    // child is expanded. If B is a collapsed child of A, expanding A shows B while B's children
    // stay hidden.
    const auto apply = [&](CTreeNodeUI* child) {
        child->SetVisible(expand);
        if (child->HasChildren() && !child->GetFolderButton()->IsSelected()) SetItemExpand(expand, child);
    };
    if (node != nullptr) {
        for (CTreeNodeUI* child : node->GetTreeNodes())
            apply(child);
    } else {
        ForEachNode(apply);
    }
    return true;
}

bool CTreeViewUI::SetItemCheckBox(bool checked, CTreeNodeUI* node) {
    const auto apply = [&](CTreeNodeUI* child) {
        child->GetCheckBox()->Selected(checked, true);
        // Unlike expansion, checks go down every level, including below collapsed children.
        if (child->HasChildren()) SetItemCheckBox(checked, child);
    };
    if (node != nullptr) {
        for (CTreeNodeUI* child : node->GetTreeNodes())
            apply(child);
    } else {
        ForEachNode(apply);
    }
    return true;
}

template <typename Apply>
void CTreeViewUI::ForEachNode(Apply&& apply) {
    // Visits rows in order and skips any row that is not a tree node.
    for (int i = 0; i < GetCount(); ++i) {
        if (CTreeNodeUI* node = AsTreeNode(GetItemAtIndex(i))) apply(node);
    }
}

void CTreeViewUI::SetVisibleFolderBtn(bool visible) {
    // Stored for nodes prepared later and applied to every current node.
    m_bVisibleFolderBtn = visible;
    ForEachNode([&](CTreeNodeUI* node) { node->SetVisibleFolderBtn(visible); });
}

void CTreeViewUI::SetVisibleCheckBtn(bool visible) {
    m_bVisibleCheckBtn = visible;
    ForEachNode([&](CTreeNodeUI* node) { node->SetVisibleCheckBtn(visible); });
}

void CTreeViewUI::SetItemMinWidth(int width) {
    m_uItemMinWidth = width;
    ForEachNode([&](CTreeNodeUI* node) { node->SetMinWidth(width); });
    Invalidate();
}

void CTreeViewUI::SetItemTextColor(uint32_t color) {
    // No colour is stored on the view, so nodes added later keep their own colours.
    ForEachNode([&](CTreeNodeUI* node) { node->SetItemTextColor(color); });
}

void CTreeViewUI::SetItemHotTextColor(uint32_t color) {
    ForEachNode([&](CTreeNodeUI* node) { node->SetItemHotTextColor(color); });
}

void CTreeViewUI::SetSelItemTextColor(uint32_t color) {
    ForEachNode([&](CTreeNodeUI* node) { node->SetSelItemTextColor(color); });
}

void CTreeViewUI::SetSelItemHotTextColor(uint32_t color) {
    ForEachNode([&](CTreeNodeUI* node) { node->SetSelItemHotTextColor(color); });
}

}  // namespace Weft
