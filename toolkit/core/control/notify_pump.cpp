/*
 * Sends a notification to the first matching handler line in notify tables. NotifyPump first
 * offers it to each pump registered under the message's virtual-window name, compared without
 * regard to case, and falls back to this pump's own tables if none handles it. LoopDispatch walks
 * from the class's own table through its bases, and the first table with a matching line decides
 * the result. The base pump's table holds only the end line, so a pump without its own table
 * handles nothing.
 */
#include "toolkit/core/control/notify_pump.h"

#include <cwchar>

#include "toolkit/core/control/control.h"

namespace Weft {

namespace {

// A single end line with a null base ends the chain here.
constexpr NotifyEntry kNoEntries[] = {NotifyEntry{}};
constexpr NotifyTable kPumpTable = {nullptr, kNoEntries};

// Null is compared as an empty string.
bool Equals(const wchar_t* a, const wchar_t* b) {
    return wcscmp(a != nullptr ? a : L"", b != nullptr ? b : L"") == 0;
}

// The first line for the type and the sender's name, else the last line for
// the type with an empty name.
const NotifyEntry* FindEntry(const NotifyEntry* entries, const CWeftString& type, const CWeftString& sender) {
    const NotifyEntry* anyControl = nullptr;
    // A line naming the sender wins at once. Among lines with an empty name, the last one seen is
    // returned.
    for (const NotifyEntry* entry = entries; entry->kind != NotifyEntry::kEnd; ++entry) {
        if (!Equals(entry->type, type)) continue;
        const bool emptyName = entry->name == nullptr || *entry->name == L'\0';
        if (!emptyName && Equals(entry->name, sender)) return entry;
        if (emptyName) anyControl = entry;
    }
    return anyControl;
}

}  // namespace

const NotifyTable* CNotifyPump::GetNotifyTable() const {
    return &kPumpTable;
}

bool CNotifyPump::AddVirtualWnd(const wchar_t* name, CNotifyPump* pump) {
    if (name == nullptr || m_VirtualWndMap.Find(name) != nullptr) return false;
    return m_VirtualWndMap.Insert(name, pump);
}

bool CNotifyPump::RemoveVirtualWnd(const wchar_t* name) {
    return name != nullptr && m_VirtualWndMap.Remove(name);
}

void CNotifyPump::NotifyPump(NotifyMessage& msg) {
    if (!msg.sVirtualWnd.IsEmpty()) {
        for (int i = 0; i < m_VirtualWndMap.GetSize(); ++i) {
            const wchar_t* key = m_VirtualWndMap.GetAt(i);
            // If a matching pump does not handle the message, the loop keeps going, and then the
            // pump's own tables are tried.
            if (key == nullptr || msg.sVirtualWnd.CompareNoCase(key) != 0) continue;
            auto* pump = static_cast<CNotifyPump*>(m_VirtualWndMap.Find(key, false));
            if (pump != nullptr && pump->LoopDispatch(msg)) return;
        }
    }
    LoopDispatch(msg);
}

bool CNotifyPump::LoopDispatch(NotifyMessage& msg) {
    const CWeftString sender = msg.pSender != nullptr ? msg.pSender->GetName() : CWeftString();
    for (const NotifyTable* table = GetNotifyTable(); table != nullptr; table = table->base) {
        const NotifyEntry* entry = FindEntry(table->entries, msg.sType, sender);
        // A table with no matching line passes to its base. A matched line of any other kind stops
        // dispatch with false.
        if (entry == nullptr) continue;
        switch (entry->kind) {
            case NotifyEntry::kParams:
                entry->onParams(this, msg.wParam, msg.lParam);
                return true;
            case NotifyEntry::kRecord:
                entry->onRecord(this, msg);
                return true;
            default:
                return false;
        }
    }
    return false;
}

}  // namespace Weft
