#include "api/registry_query.h"

#include "api/records/game_record.h"

namespace korvane {

namespace {

struct RootName {
    const wchar_t* name;
    uint32_t root;
};

struct TypeName {
    const wchar_t* name;
    uint32_t type;
};

// The numeric values of HKEY_CURRENT_USER and its siblings.
constexpr RootName kRoots[] = {
    {L"HKEY_CURRENT_USER", 0x80000001u}, {L"HKEY_LOCAL_MACHINE", 0x80000002u},  {L"HKEY_CLASSES_ROOT", 0x80000000u},
    {L"HKEY_USERS", 0x80000003u},        {L"HKEY_CURRENT_CONFIG", 0x80000005u},
};

// REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD and REG_BINARY.
constexpr uint32_t kExpandString = 2;
constexpr TypeName kTypes[] = {
    {L"REG_SZ", 1},     {L"REG_EXPAND_SZ", kExpandString}, {L"REG_MULTI_SZ", 7}, {L"REG_DWORD", 4}, {L"REG_QWORD", 11},
    {L"REG_BINARY", 3},
};

}  // namespace

RegistryQuery ToRegistryQuery(const PcRegistryVo& item) {
    RegistryQuery query;
    for (const RootName& root : kRoots) {
        if (item.registryRoot == root.name) {
            query.root = root.root;
            break;
        }
    }
    query.path = item.registryPath;
    query.valueName = item.registryName;
    for (const TypeName& type : kTypes) {
        if (item.registryType == type.name) {
            query.valueType = type.type;
            query.expandEnvironment = type.type == kExpandString;
            break;
        }
    }
    return query;
}

}  // namespace korvane
