#pragma once

#include <cstdint>
#include <string>

namespace korvane {

struct PcRegistryVo;

// A registry lookup in the form the foundation's registry reader takes it.
struct RegistryQuery {
    uint32_t root = 0;  // a predefined root key as its numeric handle value; 0 = none
    std::wstring path;
    std::wstring valueName;  // empty for the key's default value
    uint32_t valueType = 0;  // what the service named; the reader goes by the stored type
    bool expandEnvironment = false;
};

// Root and type names are matched exactly and case-sensitively; unknown names
// give 0. Path and value name are taken over unchanged.
RegistryQuery ToRegistryQuery(const PcRegistryVo& item);

}  // namespace korvane
