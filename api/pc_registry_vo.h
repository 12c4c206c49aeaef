#pragma once

#include <string>

namespace korvane {

// The registry trace of a game as the service names it: a root key, a key
// path, a value name and a value type, all as text.
struct PcRegistryVo {
    std::wstring registryRoot;
    std::wstring registryPath;
    std::wstring registryName;
    std::wstring registryType;
};

}  // namespace korvane
