/*
 * Keeps child controls in a vector it owns and passes manager attachment, placement, painting and
 * control search on to them. Adding goes through the manager's InitControls when one is set.
 * Removal and destruction call Delete on each child unless the caller asks to keep it. SetPos lays
 * each child out from its own fixed XY and size alone, with no offset by the container's rect.
 * Reordering through SetItemIndex and MoveItemRun is always refused.
 */
#pragma once

#include <vector>

#include "toolkit/core/control/container.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace toolkit_test {

// A container that owns its children and passes placement, painting and the
// search on to them; children float inside it at their "pos".
class TestContainer : public Weft::CControlUI, public Weft::IContainerUI {
public:
    // Deletes every remaining child, since the container owns them.
    ~TestContainer() override { RemoveAll(); }

    const wchar_t* GetControlClass() const override { return L"Container"; }
    void* QueryInterfaceByName(const wchar_t* name) override {
        if (wcscmp(name, L"IContainer") == 0) return static_cast<Weft::IContainerUI*>(this);
        return CControlUI::QueryInterfaceByName(name);
    }
    // Children are attached first, each with this container as its parent, and then the container
    // itself.
    void SetManager(Weft::CWindowManagerUI* manager, CControlUI* parent, bool init) override {
        for (CControlUI* child : m_children)
            child->SetManager(manager, this, init);
        CControlUI::SetManager(manager, parent, init);
    }
    // A child with fixed XY (50, 10) and size 20×20 gets {50, 10, 70, 30} whatever rect the
    // container got; children are placed without invalidating.
    void SetPos(RECT rect, bool needInvalidate) override {
        CControlUI::SetPos(rect, needInvalidate);
        for (CControlUI* child : m_children) {
            const SIZE xy = child->GetFixedXY();
            child->SetPos({xy.cx, xy.cy, xy.cx + child->GetFixedWidth(), xy.cy + child->GetFixedHeight()}, false);
        }
    }
    // Stops at the first false from the base paint or from a visible child and passes that false
    // up; hidden children are skipped entirely.
    bool DoPaint(HDC dc, const RECT& paint, CControlUI* stop) override {
        if (!CControlUI::DoPaint(dc, paint, stop)) return false;
        for (CControlUI* child : m_children) {
            if (child->IsVisible() && !child->Paint(dc, paint, stop)) return false;
        }
        return true;
    }
    // The container is filtered by the flags first, and mouse-enabled only matters for hit tests.
    // With kFindMeFirst it is asked before its children and not again after. Otherwise the
    // children are searched, last-added first under kFindTopFirst, and the base is asked last with
    // kFindUpdateTest cleared.
    CControlUI* FindControl(Weft::FindControlProc proc, void* data, UINT flags) override {
        if ((flags & Weft::kFindVisible) != 0 && !IsVisible()) return nullptr;
        if ((flags & Weft::kFindEnabled) != 0 && !IsEnabled()) return nullptr;
        // Under kFindHitTest, data must point to a POINT.
        if ((flags & Weft::kFindHitTest) != 0 && !::PtInRect(&GetPos(), *static_cast<const POINT*>(data))) {
            return nullptr;
        }
        // With kFindUpdateTest, an answer from proc for the container itself ends the search with
        // nullptr.
        if ((flags & Weft::kFindUpdateTest) != 0 && proc(this, data) != nullptr) return nullptr;
        const bool askable = (flags & Weft::kFindHitTest) == 0 || IsMouseEnabled();
        if ((flags & Weft::kFindMeFirst) != 0 && askable) {
            if (CControlUI* found = proc(this, data)) return found;
        }
        if ((flags & Weft::kFindTopFirst) != 0) {
            for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
                if (CControlUI* found = (*it)->FindControl(proc, data, flags)) return found;
            }
        } else {
            for (CControlUI* child : m_children) {
                if (CControlUI* found = child->FindControl(proc, data, flags)) return found;
            }
        }
        if ((flags & Weft::kFindMeFirst) != 0) return nullptr;
        return CControlUI::FindControl(proc, data, flags & ~Weft::kFindUpdateTest);
    }

    // Indexes that are negative or past the end give nullptr.
    CControlUI* GetItemAtIndex(int index) const override {
        return index >= 0 && index < GetCount() ? m_children[index] : nullptr;
    }
    // Linear scan by pointer; -1 when the control is not a direct child.
    int GetItemIndex(CControlUI* control) const override {
        for (int i = 0; i < GetCount(); ++i) {
            if (m_children[i] == control) return i;
        }
        return -1;
    }
    bool SetItemIndex(CControlUI*, int) override { return false; }
    bool MoveItemRun(CControlUI*, int, int) override { return false; }
    int GetCount() const override { return static_cast<int>(m_children.size()); }
    bool Add(CControlUI* control) override { return AddAt(control, GetCount()); }
    // The index may equal the count, which appends. Null controls and indexes outside 0..count
    // return false without storing the control. Without a manager the child still learns its
    // parent through SetManager(nullptr, this, false).
    bool AddAt(CControlUI* control, int index) override {
        if (control == nullptr || index < 0 || index > GetCount()) return false;
        if (GetManager() != nullptr) {
            GetManager()->InitControls(control, this);
        } else {
            control->SetManager(nullptr, this, false);
        }
        m_children.insert(m_children.begin() + index, control);
        NeedUpdate();
        return true;
    }
    // Erases before deleting so the vector never holds a deleted pointer; unknown or null controls
    // return false and are not deleted.
    bool Remove(CControlUI* control, bool doNotDestroy) override {
        const int index = GetItemIndex(control);
        if (index < 0) return false;
        m_children.erase(m_children.begin() + index);
        if (!doNotDestroy) control->Delete();
        return true;
    }
    // An out-of-range index becomes nullptr, which Remove rejects because AddAt never stores a
    // null child.
    bool RemoveAt(int index, bool doNotDestroy) override { return Remove(GetItemAtIndex(index), doNotDestroy); }
    // Swaps the list out first so that, while children are being deleted, the container already
    // reports no children.
    void RemoveAll() override {
        std::vector<CControlUI*> children;
        children.swap(m_children);
        for (CControlUI* child : children)
            child->Delete();
    }

private:
    std::vector<CControlUI*> m_children;
};

}  // namespace toolkit_test
