#include "standins/webview2/proven_connection.h"

#include <algorithm>

SOCKET AcceptProven(SOCKET listener, const std::string& token, ULONGLONG deadline, DWORD proofLimitMs) {
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) return INVALID_SOCKET;
        const DWORD left = static_cast<DWORD>(deadline - now);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listener, &readable);
        timeval limit{static_cast<long>(left / 1000), static_cast<long>(left % 1000) * 1000};
        if (::select(0, &readable, nullptr, nullptr, &limit) != 1) return INVALID_SOCKET;
        SOCKET connection = ::accept(listener, nullptr, nullptr);
        if (connection == INVALID_SOCKET) continue;
        const DWORD timeout = std::min(left, proofLimitMs);
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
        std::string said;
        char c = 0;
        // Byte by byte: what follows the proof belongs to the browser.
        while (said.size() <= token.size() && ::recv(connection, &c, 1, 0) == 1 && c != '\0')
            said += c;
        const DWORD forever = 0;
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&forever), sizeof(forever));
        if (c == '\0' && said == token) return connection;
        ::closesocket(connection);
    }
}
