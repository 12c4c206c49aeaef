#pragma once

#include <winsock2.h>

#include <string>

namespace tarnvex::test {

// A TCP port on 127.0.0.1 that accepts connections into its backlog, for the
// engine's connection probes.
class LoopbackListener {
public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    bool listening() const { return port_ != 0; }
    // "http://127.0.0.1:<port>"
    std::string url() const;

private:
    bool winsockStarted_ = false;
    SOCKET socket_ = INVALID_SOCKET;
    unsigned short port_ = 0;
};

}  // namespace tarnvex::test
