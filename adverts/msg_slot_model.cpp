#include "adverts/msg_slot_model.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "adverts/advert_services.h"
#include "api/biz_helper.h"
#include "api/records/json_value.h"
#include "foundation/files/encrypted_data_file.h"
#include "foundation/json/bounded_json.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"

namespace Tarnvex {
namespace {

using json = nlohmann::json;

}  // namespace

MsgSlotModel& MsgSlotModel::GetInstance() {
    // Never destroyed: a notifier may close, and a posted task run, until the message loop ends.
    static MsgSlotModel* const model = new MsgSlotModel(ThreadPoolDelayedCall());
    return *model;
}

MsgSlotModel::MsgSlotModel(DelayedCall schedule) {
    LoadShownIds();
    schedule(kFetchDelayMs, [this, gate = gate_] {
        if (auto guard = gate.TryEnter()) FetchMsgSlotList();
    });
}

MsgSlotModel::~MsgSlotModel() {
    gate_.Close();
}

void MsgSlotModel::LoadShownIds() {
    std::string text;
    if (!EncryptedDataFile::Load(kFileName, text, nullptr)) {
        ULOG(L"MsgSlotModel: No existing shown message records found");
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        const json document = utility::parseBoundedJson(text);
        if (!document.is_array()) return;
        for (const json& element : document) {
            int32_t id = 0;
            if (element.is_number_integer() && korvane::TryGetJsonInt(element, &id)) shownIds_.insert(id);
        }
        ULOG(L"MsgSlotModel: Loaded %zu shown message ids", shownIds_.size());
    } catch (const json::exception& e) {
        ULOG(L"MsgSlotModel: Failed to parse shown message records: %hs", e.what());
    }
}

void MsgSlotModel::SaveShownIds() {
    std::string text;
    size_t count = 0;
    try {
        std::lock_guard<std::mutex> lock(mutex_);
        text = json(shownIds_).dump();
        count = shownIds_.size();
    } catch (const json::exception& e) {
        ULOG(L"MsgSlotModel: Failed to save shown message records: %hs", e.what());
        return;
    }
    if (!EncryptedDataFile::Save(kFileName, text, /*encrypt=*/false)) {
        ULOG(L"MsgSlotModel: Failed to save shown message records: %s could not be written", kFileName);
        return;
    }
    ULOG(L"MsgSlotModel: Saved %zu shown message ids", count);
}

// On a timer thread: only the request starts here.
void MsgSlotModel::FetchMsgSlotList() {
    korvane::BizHelper::GetMsgSlotList(
        [this, gate = gate_](bool ok, const korvane::ResponseViewListMsg& response, const std::string& error) {
            auto guard = gate.TryEnter();
            if (!guard) return;
            if (!ok) {
                ULOG(L"MsgSlotModel: GetMsgSlotList failed: %s", utility::utf8ToWide(error).c_str());
                return;
            }
            // The answer's code is not looked at: the business client has judged the reply.
            utility::postToMainThread([this, gate, messages = response.data] {
                if (auto guard = gate.TryEnter()) OnMessages(messages);
            });
        });
}

void MsgSlotModel::OnMessages(const std::vector<korvane::Msg>& messages) {
    CHECK_ON_MAIN_THREAD();
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = FilterUnshown(messages);
        count = pending_.size();
    }
    ULOG(L"MsgSlotModel: GetMsgSlotList success, pending count: %d", static_cast<int>(count));
    ShowNextPending();
}

std::vector<korvane::Msg> MsgSlotModel::FilterUnshown(const std::vector<korvane::Msg>& messages) const {
    std::set<int32_t> seen = shownIds_;
    std::vector<korvane::Msg> unshown;
    for (const korvane::Msg& message : messages) {
        if (seen.insert(message.id).second) unshown.push_back(message);
    }
    return unshown;
}

bool MsgSlotModel::AddShownId(int32_t id) {
    return shownIds_.insert(id).second;
}

void MsgSlotModel::ShowNextPending() {
    CHECK_ON_MAIN_THREAD();
    MessageNotifier* const notifier = CurrentMessageNotifier();
    korvane::Msg message;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pending_.empty()) return;
        if (!notifier) {
            ULOG(L"MsgSlotModel: No notifier registered; %zu messages stay pending", pending_.size());
            return;
        }
        message = std::move(pending_.front());
        pending_.erase(pending_.begin());
    }
    const int32_t id = message.id;
    const bool opened = notifier->Show(
        [this, gate = gate_, id] {
            if (auto guard = gate.TryEnter()) OnNotifierClosed(id);
        },
        message.msgTitle, message.msgContent);
    if (opened) return;
    // Not seen, so not recorded: it and the rest wait, and come again in a later run, as the
    // next notifier would most likely fail the same way.
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.insert(pending_.begin(), std::move(message));
    ULOG(L"MsgSlotModel: The notifier could not open; %zu messages stay pending", pending_.size());
}

// Posted on, so that the next notifier opens after the closing one has finished.
void MsgSlotModel::OnNotifierClosed(int32_t id) {
    CHECK_ON_MAIN_THREAD();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        AddShownId(id);
    }
    SaveShownIds();
    utility::postToMainThread([this, gate = gate_] {
        if (auto guard = gate.TryEnter()) ShowNextPending();
    });
}

}  // namespace Tarnvex
