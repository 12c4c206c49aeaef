/*
 * Groups shortcut records by lower-cased link name, keeping one entry per path when a name occurs
 * at several paths, and picks one representative per name. Each mutation recomputes the affected
 * representative and reports its before and after. It then rebuilds byKey_, the representatives
 * keyed by linkPath or linkName, which Snapshot copies out. All three maps change only under
 * mutex_. AppMatchRules collects lower-cased match strings from JSON text and from single rules.
 */
#include "discovery/shortcuts/shortcut_name_index.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "discovery/path_text.h"
#include "foundation/json/bounded_json.h"
#include "foundation/strings/strings.h"

namespace {

// Compares the JSON forms, so only the fields GameInfoToJson writes are compared.
bool sameRecord(const GameInfo& a, const GameInfo& b) {
    return GameInfoToJson(a) == GameInfoToJson(b);
}

std::wstring listKey(const GameInfo& record) {
    return record.linkPath.empty() ? record.linkName : record.linkPath;
}

}  // namespace

GameInfo ShortcutNameIndex::PickRepresentative(const Group& group) {
    for (const auto& [pathKey, record] : group)
        if (LowerCased(pathKey).find(L"\\users\\") != std::wstring::npos) return record;
    return group.empty() ? GameInfo() : group.begin()->second;
}

ShortcutNameIndex::ChangeResult ShortcutNameIndex::Represent(const std::wstring& groupKey, const Group& group) {
    ChangeResult result;
    GameInfo candidate = PickRepresentative(group);
    auto current = representatives_.find(groupKey);
    // The same shortcut file still represents the name: a rewritten record replaces
    // the stored one (and counts as a change), an equal one changes nothing.
    if (current != representatives_.end() && current->second.linkPath == candidate.linkPath &&
        sameRecord(current->second, candidate))
        return result;
    // The candidate replaces the stored record; before stays a default record for a name seen for
    // the first time.
    result.changed = true;
    if (current != representatives_.end()) result.before = current->second;
    result.after = candidate;
    representatives_[groupKey] = std::move(candidate);
    return result;
}

ShortcutNameIndex::ChangeResult ShortcutNameIndex::Upsert(const std::wstring& name,
                                                          const std::wstring& path,
                                                          const GameInfo& record) {
    const std::wstring groupKey = LowerCased(name);
    std::lock_guard<std::mutex> lock(mutex_);
    Group& group = groups_[groupKey];
    // A record without a path gets a fresh key on each call, so upserting the same pathless record
    // twice keeps two entries.
    group[path.empty() ? MakeNoPathKey() : path] = record;
    ChangeResult result = Represent(groupKey, group);
    // byKey_ is rebuilt only when the representative changed, since it holds representatives
    // alone.
    if (result.changed) RefreshByKey();
    return result;
}

ShortcutNameIndex::ChangeResult ShortcutNameIndex::Remove(const std::wstring& name, const std::wstring& path) {
    const std::wstring groupKey = LowerCased(name);
    std::lock_guard<std::mutex> lock(mutex_);
    auto groupIt = groups_.find(groupKey);
    // An unknown name reports no change.
    if (groupIt == groups_.end()) return {};
    Group& group = groupIt->second;
    bool erased = false;
    if (!path.empty()) {
        erased = group.erase(path) > 0;
    } else {
        // Without a path, only the first pathless entry in key order is dropped. Keys compare as
        // text, so <no-path>:10 goes before <no-path>:2.
        for (auto it = group.begin(); it != group.end(); ++it) {
            if (it->second.linkPath.empty()) {
                group.erase(it);
                erased = true;
                break;
            }
        }
    }
    ChangeResult result;
    if (!group.empty()) {
        result = Represent(groupKey, group);
    } else {
        // The emptied group is removed, and its old representative is reported as before.
        groups_.erase(groupIt);
        result.changed = true;
        result.removed = true;
        auto current = representatives_.find(groupKey);
        if (current != representatives_.end()) {
            result.before = std::move(current->second);
            representatives_.erase(current);
        }
    }
    // byKey_ is also rebuilt when a member was erased, even though the representative stayed.
    if (erased || result.changed) RefreshByKey();
    return result;
}

// Replaces everything and drops records without a linkName. The representative is recomputed as
// each record joins its group, so the last pick stands.
void ShortcutNameIndex::Rebuild(const std::map<std::wstring, GameInfo>& records) {
    std::lock_guard<std::mutex> lock(mutex_);
    groups_.clear();
    representatives_.clear();
    byKey_.clear();
    for (const auto& [ignoredKey, record] : records) {
        if (record.linkName.empty()) continue;
        const std::wstring groupKey = LowerCased(record.linkName);
        Group& group = groups_[groupKey];
        group[record.linkPath.empty() ? MakeNoPathKey() : record.linkPath] = record;
        representatives_[groupKey] = PickRepresentative(group);
    }
    RefreshByKey();
}

std::map<std::wstring, GameInfo> ShortcutNameIndex::Snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return byKey_;
}

std::vector<GameInfo> ShortcutNameIndex::Members() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<GameInfo> members;
    for (const auto& [groupKey, group] : groups_)
        for (const auto& [pathKey, record] : group)
            members.push_back(record);
    return members;
}

void ShortcutNameIndex::RefreshByKey() {
    byKey_.clear();
    // Representatives with an empty key are left out, and a later one with the same key overwrites
    // an earlier one.
    for (const auto& [groupKey, record] : representatives_) {
        std::wstring key = listKey(record);
        if (!key.empty()) byKey_[std::move(key)] = record;
    }
}

// Rebuild doesn't reset the counter, so keys stay unique for the index's lifetime.
std::wstring ShortcutNameIndex::MakeNoPathKey() {
    return L"<no-path>:" + std::to_wstring(++noPathCounter_);
}

void AppMatchRules::ParseJson(const std::string& json) {
    // Empty text leaves the lists as they are. A root that isn't an object and elements that
    // aren't strings are ignored.
    if (json.empty()) return;
    try {
        const nlohmann::json root = utility::parseBoundedJson(json);
        if (!root.is_object()) return;
        // Rules are appended after the ones already held.
        for (auto [key, list] : {std::pair{"nameEquals", &nameEquals_}, std::pair{"nameContains", &nameContains_},
                                 std::pair{"exeEquals", &exeEquals_}}) {
            auto found = root.find(key);
            if (found == root.end() || !found->is_array()) continue;
            for (const auto& element : *found)
                if (element.is_string()) list->push_back(utility::ansiToWide(element.get<std::string>()));
        }
    } catch (const nlohmann::json::exception&) {
        // Malformed rules are dropped; the lists keep what they held.
    }
    // Lower-cases every rule, including earlier ones, and runs even after a parse error.
    for (auto* list : {&nameEquals_, &nameContains_, &exeEquals_})
        for (std::wstring& rule : *list)
            rule = LowerCased(std::move(rule));
}

bool AppMatchRules::AddRule(const std::wstring& nameEquals,
                            const std::wstring& nameContains,
                            const std::wstring& exeEquals) {
    // Returns false and adds nothing when all three parts are empty. Otherwise each non-empty part
    // goes to its own list, so one call can add to several.
    if (nameEquals.empty() && nameContains.empty() && exeEquals.empty()) return false;
    if (!nameEquals.empty()) nameEquals_.push_back(LowerCased(nameEquals));
    if (!nameContains.empty()) nameContains_.push_back(LowerCased(nameContains));
    if (!exeEquals.empty()) exeEquals_.push_back(LowerCased(exeEquals));
    return true;
}
