#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "discovery/platforms/steam_monitor.h"
#include "foundation/strings/strings.h"

namespace {

constexpr char kAppidMap[] = "appid_map";

// Written as UTF-8; files of older versions hold ANSI text and still read the same.
std::wstring storedText(const rapidjson::Value& value) {
    const std::string bytes(value.GetString(), value.GetStringLength());
    return utility::isValidUtf8(bytes) ? utility::utf8ToWide(bytes) : utility::ansiToWide(bytes);
}

}  // namespace

bool SteamMonitor::ParseStorage(const std::string& text, StoragePayload& out) {
    rapidjson::Document document;
    // Iterative: the file's nesting never reaches the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsObject()) return false;
    StoragePayload payload;
    // Member iterators rather than GetObject, which <windows.h> turns into a macro.
    for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member) {
        if (std::string(member->name.GetString(), member->name.GetStringLength()) == kAppidMap) {
            if (!member->value.IsObject()) continue;
            for (auto entry = member->value.MemberBegin(); entry != member->value.MemberEnd(); ++entry)
                if (entry->value.IsString()) payload.appidMap[storedText(entry->name)] = storedText(entry->value);
            continue;
        }
        std::set<std::wstring>& libraries = payload.steams[storedText(member->name)];
        if (!member->value.IsObject()) continue;
        auto found = member->value.FindMember("libraries");
        if (found == member->value.MemberEnd() || !found->value.IsArray()) continue;
        for (const auto& library : found->value.GetArray())
            if (library.IsString()) libraries.insert(storedText(library));
    }
    out = std::move(payload);
    return true;
}

std::string SteamMonitor::SerializeStorage(const StoragePayload& payload) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    auto text = [&writer](const std::wstring& value) {
        const std::string utf8 = utility::wideToUtf8(value);
        writer.String(utf8.c_str(), static_cast<rapidjson::SizeType>(utf8.size()));
    };
    auto key = [&writer](const std::wstring& value) {
        const std::string utf8 = utility::wideToUtf8(value);
        writer.Key(utf8.c_str(), static_cast<rapidjson::SizeType>(utf8.size()));
    };
    writer.StartObject();
    for (const auto& [steam, libraries] : payload.steams) {
        key(steam);
        writer.StartObject();
        writer.Key("libraries");
        writer.StartArray();
        for (const std::wstring& library : libraries)
            text(library);
        writer.EndArray();
        writer.Key("games");
        writer.StartArray();
        writer.EndArray();
        writer.EndObject();
    }
    writer.Key(kAppidMap);
    writer.StartObject();
    for (const auto& [appId, folder] : payload.appidMap) {
        key(appId);
        text(folder);
    }
    writer.EndObject();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

SteamMonitor::SaveScheduler::SaveScheduler(Post post, std::function<void()> drain, std::function<bool()> save)
    : post_(std::move(post)), drain_(std::move(drain)), save_(std::move(save)) {}

void SteamMonitor::SaveScheduler::RequestSave() {
    std::unique_lock<std::mutex> lock(mutex_);
    dirty_ = true;
    ScheduleIfDue(lock);
}

void SteamMonitor::SaveScheduler::Enable() {
    std::unique_lock<std::mutex> lock(mutex_);
    enabled_ = true;
    ScheduleIfDue(lock);
}

void SteamMonitor::SaveScheduler::ScheduleIfDue(std::unique_lock<std::mutex>& lock) {
    if (!enabled_ || !dirty_ || scheduled_) return;
    const uint64_t generation = ++generation_;
    scheduled_ = true;
    lock.unlock();
    PostRun(generation);
}

void SteamMonitor::SaveScheduler::Disable() {
    std::lock_guard<std::mutex> lock(mutex_);
    enabled_ = false;
}

void SteamMonitor::SaveScheduler::PostRun(uint64_t generation) {
    auto unschedule = [this, generation] {
        std::lock_guard<std::mutex> lock(mutex_);
        if (scheduled_ && generation_ == generation) scheduled_ = false;
    };
    bool posted = false;
    try {
        posted = post_([this, generation] { Run(generation); });
    } catch (...) {
        unschedule();
        throw;
    }
    // A refused post is a failed one: dirty stays for the next request.
    if (!posted) unschedule();
}

void SteamMonitor::SaveScheduler::Run(uint64_t generation) {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!scheduled_ || generation_ != generation) return;
            dirty_ = false;
        }
        bool saved = false;
        try {
            saved = save_();
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (generation_ == generation) {
                dirty_ = true;
                scheduled_ = false;
            }
            throw;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (!scheduled_ || generation_ != generation) return;
        if (saved && enabled_ && dirty_) continue;
        if (!saved) dirty_ = true;
        scheduled_ = false;
        return;
    }
}

bool SteamMonitor::SaveScheduler::FlushPending() {
    drain_();
    bool wasDirty = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
        wasDirty = dirty_;
        dirty_ = false;
        scheduled_ = false;
    }
    if (!wasDirty) return true;
    bool saved = false;
    try {
        saved = save_();
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        dirty_ = true;
        throw;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!saved) {
        dirty_ = true;
        return false;
    }
    return !dirty_;
}
