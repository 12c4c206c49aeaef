/*
 * Stands in for the registry's Run key with an in-memory map keyed by root and value name, and
 * logs every write and deletion attempt with its root and access mask. A root listed in refused
 * makes both calls fail with its status and leaves the map unchanged, while reads ignore refusals.
 */
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/run_key_registry.h"
#include "dialogs/setting_model.h"

namespace tarnvex::test {

// A "Run" value per root, in memory; a root can be made to refuse writes or deletions.
class FakeRunKey : public RunKeyRegistry {
public:
    struct Access {
        HKEY root;
        REGSAM access;
        bool operator==(const Access&) const = default;
    };

    LONG WriteText(HKEY root, REGSAM access, const std::wstring& name, const std::wstring& text) override {
        writes.push_back({root, access});
        // Logged before the check, so refused attempts appear in writes too.
        if (const LONG status = Refusal(root)) return status;
        values[{root, name}] = text;
        return ERROR_SUCCESS;
    }
    LONG DeleteValue(HKEY root, REGSAM access, const std::wstring& name) override {
        deletions.push_back({root, access});
        if (const LONG status = Refusal(root)) return status;
        values.erase({root, name});
        return ERROR_SUCCESS;
    }
    bool ReadText(HKEY root, REGSAM, const std::wstring& name, std::wstring& text) override {
        const auto found = values.find({root, name});
        // An empty stored value reads as absent.
        if (found == values.end() || found->second.empty()) return false;
        text = found->second;
        return true;
    }

    std::wstring Value(HKEY root) const {
        const auto found = values.find({root, SettingModel::kRunValueName});
        return found == values.end() ? L"<none>" : found->second;
    }

    std::map<std::pair<HKEY, std::wstring>, std::wstring> values;
    std::map<HKEY, LONG> refused;
    std::vector<Access> writes;
    std::vector<Access> deletions;

private:
    LONG Refusal(HKEY root) const {
        const auto found = refused.find(root);
        return found == refused.end() ? ERROR_SUCCESS : found->second;
    }
};

}  // namespace tarnvex::test
