#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "toolkit/controls/list/list.h"
#include "toolkit/controls/list/list_element.h"
#include "toolkit/core/control/notify.h"

namespace Weft {

class CCheckBoxUI;
class CHorizontalLayoutUI;
class CLabelUI;
class COptionUI;
class CTreeViewUI;

// A node of a tree view ("TreeNode"): a list row drawn as an indentation
// line, a folder button (selected = collapsed), a check box and an item
// option with the text. Its child nodes are rows of the same list, after it;
// the node only refers to them. UI thread only.
class CTreeNodeUI : public CListContainerElementUI {
public:
    explicit CTreeNodeUI(CTreeNodeUI* parent = nullptr);

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    void DoEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // A tree node becomes a child node; anything else a child of the node itself.
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Select(bool select = true, bool triggerEvent = true) override;

    bool AddChildNode(CControlUI* control);
    bool AddChildNodeAt(CControlUI* control, int index);
    // Removes the child with its whole subtree; false for a control that is no child.
    bool RemoveChildNode(CControlUI* control);
    CTreeNodeUI* GetChildNode(int index) const;
    int GetChildCount() const { return static_cast<int>(m_childNodes.size()); }
    std::vector<CTreeNodeUI*> GetTreeNodes() const { return m_childNodes; }
    bool HasChildren() const { return !m_childNodes.empty(); }
    // The deepest last descendant, the node itself without children.
    CTreeNodeUI* GetLastNode();
    int GetNodeIndex();
    int GetTreeIndex();
    int GetTreeLevel() const { return m_iTreeLevel; }
    CTreeViewUI* GetTreeView() const { return m_pTreeView; }
    void SetTreeView(CTreeViewUI* view) { m_pTreeView = view; }
    CTreeNodeUI* GetParentNode() const { return m_pParentTreeNode; }
    void SetParentNode(CTreeNodeUI* parent) { m_pParentTreeNode = parent; }
    bool GetVisibleTag() const { return m_bIsVisable; }
    void SetVisibleTag(bool visible) { m_bIsVisable = visible; }
    bool IsCheckBoxSelected() const;
    void SetCheckBoxSelected(bool selected);
    bool IsFolderButtonVisible() const;
    bool IsCheckBoxVisible() const;
    void SetVisibleFolderBtn(bool visible);
    void SetVisibleCheckBtn(bool visible);
    CWeftString GetItemText() const;
    void SetItemText(const wchar_t* text);
    uint32_t GetItemTextColor() const { return m_dwItemTextColor; }
    void SetItemTextColor(uint32_t color);
    uint32_t GetItemHotTextColor() const { return m_dwItemHotTextColor; }
    void SetItemHotTextColor(uint32_t color);
    uint32_t GetSelItemTextColor() const { return m_dwSelItemTextColor; }
    void SetSelItemTextColor(uint32_t color);
    uint32_t GetSelItemHotTextColor() const { return m_dwSelItemHotTextColor; }
    void SetSelItemHotTextColor(uint32_t color);

    // The layout that holds the node's own line.
    CHorizontalLayoutUI* GetItemRow() const { return m_pHoriz; }
    CCheckBoxUI* GetFolderButton() const { return m_pFolderButton; }
    CLabelUI* GetDottedLine() const { return m_pDottedLine; }
    CCheckBoxUI* GetCheckBox() const { return m_pCheckBox; }
    COptionUI* GetItemButton() const { return m_pItemButton; }

private:
    // Links a child node below this one: level, indentation, group, tree view.
    void Attach(CTreeNodeUI* child);
    // The row after which a new last child goes.
    int RowAfterLastDescendant();
    void Forget(CTreeNodeUI* child);

    friend class CTreeViewUI;

    int m_iTreeLevel = 0;
    bool m_bIsVisable = true;
    uint32_t m_dwItemTextColor = 0;
    uint32_t m_dwItemHotTextColor = 0;
    uint32_t m_dwSelItemTextColor = 0;
    uint32_t m_dwSelItemHotTextColor = 0;
    CTreeViewUI* m_pTreeView = nullptr;
    CHorizontalLayoutUI* m_pHoriz = nullptr;
    CCheckBoxUI* m_pFolderButton = nullptr;
    CLabelUI* m_pDottedLine = nullptr;
    CCheckBoxUI* m_pCheckBox = nullptr;
    COptionUI* m_pItemButton = nullptr;
    CTreeNodeUI* m_pParentTreeNode = nullptr;
    std::vector<CTreeNodeUI*> m_childNodes;
};

// A list whose rows are tree nodes, each after its parent's earlier
// descendants ("TreeView"). Double clicks and folder buttons expand and
// collapse subtrees; a check box checks a whole subtree. UI thread only.
class CTreeViewUI : public CListUI, public INotifyUI {
public:
    CTreeViewUI();

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // Tree nodes only, each with its child nodes after it.
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    // At the anchor row's index, so the node comes before it; false when the
    // anchor is no row of this tree.
    bool AddAt(CControlUI* control, CControlUI* anchor);
    // A node goes with its whole subtree and leaves its parent's child list.
    bool Remove(CControlUI* control, bool doNotDestroy) override;
    bool RemoveAt(int index, bool doNotDestroy) override;
    void Notify(NotifyMessage& msg) override;

    virtual bool OnCheckBoxChanged(void* param);
    virtual bool OnFolderChanged(void* param);
    virtual bool OnDBClickItem(void* param);
    // For every child of `node` (every row for null), and below expanded ones.
    virtual bool SetItemCheckBox(bool checked, CTreeNodeUI* node = nullptr);
    virtual bool SetItemExpand(bool expand, CTreeNodeUI* node = nullptr);
    virtual void SetVisibleFolderBtn(bool visible);
    virtual bool GetVisibleFolderBtn() const { return m_bVisibleFolderBtn; }
    virtual void SetVisibleCheckBtn(bool visible);
    virtual bool GetVisibleCheckBtn() const { return m_bVisibleCheckBtn; }
    virtual void SetItemMinWidth(int width);
    virtual int GetItemMinWidth() const { return m_uItemMinWidth; }
    virtual void SetItemTextColor(uint32_t color);
    virtual void SetItemHotTextColor(uint32_t color);
    virtual void SetSelItemTextColor(uint32_t color);
    virtual void SetSelItemHotTextColor(uint32_t color);

    // Inserts the node and its subtree at a row index; the row after the
    // last inserted one, -1 when nothing was inserted.
    int InsertNodeAt(CTreeNodeUI* node, int index);

private:
    // Subscriptions, buttons and width of a node about to become a row.
    void Prepare(CTreeNodeUI* node);
    template <typename Apply>
    void ForEachNode(Apply&& apply);

    int m_uItemMinWidth = 0;
    bool m_bVisibleFolderBtn = true;
    bool m_bVisibleCheckBtn = false;
};

}  // namespace Weft
