#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "discovery/game_info.h"

// One representative record per link name, names compared without letter case;
// of several shortcuts of one name, the first (by path) under a "\users\" folder
// represents it, else the first. Any thread: every operation runs under the
// index's one mutex.
class ShortcutNameIndex {
public:
    struct ChangeResult {
        bool changed = false;
        bool removed = false;
        GameInfo before;
        GameInfo after;
    };

    ChangeResult Upsert(const std::wstring& name, const std::wstring& path, const GameInfo& record);
    ChangeResult Remove(const std::wstring& name, const std::wstring& path);
    // Replaces the whole content; the map's keys are not used.
    void Rebuild(const std::map<std::wstring, GameInfo>& records);
    // The representatives under their linkPath (linkName when the path is empty).
    std::map<std::wstring, GameInfo> Snapshot() const;
    // Every shortcut of every name, representatives or not.
    std::vector<GameInfo> Members() const;

private:
    using Group = std::map<std::wstring, GameInfo>;

    static GameInfo PickRepresentative(const Group& group);
    // Records the group's representative for the name and says how it changed.
    ChangeResult Represent(const std::wstring& groupKey, const Group& group);
    void RefreshByKey();
    std::wstring MakeNoPathKey();

    mutable std::mutex mutex_;
    std::unordered_map<std::wstring, Group> groups_;
    std::unordered_map<std::wstring, GameInfo> representatives_;
    std::map<std::wstring, GameInfo> byKey_;
    std::atomic<uint64_t> noPathCounter_{0};
};

// Lower-cased match strings the application model supplies. Filled, never
// consulted. No lock: the manager builds a new set and swaps it in under its lock.
class AppMatchRules {
public:
    // Appends the rules of a UTF-8 JSON object {"nameEquals": [...], "nameContains":
    // [...], "exeEquals": [...]}; anything malformed is dropped silently.
    void ParseJson(const std::string& json);
    // False when all three are empty.
    bool AddRule(const std::wstring& nameEquals, const std::wstring& nameContains, const std::wstring& exeEquals);

    const std::vector<std::wstring>& nameEquals() const { return nameEquals_; }
    const std::vector<std::wstring>& nameContains() const { return nameContains_; }
    const std::vector<std::wstring>& exeEquals() const { return exeEquals_; }

private:
    std::vector<std::wstring> nameEquals_;
    std::vector<std::wstring> nameContains_;
    std::vector<std::wstring> exeEquals_;
};
