#pragma once

// Whether a token is elevated. The program may hold the administrator's token itself, and
// judges by their tokens who else does: the pipe's peers, the desktop shell.

#include <windows.h>

namespace utility {

enum class ProcessElevation {
    // The process or its token could not be read.
    Unknown,
    Elevated,
    NotElevated,
};

// The elevation of a token opened with TOKEN_QUERY.
ProcessElevation tokenElevation(HANDLE token);

}  // namespace utility
