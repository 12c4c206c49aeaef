/*
 * Frames NUL-ended JSON texts over one socket. Start takes the socket and runs ReadLoop on a
 * reader thread, which splits the received bytes at each NUL, passes every whole message to the
 * callback, and calls the closed callback when reading ends. Send may run on any thread and holds
 * sendLock_ so texts never interleave. Close shuts the socket down, waits for the reader, then
 * closes the socket.
 */
#include "standins/webview2/debug_pipe.h"

#include <algorithm>
#include <vector>

namespace webview2_standin {

namespace {

// A message beyond any page's size means a broken stream.
constexpr size_t kMaxMessage = size_t{1} << 30;

}  // namespace

bool SendAll(SOCKET socket, const char* data, size_t length) {
    while (length > 0) {
        // Each call sends at most 1 MiB so the length fits an int; a 3 MiB text takes at least
        // three calls.
        const int sent = ::send(socket, data, static_cast<int>(length > 1 << 20 ? 1 << 20 : length), 0);
        if (sent <= 0) return false;
        data += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

DebugPipe::~DebugPipe() {
    Close();
}

void DebugPipe::Start(SOCKET connection, MessageCallback onMessage, ClosedCallback onClosed) {
    socket_ = connection;
    onMessage_ = std::move(onMessage);
    onClosed_ = std::move(onClosed);
    reader_ = std::thread([this] { ReadLoop(); });
}

void DebugPipe::ReadLoop() {
    std::string message;
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        const int got = ::recv(socket_, chunk.data(), static_cast<int>(chunk.size()), 0);
        if (got <= 0) break;
        const char* at = chunk.data();
        const char* const end = at + got;
        while (at < end) {
            const char* nul = std::find(at, end, '\0');
            message.append(at, nul);
            // No NUL in the rest of the chunk: the partial text waits in message for the next
            // recv.
            if (nul == end) break;
            if (onMessage_) onMessage_(std::move(message));
            message.clear();
            at = nul + 1;
        }
        // Checked once per chunk, so an unfinished text over 1 GiB ends reading and onClosed runs.
        if (message.size() > kMaxMessage) break;
    }
    if (onClosed_) onClosed_();
}

bool DebugPipe::Send(const std::string& text) {
    std::lock_guard<std::mutex> guard(sendLock_);
    // The terminator goes with the text: a message never reaches the browser without its end.
    return socket_ != INVALID_SOCKET && SendAll(socket_, text.c_str(), text.size() + 1);
}

void DebugPipe::Close() {
    {
        std::lock_guard<std::mutex> guard(sendLock_);
        // Shutdown wakes a recv blocked in ReadLoop, so the join below can return.
        if (socket_ != INVALID_SOCKET) ::shutdown(socket_, SD_BOTH);
    }
    if (reader_.joinable()) {
        // Close called from a callback runs on the reader thread itself, and a thread cannot join
        // itself.
        if (reader_.get_id() == std::this_thread::get_id())
            reader_.detach();
        else
            reader_.join();
    }
    std::lock_guard<std::mutex> guard(sendLock_);
    if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
    socket_ = INVALID_SOCKET;
}

}  // namespace webview2_standin
