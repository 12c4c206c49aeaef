#pragma once

#include <windows.h>

#include "toolkit/core/base/string_pointer_map.h"
#include "toolkit/core/control/notify.h"

namespace Weft {

class CNotifyPump;

// One line of a window class's notify table: a notification type, a control
// name (empty for any control) and the handler, which takes either the
// notification's wParam and lParam (kind 1) or the whole record (kind 2). A
// table ends with a line of kind 0.
struct NotifyEntry {
    static constexpr unsigned kEnd = 0;
    static constexpr unsigned kParams = 1;
    static constexpr unsigned kRecord = 2;

    const wchar_t* type = nullptr;
    const wchar_t* name = nullptr;
    unsigned kind = kEnd;
    void (*onParams)(CNotifyPump* pump, WPARAM wParam, LPARAM lParam) = nullptr;
    void (*onRecord)(CNotifyPump* pump, NotifyMessage& msg) = nullptr;
};

// A class's table and the table of the class it derives from.
struct NotifyTable {
    const NotifyTable* base = nullptr;
    const NotifyEntry* entries = nullptr;
};

namespace notify_detail {

template <typename T>
struct MemberOf;
template <typename Window>
struct MemberOf<void (Window::*)(NotifyMessage&)> {
    using Type = Window;
};
template <typename Window>
struct MemberOf<void (Window::*)(WPARAM, LPARAM)> {
    using Type = Window;
};

}  // namespace notify_detail

// A table line whose handler is a member function of the window class,
// called on the window: OnNotifyRecord<&MyWnd::OnItem>(L"itemclick", L"list").
template <auto Handler>
constexpr NotifyEntry OnNotifyRecord(const wchar_t* type, const wchar_t* name) {
    using Window = typename notify_detail::MemberOf<decltype(Handler)>::Type;
    NotifyEntry entry;
    entry.type = type;
    entry.name = name;
    entry.kind = NotifyEntry::kRecord;
    entry.onRecord = [](CNotifyPump* pump, NotifyMessage& msg) { (static_cast<Window*>(pump)->*Handler)(msg); };
    return entry;
}

template <auto Handler>
constexpr NotifyEntry OnNotifyParams(const wchar_t* type, const wchar_t* name) {
    using Window = typename notify_detail::MemberOf<decltype(Handler)>::Type;
    NotifyEntry entry;
    entry.type = type;
    entry.name = name;
    entry.kind = NotifyEntry::kParams;
    entry.onParams = [](CNotifyPump* pump, WPARAM wParam, LPARAM lParam) {
        (static_cast<Window*>(pump)->*Handler)(wParam, lParam);
    };
    return entry;
}

// Routes notifications through the notify tables of the window's class and
// its bases, or to the pump of a named virtual window. UI thread only.
class CNotifyPump {
public:
    CNotifyPump() = default;
    virtual ~CNotifyPump() = default;
    CNotifyPump(const CNotifyPump&) = delete;
    CNotifyPump& operator=(const CNotifyPump&) = delete;

    // False when the name is taken already. The pump is not owned.
    bool AddVirtualWnd(const wchar_t* name, CNotifyPump* pump);
    bool RemoveVirtualWnd(const wchar_t* name);
    void NotifyPump(NotifyMessage& msg);
    // True when a table line handled the notification.
    bool LoopDispatch(NotifyMessage& msg);

protected:
    // The class's own table; every class with handlers gives its own, whose
    // base is its parent class's.
    virtual const NotifyTable* GetNotifyTable() const;

private:
    CStringPointerMap m_VirtualWndMap;
};

}  // namespace Weft
