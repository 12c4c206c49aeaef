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

// How a token stands to UAC's split of an administrator's logon into two tokens
// (TokenElevationType).
enum class TokenElevationKind {
    // The token could not be read.
    Unknown,
    // Not split, so it has no limited twin: UAC off, the built-in Administrator, a standard
    // user's token.
    Default,
    // The elevated half of a split token, whose limited twin the user's desktop runs with.
    Full,
    // The limited half of a split token.
    Limited,
};

// The kind of a token opened with TOKEN_QUERY.
TokenElevationKind tokenElevationKind(HANDLE token);
// This process's, read anew at each call; logs when it cannot be read.
TokenElevationKind currentProcessElevationKind();

}  // namespace utility
