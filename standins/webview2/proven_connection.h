#pragma once
// The browser script's connections to the loopback listener prove themselves with a token:
// anything else on the machine could connect to a loopback port.

#include <winsock2.h>

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

// How long a connection may take to send its token: the script sends it as soon as it has
// connected.
inline constexpr DWORD kProofLimitMs = 2000;

// The first `count` connections to the listener that each send the token and a NUL before
// the deadline (GetTickCount64), in the order in which they proved themselves. Connections
// still proving themselves are read side by side, each until the earlier of the deadline and
// proofLimitMs after it was accepted, however often it sends a byte; one that says something
// else or runs out of time is closed and the wait goes on, so that strangers that come first,
// silent or slow, can neither fail nor hold up the browser's start. Nothing after the NUL
// is read. Empty (and whatever had proved itself closed) when the deadline passes first.
std::vector<SOCKET> AcceptProven(SOCKET listener,
                                 const std::string& token,
                                 size_t count,
                                 ULONGLONG deadline,
                                 DWORD proofLimitMs = kProofLimitMs);
