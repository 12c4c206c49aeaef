#include "accel/probe/nearest_router.h"

#include <winsock2.h>

#include <vector>

#include "accel/probe/ipv4_address.h"
#include "foundation/log/log.h"

namespace tarnvex {
namespace {

constexpr int kMaxHops = 8;
constexpr uint32_t kHopTimeoutMs = 500;
constexpr uint32_t kIpSuccess = 0;
// Sent with its terminating zero.
constexpr char kTraceData[] = "NearestRouterDiscovery";

}  // namespace

std::wstring DoNearestRouterDiscovery(IcmpPort& port, const std::wstring& traceTarget) {
    const uint32_t target = ParseIpv4Address(traceTarget);
    if (target == INADDR_NONE) {
        ULOG(L"Invalid target IP: %ls", traceTarget.c_str());
        return {};
    }
    uint32_t error = 0;
    std::unique_ptr<IcmpChannel> channel = port.Open(error);
    if (!channel) {
        ULOG(L"IcmpCreateFile failed: %lu", static_cast<unsigned long>(error));
        return {};
    }
    const uint32_t local = ParseIpv4Address(port.LocalAddress());
    EchoRequest request{local == INADDR_NONE ? 0 : local, target, kTraceData, sizeof(kTraceData), 0, kHopTimeoutMs};
    std::vector<unsigned char> replies(ReplyBufferSize(request.size));
    std::wstring best;
    int bestHop = -1;
    for (int hop = 1; hop <= kMaxHops; ++hop) {
        request.ttl = static_cast<uint8_t>(hop);
        std::fill(replies.begin(), replies.end(), 0);
        if (channel->Echo(request, replies.data(), static_cast<uint32_t>(replies.size()), error) == 0) continue;
        const EchoReplyHead reply = FirstReply(replies.data());
        const std::wstring responder = FormatIpv4Address(reply.address);
        // The last private hop is the router nearest to the internet.
        if (IsPrivateIpv4Address(responder) && hop > bestHop) {
            best = responder;
            bestHop = hop;
        }
        if (reply.status == kIpSuccess) break;
    }
    channel.reset();
    if (best.empty()) best = GetBestRouteNextHop(port, traceTarget);
    if (best.empty()) {
        ULOG(L"DoNearestRouterDiscovery failed to find any route");
    } else {
        ULOG(L"DoNearestRouterDiscovery found: %ls (hop %d)", best.c_str(), bestHop);
    }
    return best;
}

std::wstring GetBestRouteNextHop(IcmpPort& port, const std::wstring& address) {
    const uint32_t destination = ParseIpv4Address(address);
    if (destination == INADDR_NONE) return {};
    uint32_t nextHop = 0;
    if (const uint32_t error = port.BestRoute(destination, nextHop)) {
        ULOG(L"GetBestRoute failed: %lu", static_cast<unsigned long>(error));
        return {};
    }
    return FormatIpv4Address(nextHop);
}

}  // namespace tarnvex
