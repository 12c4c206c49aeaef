/*
 * Opens a TCP socket listening on an ephemeral loopback port and exposes its URL, with Winsock
 * started for the object's lifetime. Any failed step leaves port_ at 0, so listening() reports
 * false; the socket is still closed in the destructor.
 */
#include "tests/support/programs/loopback_listener.h"

#include <ws2tcpip.h>

namespace tarnvex::test {

LoopbackListener::LoopbackListener() {
    WSADATA data;
    winsockStarted_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket_ == INVALID_SOCKET) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address keeps port 0, so bind lets the system choose a free port, which getsockname then
    // reads back into the same structure.
    int size = sizeof(address);
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(socket_, SOMAXCONN) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return;
    }
    port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
    if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
    if (winsockStarted_) ::WSACleanup();
}

std::string LoopbackListener::url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

}  // namespace tarnvex::test
