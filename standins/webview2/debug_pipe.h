#pragma once
// Our end of the browser's debugging pipe (--remote-debugging-pipe): the browser reads
// commands from its descriptor 3 and writes answers and events to its descriptor 4, each a
// JSON text ended by a NUL. The script that starts the browser joins both descriptors to one
// loopback connection that it made to us. One reader thread hands every whole message to the
// callback; sends may come from any thread.

#include <winsock2.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace webview2_standin {

class DebugPipe {
public:
    using MessageCallback = std::function<void(std::string message)>;
    using ClosedCallback = std::function<void()>;

    DebugPipe() = default;
    ~DebugPipe();
    DebugPipe(const DebugPipe&) = delete;
    DebugPipe& operator=(const DebugPipe&) = delete;

    // Takes the connection and starts the reader.
    void Start(SOCKET connection, MessageCallback onMessage, ClosedCallback onClosed);
    bool Send(const std::string& text);
    // Closes the connection and waits for the reader; callbacks end with it.
    void Close();

private:
    void ReadLoop();

    SOCKET socket_ = INVALID_SOCKET;
    std::mutex sendLock_;
    std::thread reader_;
    MessageCallback onMessage_;
    ClosedCallback onClosed_;
};

// Sends the whole buffer; false when the connection failed on the way.
bool SendAll(SOCKET socket, const char* data, size_t length);

}  // namespace webview2_standin
