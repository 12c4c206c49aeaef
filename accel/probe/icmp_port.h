#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tarnvex {

// One ICMP echo request; addresses in network byte order, 0 as source for any.
struct EchoRequest {
    uint32_t source = 0;
    uint32_t destination = 0;
    const void* data = nullptr;
    uint16_t size = 0;
    uint8_t ttl = 0;
    uint32_t timeoutMs = 0;
};

// An open ICMP handle.
class IcmpChannel {
public:
    virtual ~IcmpChannel() = default;
    // Writes the replies (ICMP_ECHO_REPLY records) into the buffer and returns their
    // count; 0 with the system's error when none came.
    virtual uint32_t Echo(const EchoRequest& request, void* replies, uint32_t repliesSize, uint32_t& error) = 0;
};

// What latency probing asks of the system: echoes, routes, ticks and the local address.
// Tests put a scripted network in its place. Any thread.
class IcmpPort {
public:
    virtual ~IcmpPort() = default;
    // Null with the system's error when no handle can be had.
    virtual std::unique_ptr<IcmpChannel> Open(uint32_t& error) = 0;
    // The next hop towards the destination; the system's error, 0 on success.
    virtual uint32_t BestRoute(uint32_t destination, uint32_t& nextHop) = 0;
    virtual uint64_t TickCountMs() = 0;
    // Dotted IPv4 text of the adapter with the default route, or empty.
    virtual std::wstring LocalAddress() = 0;
};

// The address and status of the first reply in an echo's reply buffer.
struct EchoReplyHead {
    uint32_t address = 0;
    uint32_t status = 0;
};
EchoReplyHead FirstReply(const void* replies);
// Room for one reply to a request of that size, with the system's error message.
uint32_t ReplyBufferSize(uint16_t requestSize);

// The system's ICMP (IP Helper), one shared object.
std::shared_ptr<IcmpPort> SystemIcmpPort();

}  // namespace tarnvex
