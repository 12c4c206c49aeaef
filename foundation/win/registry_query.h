#pragma once

#include <cstdint>
#include <string>

namespace utility {

// A registry lookup: which value to read and how. Built by callers from whatever
// names the value (the business records build it from a game's registry trace).
struct RegistryQuery {
    uint32_t root = 0;  // a predefined root key as its numeric handle value; 0 = none
    std::wstring path;
    std::wstring valueName;  // empty for the key's default value
    uint32_t valueType = 0;  // what the caller named; the reader goes by the stored type
    bool expandEnvironment = false;
    uint32_t maxBytes = 0;  // a value stored longer than this reads as missing; 0 = no bound
};

}  // namespace utility
