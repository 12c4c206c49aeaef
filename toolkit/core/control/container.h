#pragma once

namespace Weft {

class CControlUI;

// The child list of a container control, through which the window manager and
// the control base walk and extend a control tree. Every container answers
// QueryInterfaceByName("IContainer") with this interface. UI thread only.
class IContainerUI {
public:
    // Null outside 0 .. GetCount() - 1.
    virtual CControlUI* GetItemAtIndex(int index) const = 0;
    // -1 when the control is not a child.
    virtual int GetItemIndex(CControlUI* control) const = 0;
    virtual bool SetItemIndex(CControlUI* control, int index) = 0;
    virtual bool MoveItemRun(CControlUI* first, int count, int newIndex) = 0;
    virtual int GetCount() const = 0;
    virtual bool Add(CControlUI* control) = 0;
    virtual bool AddAt(CControlUI* control, int index) = 0;
    virtual bool Remove(CControlUI* control, bool doNotDestroy) = 0;
    virtual bool RemoveAt(int index, bool doNotDestroy) = 0;
    virtual void RemoveAll() = 0;

protected:
    ~IContainerUI() = default;
};

}  // namespace Weft
