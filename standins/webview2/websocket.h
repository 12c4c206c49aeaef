#pragma once
// A WebSocket client for the browser's debugging endpoint on loopback: text messages only,
// no extensions. One reader thread hands every whole message to the callback; sends may
// come from any thread.

#include <winsock2.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace webview2_standin {

class WebSocket {
public:
    using MessageCallback = std::function<void(std::string message)>;
    using ClosedCallback = std::function<void()>;

    WebSocket() = default;
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Connects to ws://127.0.0.1:<port><path> and starts the reader; false on any failure.
    bool Connect(int port, const std::string& path, MessageCallback onMessage, ClosedCallback onClosed);
    bool Send(const std::string& text);
    // Closes the connection and waits for the reader; callbacks end with it.
    void Close();

private:
    void ReadLoop();
    bool ReadExact(char* buffer, size_t length);
    bool SendFrame(unsigned char opcode, const std::string& payload);

    SOCKET socket_ = INVALID_SOCKET;
    std::mutex sendLock_;
    std::thread reader_;
    MessageCallback onMessage_;
    ClosedCallback onClosed_;
};

// A loopback TCP connection's socket, or INVALID_SOCKET.
SOCKET ConnectLoopback(int port);

}  // namespace webview2_standin
