#include "discovery/shortcuts/shortcut_store.h"

#include <nlohmann/json.hpp>

#include "foundation/files/app_paths.h"
#include "foundation/files/encrypted_data_file.h"
#include "foundation/files/ufile.h"
#include "foundation/json/bounded_json.h"

namespace {

using nlohmann::json;

void keep(std::map<std::wstring, GameInfo>& shortcuts, const json& value) {
    GameInfo record;
    GameInfoFromJson(value, record);
    const std::wstring& key = record.linkPath.empty() ? record.linkName : record.linkPath;
    if (!key.empty()) shortcuts[key] = record;
}

std::map<std::wstring, GameInfo> CollectRecords(const json& document) {
    std::map<std::wstring, GameInfo> shortcuts;
    if (document.is_array()) {
        for (const json& element : document) {
            if (!element.is_object()) continue;
            auto type = element.find("type");
            if ((type == element.end() ? std::string() : type->get<std::string>()) != "shortcut") continue;
            auto detail = element.find("detail");
            if (detail == element.end() || !detail->is_object()) continue;
            keep(shortcuts, *detail);
        }
    } else if (document.is_object()) {
        auto items = document.find("items");
        if (items != document.end() && items->is_object())
            for (const json& item : *items)
                if (item.is_object()) keep(shortcuts, item);
    }
    return shortcuts;
}

}  // namespace

ShortcutStoreReadResult ReadShortcutStore() {
    ShortcutStoreReadResult result;
    if (!utility::ufile::exists(AppPaths::GetDataFilePath(kShortcutStoreFileName))) {
        result.status = ShortcutStoreStatus::Missing;
        return result;
    }
    std::string text;
    if (!EncryptedDataFile::Load(kShortcutStoreFileName, text, nullptr)) {
        result.status = ShortcutStoreStatus::OpenFailed;
        return result;
    }
    // Only text that cannot be read as JSON makes the file corrupt, to be rebuilt from a scan.
    // A record of the wrong type leaves as the library's type error: the caller's load ends
    // with it, and the rescan that follows fills the list anew.
    json document;
    try {
        document = utility::parseBoundedJson(text);
    } catch (const json::exception&) {
        result.status = ShortcutStoreStatus::Corrupt;
        return result;
    }
    result.shortcuts = CollectRecords(document);
    result.status = ShortcutStoreStatus::Ok;
    return result;
}

void WriteShortcutStore(const std::map<std::wstring, GameInfo>& shortcuts) {
    json list = json::array();
    for (const auto& [key, record] : shortcuts)
        list.push_back(json{{"type", "shortcut"}, {"detail", GameInfoToJson(record)}});
    EncryptedDataFile::Save(kShortcutStoreFileName, list.dump(), false);
}
