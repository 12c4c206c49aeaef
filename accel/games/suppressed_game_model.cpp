#include "accel/games/suppressed_game_model.h"

#include <string>

#include <nlohmann/json.hpp>

#include "foundation/files/app_paths.h"
#include "foundation/files/encrypted_data_file.h"
#include "foundation/files/ufile.h"
#include "foundation/json/bounded_json.h"
#include "foundation/log/log.h"

namespace tarnvex {
namespace {

using json = nlohmann::json;

constexpr wchar_t kFileName[] = L"suppressed.data";
constexpr char kIdsKey[] = "suppressedGameIds";
constexpr wchar_t kPrefix[] = L"SuppressedGameModel: ";

}  // namespace

SuppressedGameModel& SuppressedGameModel::Instance() {
    static SuppressedGameModel model;
    return model;
}

SuppressedGameModel::~SuppressedGameModel() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (mayWrite_) SaveLocked();
}

void SuppressedGameModel::Load() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!utility::ufile::exists(AppPaths::GetDataFilePath(kFileName))) {
        ULOG(L"%lsNo data file to load, starting with empty set", kPrefix);
        suppressedIds_.clear();
        mayWrite_ = true;
        return;
    }
    std::string text;
    if (!EncryptedDataFile::Load(kFileName, text, nullptr)) {
        // Kept for a later run rather than overwritten.
        ULOG(L"%lsError loading data: the file cannot be read", kPrefix);
        return;
    }
    try {
        const json document = utility::parseBoundedJson(text);
        const auto ids = document.is_object() ? document.find(kIdsKey) : document.end();
        if (!document.is_object() || ids == document.end() || !ids->is_array()) {
            ULOG(L"%lsInvalid JSON format, expected object with '%hs' array", kPrefix, kIdsKey);
            return;
        }
        std::set<int32_t> loaded;
        for (const json& id : *ids) {
            // Elements that are no int32 number are not ids.
            if (id.is_number_integer() && id.get<int64_t>() >= INT32_MIN && id.get<int64_t>() <= INT32_MAX &&
                !(id.is_number_unsigned() && id.get<uint64_t>() > INT32_MAX))
                loaded.insert(static_cast<int32_t>(id.get<int64_t>()));
        }
        suppressedIds_ = std::move(loaded);
        mayWrite_ = true;
        ULOG(L"%lsLoaded %u suppressed game IDs", kPrefix, static_cast<unsigned>(suppressedIds_.size()));
    } catch (const json::parse_error& e) {
        ULOG(L"%lsJSON parse error: %hs", kPrefix, e.what());
    } catch (const std::exception& e) {
        ULOG(L"%lsError loading data: %hs", kPrefix, e.what());
    }
}

void SuppressedGameModel::Save() {
    std::lock_guard<std::mutex> lock(mutex_);
    SaveLocked();
}

void SuppressedGameModel::SaveLocked() {
    try {
        json ids = json::array();
        for (int32_t id : suppressedIds_)
            ids.push_back(id);
        const json document = {{kIdsKey, std::move(ids)}};
        if (!EncryptedDataFile::Save(kFileName, document.dump(2), /*encrypt=*/false)) {
            ULOG(L"%lsFailed to save data file", kPrefix);
            return;
        }
        ULOG(L"%lsSaved %u suppressed game IDs", kPrefix, static_cast<unsigned>(suppressedIds_.size()));
    } catch (const std::exception& e) {
        ULOG(L"%lsError saving data: %hs", kPrefix, e.what());
    }
}

void SuppressedGameModel::Add(int32_t gameId) {
    std::lock_guard<std::mutex> lock(mutex_);
    suppressedIds_.insert(gameId);
    mayWrite_ = true;
}

void SuppressedGameModel::Remove(int32_t gameId) {
    std::lock_guard<std::mutex> lock(mutex_);
    suppressedIds_.erase(gameId);
    mayWrite_ = true;
}

bool SuppressedGameModel::IsSuppressed(int32_t gameId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return suppressedIds_.count(gameId) != 0;
}

}  // namespace tarnvex
