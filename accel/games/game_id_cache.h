#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "foundation/files/encrypted_data_file.h"
#include "foundation/json/bounded_json.h"

// A non-empty name of digits, with one '-' in front at most, inside the int32 range.
bool ParseGameIdKey(const std::string& name, int32_t& id);

// The store behind the per-game caches: records by game id, kept in a state file
// whose object has one member per game, named by the id in decimal. It reads the file
// at its first use and rewrites it whole, plain and indented by 4, on every Set. No
// lock: its owners live on one thread.
template <typename Record>
class GameIdCache {
public:
    // Reading refuses a member's value by returning false.
    using ReadRule = bool (*)(const nlohmann::json& value, Record& record);
    using WriteRule = nlohmann::json (*)(const Record& record);

    GameIdCache(const wchar_t* fileName, ReadRule read, WriteRule write)
        : fileName_(fileName), read_(read), write_(write) {}

    bool Get(int32_t gameId, Record& record) {
        EnsureLoaded();
        const auto it = records_.find(gameId);
        if (it == records_.end()) return false;
        record = it->second;
        return true;
    }

    // A failed write keeps the record in memory and is not reported.
    void Set(int32_t gameId, Record record) {
        EnsureLoaded();
        records_[gameId] = std::move(record);
        nlohmann::json members = nlohmann::json::object();
        for (const auto& [id, stored] : records_)
            members[std::to_string(id)] = write_(stored);
        EncryptedDataFile::Save(fileName_, members.dump(4, ' ', false, nlohmann::json::error_handler_t::replace),
                                /*encrypt=*/false);
    }

private:
    void EnsureLoaded() {
        if (loaded_) return;
        // A missing or damaged file is not read again this run.
        loaded_ = true;
        std::string text;
        if (!EncryptedDataFile::Load(fileName_, text, nullptr)) return;
        const nlohmann::json document = utility::parseBoundedJsonOrDiscarded(text);
        if (document.is_discarded()) {
            records_.clear();
            return;
        }
        if (!document.is_object()) return;
        for (const auto& [name, value] : document.items()) {
            int32_t id = 0;
            Record record;
            if (ParseGameIdKey(name, id) && read_(value, record)) records_[id] = std::move(record);
        }
    }

    const wchar_t* const fileName_;
    const ReadRule read_;
    const WriteRule write_;
    std::map<int32_t, Record> records_;
    bool loaded_ = false;
};
