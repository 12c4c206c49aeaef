/*
 * Keeps the manager's view of its attached control tree: attaching and detaching trees, the name
 * index, tree searches, focus and capture, per-control timers, notifications, option groups,
 * overlay controls, hosted native windows and input controls. AttachDialog queues the old root for
 * delayed deletion and registers the new tree through InitControls. A control leaving the manager
 * goes through ForgetControl, which clears the hover, click, key and focus pointers that name it,
 * kills its timers, drops its name entry and blanks it as sender of queued notifications.
 * Asynchronous notifications and delayed deletions share one posted message: PostCleanup posts it
 * at most once until HandleCleanup runs, which delivers queued notifications and then deletes the
 * detached trees.
 */
#include <algorithm>

#include "foundation/task/main_thread.h"
#include "toolkit/core/control/container.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/uia/uia_bridge.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// FindControl visitor that returns nullptr so the walk goes on through the whole tree; unnamed
// controls are skipped.
CControlUI* RegisterName(CControlUI* control, void* data) {
    auto* names = static_cast<CStringPointerMap*>(data);
    const CWeftString& name = control->GetName();
    if (!name.IsEmpty()) names->Set(name, control);
    return nullptr;
}

// Matches the first control, in the walk's order, whose position rectangle contains the point.
CControlUI* ByPoint(CControlUI* control, void* data) {
    return ::PtInRect(&control->GetPos(), *static_cast<const POINT*>(data)) ? control : nullptr;
}

// Case-insensitive; an unnamed control never matches, even when the search name is empty.
CControlUI* ByName(CControlUI* control, void* data) {
    const CWeftString& name = control->GetName();
    return !name.IsEmpty() && name.CompareNoCase(static_cast<const wchar_t*>(data)) == 0 ? control : nullptr;
}

// Shared by both class searches: the class to match and the array that collects the hits.
struct ClassSearch {
    const wchar_t* className;
    CPointerArray* found;
};

bool ClassMatches(CControlUI* control, const wchar_t* className) {
    // "*" matches every control; any other name must equal the control class exactly, case
    // included.
    return wcscmp(className, L"*") == 0 || wcscmp(control->GetControlClass(), className) == 0;
}

// found starts as index + 1 null slots; each match fills the first empty slot, and filling the
// last one stops the walk. Example: for index 2 the first two matches fill slots 0 and 1 and
// return nullptr, and the third fills slot 2 and is returned.
CControlUI* ByClassIndex(CControlUI* control, void* data) {
    auto* search = static_cast<ClassSearch*>(data);
    if (!ClassMatches(control, search->className)) return nullptr;
    CPointerArray& found = *search->found;
    for (int i = 0; i < found.GetSize(); ++i) {
        if (found[i] != nullptr) continue;
        found.SetAt(i, control);
        return i == found.GetSize() - 1 ? control : nullptr;
    }
    return nullptr;
}

// Collects every match; returning nullptr keeps the walk going.
CControlUI* AllByClass(CControlUI* control, void* data) {
    auto* search = static_cast<ClassSearch*>(data);
    if (ClassMatches(control, search->className)) search->found->Add(control);
    return nullptr;
}

// Average chain length the name map may reach before InitControls rehashes it.
constexpr int kNamesPerBucket = 4;

// Truncates the 64-bit tick count to 32 bits for notification timestamps; the value wraps every
// 2^32 milliseconds, about 49.7 days.
uint32_t Now32() {
    return static_cast<uint32_t>(::GetTickCount64());
}

}  // namespace

bool CWindowManagerUI::AttachDialog(CControlUI* root) {
    CHECK_ON_MAIN_THREAD();
    // Focus is dropped, with its kill-focus event and notification, while the old tree is still
    // attached.
    SetFocus(nullptr, true);
    m_pEventHover = nullptr;
    m_pEventClick = nullptr;
    m_pEventKey = nullptr;
    // When a root is replaced, deletions still pending from earlier run now, queued notifications
    // are dropped, the name map is resized and the overlay and native-window lists are cleared.
    if (m_pRoot != nullptr) {
        DeleteDelayedCleanup();
        m_aAsyncNotify.clear();
        m_mNameHash.Resize(CStringPointerMap::kToolkitBuckets);
        m_aPostPaintControls.clear();
        m_aNativeWindow.clear();
        m_aNativeWindowControl.clear();
        // The old root is detached at once but deleted only when the posted cleanup message is
        // handled.
        AddDelayedCleanup(m_pRoot);
    }
    m_pRoot = root;
    m_bFirstLayout = true;
    m_bUpdateNeeded = true;
    m_bFocusNeeded = true;
    // Returns false only for a null root, in which case any old root has already been detached.
    return InitControls(root, nullptr);
}

bool CWindowManagerUI::InitControls(CControlUI* control, CControlUI* parent) {
    CHECK_ON_MAIN_THREAD();
    if (control == nullptr) return false;
    // An explicit parent wins; otherwise the control keeps the parent it already has.
    control->SetManager(this, parent != nullptr ? parent : control->GetParent(), true);
    if (m_uiaBridge) m_uiaBridge->RegisterTree(control);
    control->FindControl(RegisterName, &m_mNameHash, 0);
    // A window of many named controls (a grid of a thousand game tiles) keeps its chains short.
    if (m_mNameHash.GetSize() > kNamesPerBucket * m_mNameHash.GetBucketCount())
        m_mNameHash.Rehash(2 * m_mNameHash.GetSize() + 1);
    return true;
}

bool CWindowManagerUI::RenameControl(CControlUI* control, const wchar_t* name) {
    CHECK_ON_MAIN_THREAD();
    // Only a control of this manager can be renamed, and only to a non-empty name.
    if (control == nullptr || control->GetManager() != this || name == nullptr || *name == L'\0') return false;
    const CWeftString current = control->GetName();
    // Renaming to the current name succeeds without touching the map.
    if (current == name) return true;
    // A name already in the map refuses the rename, so each name maps to one control.
    if (m_mNameHash.Find(name) != nullptr) return false;
    // The old entry is removed only if it points at this control; a different control registered
    // under that name keeps its entry.
    if (!current.IsEmpty() && m_mNameHash.Find(current) == control) m_mNameHash.Remove(current);
    m_mNameHash.Insert(name, control);
    control->SetName(name);
    return true;
}

void CWindowManagerUI::ForgetControl(CControlUI* control) {
    CHECK_ON_MAIN_THREAD();
    if (control == nullptr) return;
    if (m_uiaBridge) m_uiaBridge->OnControlRemoved(control);
    if (m_pEventHover == control) m_pEventHover = nullptr;
    if (m_pEventClick == control) m_pEventClick = nullptr;
    if (m_pEventKey == control) m_pEventKey = nullptr;
    // m_pFocus is cleared without kill-focus events or notifications.
    if (m_pFocus == control) m_pFocus = nullptr;
    KillTimers(control);
    const CWeftString name = control->GetName();
    // Same guard as in RenameControl: another control holding the name keeps its entry.
    if (!name.IsEmpty() && m_mNameHash.Find(name) == control) m_mNameHash.Remove(name);
    // A queued notification of a control that is gone is still delivered, without a
    // sender for its handlers to read.
    for (NotifyMessage& queued : m_aAsyncNotify) {
        if (queued.pSender == control) queued.pSender = nullptr;
    }
}

// Null controls are ignored; the tree leaves the manager at once but is deleted only when
// HandleCleanup runs.
void CWindowManagerUI::AddDelayedCleanup(CControlUI* control) {
    CHECK_ON_MAIN_THREAD();
    if (control == nullptr) return;
    DetachTree(control);
    m_aDelayedCleanup.push_back(control);
    // Shares the one posted message with asynchronous notifications.
    PostCleanup();
}

void CWindowManagerUI::DetachTree(CControlUI* control) {
    CHECK_ON_MAIN_THREAD();
    if (control == nullptr) return;
    // Detached from the manager, the tree's controls no longer forget themselves when they
    // go: a focused or hot child must be forgotten now, with its root.
    control->FindControl(
        [](CControlUI* each, void* manager) -> CControlUI* {
            static_cast<CWindowManagerUI*>(manager)->ForgetControl(each);
            static_cast<CWindowManagerUI*>(manager)->UnregisterInputControl(each);
            return nullptr;
        },
        this, 0);
    // The manager is cleared only after the walk, so each control is forgotten while the tree is
    // still attached.
    control->SetManager(nullptr, nullptr, false);
}

void CWindowManagerUI::DeleteDelayedCleanup() {
    std::vector<CControlUI*> controls;
    // Swapping the list out first means a Delete that queues more cleanup adds to a fresh list for
    // the next run, instead of changing the vector under this loop.
    controls.swap(m_aDelayedCleanup);
    for (CControlUI* control : controls)
        control->Delete();
}

CControlUI* CWindowManagerUI::FindSharedName(const wchar_t* name) {
    CHECK_ON_MAIN_THREAD();
    // Looks up the name index instead of walking the tree, so only names registered through
    // InitControls or RenameControl are found.
    return name == nullptr ? nullptr : static_cast<CControlUI*>(m_mNameHash.Find(name));
}

CControlUI* CWindowManagerUI::FindControlAt(POINT point) {
    return FindSubControlAt(nullptr, point);
}

CControlUI* CWindowManagerUI::FindSubControlAt(CControlUI* parent, POINT point) {
    CHECK_ON_MAIN_THREAD();
    if (parent == nullptr) parent = m_pRoot;
    if (parent == nullptr) return nullptr;
    // Only visible, hit-testable controls are tried, topmost first; a null parent means the root.
    return parent->FindControl(ByPoint, &point, kFindVisible | kFindHitTest | kFindTopFirst);
}

CControlUI* CWindowManagerUI::FindSubControlByName(CControlUI* parent, const wchar_t* name) {
    CHECK_ON_MAIN_THREAD();
    if (parent == nullptr) parent = m_pRoot;
    if (parent == nullptr || name == nullptr) return nullptr;
    // The const_cast only passes the name through the void* visitor argument; ByName reads it as
    // const.
    return parent->FindControl(ByName, const_cast<wchar_t*>(name), 0);
}

CControlUI* CWindowManagerUI::FindSubControlByClass(CControlUI* parent, const wchar_t* className, int index) {
    CHECK_ON_MAIN_THREAD();
    if (parent == nullptr) parent = m_pRoot;
    // A negative index or a null class returns nullptr before m_aFoundControls is touched.
    if (parent == nullptr || className == nullptr || index < 0) return nullptr;
    // The result array belongs to the manager and is shared by both class searches.
    m_aFoundControls.Resize(index + 1);
    for (int i = 0; i <= index; ++i)
        m_aFoundControls.SetAt(i, nullptr);
    ClassSearch search{className, &m_aFoundControls};
    // Returns the match at position index (0-based) in walk order, or nullptr if there are fewer
    // matches.
    return parent->FindControl(ByClassIndex, &search, 0);
}

CPointerArray* CWindowManagerUI::FindSubControlsByClass(CControlUI* parent, const wchar_t* className) {
    CHECK_ON_MAIN_THREAD();
    // The returned pointer is to the manager's own array, emptied here and overwritten by the next
    // class search, so callers copy what they keep.
    m_aFoundControls.Empty();
    if (parent == nullptr) parent = m_pRoot;
    if (parent == nullptr || className == nullptr) return &m_aFoundControls;
    ClassSearch search{className, &m_aFoundControls};
    parent->FindControl(AllByClass, &search, 0);
    return &m_aFoundControls;
}

void CWindowManagerUI::KillFocus() {
    // The control still counts as focused while its kill-focus event and notification run;
    // m_pFocus is cleared only afterwards.
    if (m_pFocus == nullptr) return;
    CControlUI* old = m_pFocus;
    ControlEvent event;
    event.Type = kEventKillFocus;
    event.pSender = old;
    event.dwTimestamp = ::GetTickCount64();
    old->Event(event);
    SendNotify(old, L"killfocus");
    m_pFocus = nullptr;
}

void CWindowManagerUI::SetFocus(CControlUI* control, bool focusWindow) {
    CHECK_ON_MAIN_THREAD();
    // Native focus moves to the window only when asked, when it is elsewhere, when the target
    // differs from the current focus and the window may activate.
    if (focusWindow && m_window != nullptr && ::GetFocus() != m_window && control != m_pFocus && !m_bNoActivate) {
        ::SetFocus(m_window);
    }
    // Focusing the current focus again, nullptr included, sends no events.
    if (control == m_pFocus) return;
    KillFocus();
    // The old focus is already gone, so a refused target leaves nothing focused.
    if (control == nullptr || control->GetManager() != this || !control->IsVisible() || !control->IsEnabled()) return;
    // m_pFocus is set before the events so handlers see the new focus.
    m_pFocus = control;
    ControlEvent event;
    event.Type = kEventSetFocus;
    event.pSender = control;
    event.dwTimestamp = ::GetTickCount64();
    control->Event(event);
    SendNotify(control, L"setfocus");
    // A handler may have deleted the control, which the manager then forgot.
    if (m_uiaBridge && m_pFocus == control) m_uiaBridge->RaiseFocusChanged(control);
}

void CWindowManagerUI::SetFocusNeeded(CControlUI* control) {
    CHECK_ON_MAIN_THREAD();
    // Unlike SetFocus, native focus is taken whenever the window may activate.
    if (!m_bNoActivate && m_window != nullptr) ::SetFocus(m_window);
    if (control == nullptr) return;
    KillFocus();
    if (m_pRoot == nullptr) return;
    // The focus waits, without events, on the tab stop before the control;
    // the forward move after the next layout lands on the control.
    m_pFocus = WalkTabOrder(control, false, nullptr);
    m_bFocusNeeded = true;
    m_pRoot->NeedUpdate();
}

void CWindowManagerUI::SetCapture() {
    CHECK_ON_MAIN_THREAD();
    ::SetCapture(m_window);
    // m_bMouseCapture tracks the capture this manager asked for.
    m_bMouseCapture = true;
}

void CWindowManagerUI::ReleaseCapture() {
    CHECK_ON_MAIN_THREAD();
    ::ReleaseCapture();
    m_bMouseCapture = false;
}

bool CWindowManagerUI::NextWindowTimerId(UINT* id) {
    // The next id after the counter that no record of this window holds:
    // reusing a held id would re-time that control's timer.
    for (UINT step = 1; step <= 255; ++step) {
        // Example: with m_uTimerID at 253 the candidates are 254, 0, 1 and so on; ids stay in
        // 0..254, killed records still hold their id, and false means all 255 are held.
        const UINT candidate = (m_uTimerID + step) % 255;
        const bool held = std::any_of(m_aTimers.begin(), m_aTimers.end(), [&](const auto& timer) {
            return timer->window == m_window && timer->windowTimerId == candidate;
        });
        if (held) continue;
        m_uTimerID = candidate;
        *id = candidate;
        return true;
    }
    return false;
}

bool CWindowManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapse) {
    CHECK_ON_MAIN_THREAD();
    // A record with the same control, window and id is reused: a live one refuses the call and a
    // killed one restarts on its old window timer id.
    for (const auto& timer : m_aTimers) {
        if (timer->control != control || timer->window != m_window || timer->id != id) continue;
        if (!timer->killed) return false;
        if (::SetTimer(m_window, timer->windowTimerId, elapse, nullptr) == 0) return false;
        timer->killed = false;
        return true;
    }
    UINT windowTimerId = 0;
    if (!NextWindowTimerId(&windowTimerId)) return false;
    // The record is added only after the native timer starts, so a failed start leaves no record.
    if (::SetTimer(m_window, windowTimerId, elapse, nullptr) == 0) return false;
    auto timer = std::make_unique<TimerInfo>();
    timer->control = control;
    timer->id = id;
    timer->window = m_window;
    timer->windowTimerId = windowTimerId;
    m_aTimers.push_back(std::move(timer));
    return true;
}

bool CWindowManagerUI::KillTimer(CControlUI* control, UINT id) {
    CHECK_ON_MAIN_THREAD();
    for (const auto& timer : m_aTimers) {
        // The record is kept and marked killed, so a later SetTimer reuses its window id; the
        // native kill is skipped once the window is gone.
        if (timer->control != control || timer->window != m_window || timer->id != id || timer->killed) continue;
        if (::IsWindow(m_window)) ::KillTimer(timer->window, timer->windowTimerId);
        timer->killed = true;
        return true;
    }
    return false;
}

int CWindowManagerUI::KillTimers(CControlUI* control) {
    CHECK_ON_MAIN_THREAD();
    int count = 0;
    for (auto it = m_aTimers.begin(); it != m_aTimers.end();) {
        TimerInfo& timer = **it;
        // Records of this control on this window are erased outright, killed ones included; the
        // count returned is how many were erased.
        if (timer.control != control || timer.window != m_window) {
            ++it;
            continue;
        }
        if (!timer.killed && ::IsWindow(m_window)) ::KillTimer(timer.window, timer.windowTimerId);
        it = m_aTimers.erase(it);
        ++count;
    }
    return count;
}

void CWindowManagerUI::RemoveAllTimers() {
    CHECK_ON_MAIN_THREAD();
    for (const auto& timer : m_aTimers) {
        // Native kills go to each record's own window, but only while m_window still exists; every
        // record is then dropped.
        if (!timer->killed && ::IsWindow(m_window)) ::KillTimer(timer->window, timer->windowTimerId);
    }
    m_aTimers.clear();
}

void CWindowManagerUI::HandleTimer(WPARAM wParam, LPARAM lParam) {
    CHECK_ON_MAIN_THREAD();
    // Only the low word is matched, the range NextWindowTimerId hands out.
    const UINT windowTimerId = LOWORD(wParam);
    if (windowTimerId == kLayeredTimerId && m_bLayered) {
        // The layered repaint timer is handled apart from control timers and paints only while the
        // window is shown and not minimized.
        if (!::IsRectEmpty(&m_rcLayeredUpdate) && ::IsWindowVisible(m_window) && !::IsIconic(m_window)) HandlePaint();
        // A hidden window keeps its area, and the timer, until it shows.
        if (::IsRectEmpty(&m_rcLayeredUpdate)) ::KillTimer(m_window, kLayeredTimerId);
        return;
    }
    for (const auto& timer : m_aTimers) {
        // The first live record of this window with that id gets the event, with the control's own
        // timer id in wParam.
        if (timer->window != m_window || timer->windowTimerId != windowTimerId || timer->killed) continue;
        ControlEvent event;
        event.Type = kEventTimer;
        event.pSender = timer->control;
        event.dwTimestamp = ::GetTickCount64();
        event.ptMouse = m_ptLastMousePos;
        event.wKeyState = CurrentKeyState();
        event.wParam = timer->id;
        event.lParam = lParam;
        timer->control->Event(event);
        return;
    }
}

void CWindowManagerUI::AddNotifier(INotifyUI* notifier) {
    CHECK_ON_MAIN_THREAD();
    // Duplicates are kept, so a notifier added twice is called twice per message; RemoveNotifier
    // removes one occurrence.
    if (notifier != nullptr) m_aNotifiers.push_back(notifier);
}

void CWindowManagerUI::RemoveNotifier(INotifyUI* notifier) {
    CHECK_ON_MAIN_THREAD();
    const auto found = std::find(m_aNotifiers.begin(), m_aNotifiers.end(), notifier);
    if (found != m_aNotifiers.end()) m_aNotifiers.erase(found);
}

void CWindowManagerUI::SendNotify(CControlUI* sender,
                                  const wchar_t* type,
                                  WPARAM wParam,
                                  LPARAM lParam,
                                  bool async,
                                  bool enableRepeat) {
    CHECK_ON_MAIN_THREAD();
    NotifyMessage msg;
    msg.sType = type;
    msg.pSender = sender;
    msg.dwTimestamp = Now32();
    msg.ptMouse = m_ptLastMousePos;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // The sender's virtual window name is copied only while virtual windows are in use.
    if (m_bUsedVirtualWnd && sender != nullptr) msg.sVirtualWnd = sender->GetVirtualWnd();
    // Synchronous messages are delivered at once and never queued.
    if (!async) {
        DeliverNotify(msg);
        return;
    }
    // Without repeat, a queued message from the same sender with the same type is updated in place
    // and keeps its queue position.
    if (!enableRepeat) {
        for (NotifyMessage& queued : m_aAsyncNotify) {
            if (queued.pSender != sender || queued.sType != msg.sType) continue;
            queued.wParam = wParam;
            queued.lParam = lParam;
            queued.ptMouse = msg.ptMouse;
            queued.dwTimestamp = msg.dwTimestamp;
            return;
        }
    }
    m_aAsyncNotify.push_back(msg);
    PostCleanup();
}

void CWindowManagerUI::DeliverNotify(NotifyMessage& msg) {
    // The sender's own handler runs before the registered notifiers, and UiaMapNotify runs last.
    if (msg.pSender != nullptr && msg.pSender->OnNotify) msg.pSender->OnNotify(&msg);
    // A notifier may remove itself while it handles the message.
    const std::vector<INotifyUI*> notifiers = m_aNotifiers;
    for (INotifyUI* notifier : notifiers)
        notifier->Notify(msg);
    UiaMapNotify(msg);
}

void CWindowManagerUI::PostCleanup() {
    if (m_bAsyncNotifyPosted || m_window == nullptr) return;
    // The flag is set only on a successful post, so at most one cleanup message is outstanding;
    // without a window, work stays queued.
    m_bAsyncNotifyPosted = ::PostMessageW(m_window, kCleanupMessage, 0, 0) != FALSE;
}

void CWindowManagerUI::HandleCleanup() {
    CHECK_ON_MAIN_THREAD();
    // Cleared first so notifications sent during delivery can post a fresh message.
    m_bAsyncNotifyPosted = false;
    // Messages queued while delivering are delivered in this same loop.
    while (!m_aAsyncNotify.empty()) {
        NotifyMessage msg = m_aAsyncNotify.front();
        m_aAsyncNotify.pop_front();
        DeliverNotify(msg);
    }
    // Deletion comes after delivery, so delayed trees still exist while queued notifications run.
    DeleteDelayedCleanup();
}

bool CWindowManagerUI::AddToGroup(const wchar_t* name, CControlUI* control) {
    CHECK_ON_MAIN_THREAD();
    if (name == nullptr || control == nullptr) return false;
    auto* group = static_cast<CPointerArray*>(m_mOptionGroup.Find(name));
    // Groups are created on first use and owned by the manager.
    if (group == nullptr) {
        group = new CPointerArray(6);
        m_mOptionGroup.Insert(name, group);
    }
    // A control already in the group is not added again and the call returns false.
    if (group->Find(control) >= 0) return false;
    return group->Add(control);
}

CPointerArray* CWindowManagerUI::GetOptionGroup(const wchar_t* name) {
    CHECK_ON_MAIN_THREAD();
    return name == nullptr ? nullptr : static_cast<CPointerArray*>(m_mOptionGroup.Find(name));
}

void CWindowManagerUI::RemoveFromGroup(const wchar_t* name, CControlUI* control) {
    CHECK_ON_MAIN_THREAD();
    CPointerArray* group = GetOptionGroup(name);
    if (group == nullptr) return;
    const int index = group->Find(control);
    if (index >= 0) group->Remove(index);
    // A group left empty is deleted and its name removed, so GetOptionGroup then returns nullptr.
    if (!group->IsEmpty()) return;
    delete group;
    m_mOptionGroup.Remove(name);
}

void CWindowManagerUI::RemoveAllOptionGroups() {
    CHECK_ON_MAIN_THREAD();
    for (int i = 0; i < m_mOptionGroup.GetSize(); ++i) {
        const wchar_t* key = m_mOptionGroup.GetAt(i);
        // Each group array is freed before the map drops its entries; empty slots return a null
        // key and are skipped.
        if (key != nullptr) delete static_cast<CPointerArray*>(m_mOptionGroup.Find(key, false));
    }
    m_mOptionGroup.RemoveAll();
}

void CWindowManagerUI::AddOverlayControl(CControlUI* control) {
    CHECK_ON_MAIN_THREAD();
    // No duplicate check; RemoveOverlayControl removes one occurrence.
    if (control != nullptr) m_aPostPaintControls.push_back(control);
}

void CWindowManagerUI::RemoveOverlayControl(CControlUI* control) {
    CHECK_ON_MAIN_THREAD();
    const auto found = std::find(m_aPostPaintControls.begin(), m_aPostPaintControls.end(), control);
    if (found != m_aPostPaintControls.end()) m_aPostPaintControls.erase(found);
}

bool CWindowManagerUI::AddNativeWindow(CControlUI* control, HWND window) {
    CHECK_ON_MAIN_THREAD();
    if (control == nullptr || window == nullptr) return false;
    // The window's area is invalidated even when the window is already registered.
    Invalidate(ScreenToClientRect(window));
    if (std::find(m_aNativeWindow.begin(), m_aNativeWindow.end(), window) != m_aNativeWindow.end()) return false;
    // m_aNativeWindow and m_aNativeWindowControl are parallel: index i of one matches index i of
    // the other.
    m_aNativeWindow.push_back(window);
    m_aNativeWindowControl.push_back(control);
    return true;
}

bool CWindowManagerUI::RemoveNativeWindow(HWND window) {
    CHECK_ON_MAIN_THREAD();
    const auto found = std::find(m_aNativeWindow.begin(), m_aNativeWindow.end(), window);
    if (found == m_aNativeWindow.end()) return false;
    // The control at the same index is erased first, with its position taken from the window
    // iterator before that iterator is invalidated.
    m_aNativeWindowControl.erase(m_aNativeWindowControl.begin() + (found - m_aNativeWindow.begin()));
    m_aNativeWindow.erase(found);
    return true;
}

RECT CWindowManagerUI::ScreenToClientRect(HWND window) const {
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    // Converts the other window's screen rectangle into this window's client coordinates.
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    ::ScreenToClient(m_window, &corners[0]);
    ::ScreenToClient(m_window, &corners[1]);
    return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void CWindowManagerUI::RegisterInputControl(CControlUI* control) {
    CHECK_ON_MAIN_THREAD();
    if (control == nullptr) return;
    // Each control is listed at most once.
    if (std::find(m_aInputControls.begin(), m_aInputControls.end(), control) == m_aInputControls.end()) {
        m_aInputControls.push_back(control);
    }
}

void CWindowManagerUI::UnregisterInputControl(CControlUI* control) {
    CHECK_ON_MAIN_THREAD();
    const auto found = std::find(m_aInputControls.begin(), m_aInputControls.end(), control);
    if (found != m_aInputControls.end()) m_aInputControls.erase(found);
}

}  // namespace Weft
