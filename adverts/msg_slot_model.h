#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "adverts/delayed_call.h"
#include "api/records/advert_records.h"
#include "foundation/task/callback_lifetime_gate.h"

namespace Tarnvex {

// The service's message-slot notices on the desktop. Once per run, 5000 ms after it was
// made, it fetches the messages, drops those this machine has seen, and shows the rest
// one at a time in the corner notifier: the next one only after the previous notifier
// has closed. A message counts as seen once its notifier is gone; the ids seen are kept
// in the plain state file "new_message.data".
//
// UI thread, except the fetch task, which only starts the request. One lock guards the
// ids and the pending messages; it is never held while a window opens or a file is written.
class MsgSlotModel {
public:
    static constexpr uint32_t kFetchDelayMs = 5000;
    static constexpr wchar_t kFileName[] = L"new_message.data";

    // The program's model on the thread pool's timers. It lives until the process ends;
    // nothing is saved then.
    static MsgSlotModel& GetInstance();

    // Reads the ids seen and schedules the one fetch.
    explicit MsgSlotModel(DelayedCall schedule);
    // Later answers and closing notifiers do nothing.
    ~MsgSlotModel();
    MsgSlotModel(const MsgSlotModel&) = delete;
    MsgSlotModel& operator=(const MsgSlotModel&) = delete;

    // Only integers within the signed 32-bit range count; a file that is no array gives none.
    void LoadShownIds();
    void SaveShownIds();
    // Opens the notifier for the first pending message, if any. When the notifier cannot
    // open, the message stays first in line and is not recorded as seen.
    void ShowNextPending();

private:
    void FetchMsgSlotList();
    void OnMessages(const std::vector<korvane::Msg>& messages);
    // Messages whose id is neither seen nor earlier in the list. Caller holds the lock.
    std::vector<korvane::Msg> FilterUnshown(const std::vector<korvane::Msg>& messages) const;
    // Caller holds the lock; true when the id was new.
    bool AddShownId(int32_t id);
    void OnNotifierClosed(int32_t id);

    mutable std::mutex mutex_;
    std::set<int32_t> shownIds_;
    std::vector<korvane::Msg> pending_;
    CallbackLifetimeGate gate_;
};

}  // namespace Tarnvex
