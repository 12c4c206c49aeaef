#include "foundation/win/token_elevation.h"

namespace utility {

ProcessElevation tokenElevation(HANDLE token) {
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!::GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size)) {
        return ProcessElevation::Unknown;
    }
    return elevation.TokenIsElevated != 0 ? ProcessElevation::Elevated : ProcessElevation::NotElevated;
}

}  // namespace utility
