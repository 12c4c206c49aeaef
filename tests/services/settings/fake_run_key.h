#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "services/settings/run_key_registry.h"
#include "services/settings/setting_model.h"

namespace tarnvex::test {

// A "Run" value per root, in memory; a root can be made to refuse its opening (for writes and
// deletions) or the set of a value.
class FakeRunKey : public RunKeyRegistry {
public:
    struct Access {
        HKEY root;
        REGSAM access;
        bool operator==(const Access&) const = default;
    };

    RunKeyWrite WriteText(HKEY root, REGSAM access, const std::wstring& name, const std::wstring& text) override {
        writes.push_back({root, access});
        RunKeyWrite write;
        write.opened = Refusal(refused, root);
        if (write.opened == ERROR_SUCCESS) write.set = Refusal(refusedSets, root);
        if (write.opened == ERROR_SUCCESS && write.set == ERROR_SUCCESS) values[{root, name}] = text;
        return write;
    }
    LONG DeleteValue(HKEY root, REGSAM access, const std::wstring& name) override {
        deletions.push_back({root, access});
        if (const LONG status = Refusal(refused, root)) return status;
        values.erase({root, name});
        return ERROR_SUCCESS;
    }
    bool ReadText(HKEY root, REGSAM, const std::wstring& name, std::wstring& text) override {
        const auto found = values.find({root, name});
        if (found == values.end() || found->second.empty()) return false;
        text = found->second;
        return true;
    }

    std::wstring Value(HKEY root) const {
        const auto found = values.find({root, SettingModel::kRunValueName});
        return found == values.end() ? L"<none>" : found->second;
    }

    std::map<std::pair<HKEY, std::wstring>, std::wstring> values;
    std::map<HKEY, LONG> refused;      // the key does not open
    std::map<HKEY, LONG> refusedSets;  // the key opens, the value is not set
    std::vector<Access> writes;
    std::vector<Access> deletions;

private:
    static LONG Refusal(const std::map<HKEY, LONG>& refusals, HKEY root) {
        const auto found = refusals.find(root);
        return found == refusals.end() ? ERROR_SUCCESS : found->second;
    }
};

}  // namespace tarnvex::test
