#pragma once
// The browser script's connections to the loopback listener prove themselves with a token:
// anything else on the machine could connect to a loopback port.

#include <winsock2.h>

#include <windows.h>

#include <string>

// How long a connection may take to send its token: the script sends it as soon as it has
// connected.
inline constexpr DWORD kProofLimitMs = 2000;

// The first connection to the listener that sends the token and a NUL before the deadline
// (GetTickCount64). A connection without the token is closed and the wait goes on, so
// that a stranger that comes first cannot fail the browser's start; each has at most
// proofLimitMs to prove itself. INVALID_SOCKET when the deadline passes.
SOCKET AcceptProven(SOCKET listener, const std::string& token, ULONGLONG deadline, DWORD proofLimitMs = kProofLimitMs);
