/*
 * Speaks the client side of the WebSocket protocol over a loopback TCP socket. Connect sends the
 * upgrade request, reads the reply head and, on a 101 status, starts a thread that runs ReadLoop.
 * ReadLoop parses frames, answers pings, joins fragments into whole text messages for the message
 * callback, and calls the closed callback when the stream ends. SendFrame builds masked frames
 * under sendLock_. Close wakes the reader by shutting the socket down, waits for it, and only then
 * closes the socket.
 */
#include "standins/webview2/websocket.h"

#include <ws2tcpip.h>

#include <random>

namespace webview2_standin {

namespace {

// Opcodes from the low four bits of a frame's first byte; ReadLoop skips any other opcode, binary
// included.
constexpr unsigned char kText = 0x1;
constexpr unsigned char kContinuation = 0x0;
constexpr unsigned char kClose = 0x8;
constexpr unsigned char kPing = 0x9;
constexpr unsigned char kPong = 0xA;

// Loops because send may take only part of the buffer. Each call is capped at 1 MiB so the length
// fits send's int. Returns false on an error or a closed connection.
bool SendAll(SOCKET socket, const char* data, size_t length) {
    while (length > 0) {
        const int sent = ::send(socket, data, static_cast<int>(length > 1 << 20 ? 1 << 20 : length), 0);
        if (sent <= 0) return false;
        data += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

}  // namespace

SOCKET ConnectLoopback(int port) {
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return s;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On a failed connect the new socket is closed, so the caller owns nothing.
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::closesocket(s);
        return INVALID_SOCKET;
    }
    // Disables Nagle's algorithm so small command frames go out at once; a failure here is
    // ignored.
    BOOL noDelay = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
    return s;
}

WebSocket::~WebSocket() {
    Close();
}

bool WebSocket::Connect(int port, const std::string& path, MessageCallback onMessage, ClosedCallback onClosed) {
    socket_ = ConnectLoopback(port);
    if (socket_ == INVALID_SOCKET) return false;
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGFybnZleC1zdGFuZC1pbg==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    // On failure socket_ stays set, and Close or the destructor closes it.
    if (!SendAll(socket_, request.data(), request.size())) return false;
    // The answer's head, byte by byte: the first frame may follow it at once.
    std::string head;
    char c = 0;
    // Stops at the blank line that ends the head, or after 8192 bytes. Reading one byte at a time
    // leaves any frame bytes after the head in the socket for ReadLoop.
    while (head.size() < 8192 && head.find("\r\n\r\n") == std::string::npos) {
        if (::recv(socket_, &c, 1, 0) != 1) return false;
        head += c;
    }
    // Only a status line starting "HTTP/1.1 101" counts; a head cut off at 8192 bytes fails here.
    if (head.compare(0, 12, "HTTP/1.1 101") != 0) return false;
    onMessage_ = std::move(onMessage);
    onClosed_ = std::move(onClosed);
    // The callbacks are stored before the thread starts, so the reader never sees them unset.
    reader_ = std::thread([this] { ReadLoop(); });
    return true;
}

bool WebSocket::ReadExact(char* buffer, size_t length) {
    while (length > 0) {
        // Like SendAll for reading: false if the peer closes (recv returns 0) or fails before
        // length bytes arrive.
        const int got = ::recv(socket_, buffer, static_cast<int>(length > 1 << 20 ? 1 << 20 : length), 0);
        if (got <= 0) return false;
        buffer += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

void WebSocket::ReadLoop() {
    std::string message;
    for (;;) {
        unsigned char head[2];
        if (!ReadExact(reinterpret_cast<char*>(head), 2)) break;
        // The top bit is FIN. The low seven bits of the second byte give the length, where 126 or
        // 127 means a 16- or 64-bit big-endian length follows; for example 0x81 0x7E 0x01 0x00 is
        // a final text frame of 256 bytes.
        const bool final = (head[0] & 0x80) != 0;
        const unsigned char opcode = head[0] & 0x0F;
        uint64_t length = head[1] & 0x7F;
        if (length == 126) {
            unsigned char extended[2];
            if (!ReadExact(reinterpret_cast<char*>(extended), 2)) break;
            length = (uint64_t{extended[0]} << 8) | extended[1];
        } else if (length == 127) {
            unsigned char extended[8];
            if (!ReadExact(reinterpret_cast<char*>(extended), 8)) break;
            length = 0;
            for (unsigned char byte : extended)
                length = (length << 8) | byte;
        }
        // The browser never masks; a frame beyond any page's size means a broken stream.
        if ((head[1] & 0x80) != 0 || length > (uint64_t{1} << 30)) break;
        std::string payload(static_cast<size_t>(length), '\0');
        if (length > 0 && !ReadExact(payload.data(), payload.size())) break;
        // The pong carries the ping's payload and is sent from the reader thread; a ping between
        // fragments leaves the partly joined message alone.
        if (opcode == kPing) {
            SendFrame(kPong, payload);
            continue;
        }
        if (opcode == kClose) break;
        if (opcode != kText && opcode != kContinuation) continue;
        // Payloads build up until a frame with FIN set; then the whole message goes to the
        // callback and the buffer starts empty.
        message += payload;
        if (!final) continue;
        if (onMessage_) onMessage_(std::move(message));
        message.clear();
    }
    // Runs on the reader thread however the loop ended: read error, close frame, masked or
    // oversized frame.
    if (onClosed_) onClosed_();
}

bool WebSocket::SendFrame(unsigned char opcode, const std::string& payload) {
    std::string frame;
    frame += static_cast<char>(0x80 | opcode);
    const uint64_t length = payload.size();
    if (length < 126) {
        // Client frames set the mask bit in the length byte; a 300-byte payload gets 0xFE and then
        // 0x01 0x2C.
        frame += static_cast<char>(0x80 | length);
    } else if (length < 65536) {
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>((length >> 8) & 0xFF);
        frame += static_cast<char>(length & 0xFF);
    } else {
        frame += static_cast<char>(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += static_cast<char>((length >> shift) & 0xFF);
    }
    // Each thread has its own generator, so there is no shared state. Every frame gets a fresh
    // four-byte mask, and payload byte i is XORed with mask[i % 4].
    static thread_local std::mt19937 random{std::random_device{}()};
    unsigned char mask[4];
    for (unsigned char& byte : mask)
        byte = static_cast<unsigned char>(random());
    frame.append(reinterpret_cast<const char*>(mask), 4);
    const size_t start = frame.size();
    frame += payload;
    for (size_t i = 0; i < payload.size(); ++i)
        frame[start + i] = static_cast<char>(frame[start + i] ^ mask[i % 4]);
    // The lock keeps frames from different threads from interleaving and keeps Close from closing
    // the socket during a send.
    std::lock_guard<std::mutex> guard(sendLock_);
    return socket_ != INVALID_SOCKET && SendAll(socket_, frame.data(), frame.size());
}

bool WebSocket::Send(const std::string& text) {
    return SendFrame(kText, text);
}

void WebSocket::Close() {
    {
        std::lock_guard<std::mutex> guard(sendLock_);
        if (socket_ != INVALID_SOCKET) ::shutdown(socket_, SD_BOTH);
    }
    if (reader_.joinable()) {
        // Joining from the reader itself would never return, so a Close called inside a callback
        // detaches instead.
        if (reader_.get_id() == std::this_thread::get_id())
            reader_.detach();
        else
            reader_.join();
    }
    std::lock_guard<std::mutex> guard(sendLock_);
    // Setting socket_ to INVALID_SOCKET makes a second Close do nothing and makes later sends
    // return false.
    if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
    socket_ = INVALID_SOCKET;
}

}  // namespace webview2_standin
