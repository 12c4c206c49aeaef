#include "foundation/win/token_elevation.h"

#include "foundation/log/log.h"
#include "foundation/win/win_handle.h"

namespace utility {

ProcessElevation tokenElevation(HANDLE token) {
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!::GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size)) {
        return ProcessElevation::Unknown;
    }
    return elevation.TokenIsElevated != 0 ? ProcessElevation::Elevated : ProcessElevation::NotElevated;
}

TokenElevationKind tokenElevationKind(HANDLE token) {
    TOKEN_ELEVATION_TYPE type{};
    DWORD size = 0;
    if (!::GetTokenInformation(token, TokenElevationType, &type, sizeof(type), &size)) {
        return TokenElevationKind::Unknown;
    }
    switch (type) {
        case TokenElevationTypeDefault:
            return TokenElevationKind::Default;
        case TokenElevationTypeFull:
            return TokenElevationKind::Full;
        case TokenElevationTypeLimited:
            return TokenElevationKind::Limited;
    }
    return TokenElevationKind::Unknown;
}

TokenElevationKind currentProcessElevationKind() {
    UniqueHandle token;
    const TokenElevationKind kind = ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.receive())
                                        ? tokenElevationKind(token.get())
                                        : TokenElevationKind::Unknown;
    if (kind == TokenElevationKind::Unknown) {
        ULOG(L"currentProcessElevationKind: this process's token cannot be read, error %lu", ::GetLastError());
    }
    return kind;
}

}  // namespace utility
