#include "accel/probe/icmp_port.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <iphlpapi.h>

// After iphlpapi.h, which brings the types it uses.
#include <icmpapi.h>

#include <cstring>

#include "foundation/net/network_info.h"

// mingw's icmpapi.h lacks it; iphlpapi exports it (_IcmpSendEcho2Ex@48 on x86).
extern "C" DWORD WINAPI IcmpSendEcho2Ex(HANDLE IcmpHandle,
                                        HANDLE Event,
                                        PVOID ApcRoutine,
                                        PVOID ApcContext,
                                        IPAddr SourceAddress,
                                        IPAddr DestinationAddress,
                                        LPVOID RequestData,
                                        WORD RequestSize,
                                        PIP_OPTION_INFORMATION RequestOptions,
                                        LPVOID ReplyBuffer,
                                        DWORD ReplySize,
                                        DWORD Timeout);

namespace tarnvex {
namespace {

class SystemChannel final : public IcmpChannel {
public:
    explicit SystemChannel(HANDLE handle) : handle_(handle) {}
    ~SystemChannel() override { ::IcmpCloseHandle(handle_); }
    SystemChannel(const SystemChannel&) = delete;
    SystemChannel& operator=(const SystemChannel&) = delete;

    uint32_t Echo(const EchoRequest& request, void* replies, uint32_t repliesSize, uint32_t& error) override {
        IP_OPTION_INFORMATION options{};
        options.Ttl = request.ttl;
        const DWORD count = ::IcmpSendEcho2Ex(handle_, nullptr, nullptr, nullptr, request.source, request.destination,
                                              const_cast<void*>(request.data), request.size, &options, replies,
                                              repliesSize, request.timeoutMs);
        error = count == 0 ? ::GetLastError() : 0;
        return count;
    }

private:
    const HANDLE handle_;
};

class SystemPort final : public IcmpPort {
public:
    std::unique_ptr<IcmpChannel> Open(uint32_t& error) override {
        const HANDLE handle = ::IcmpCreateFile();
        if (handle == INVALID_HANDLE_VALUE) {
            error = ::GetLastError();
            return nullptr;
        }
        error = 0;
        return std::make_unique<SystemChannel>(handle);
    }

    uint32_t BestRoute(uint32_t destination, uint32_t& nextHop) override {
        MIB_IPFORWARDROW route{};
        const DWORD error = ::GetBestRoute(destination, 0, &route);
        nextHop = error == NO_ERROR ? route.dwForwardNextHop : 0;
        return error;
    }

    uint64_t TickCountMs() override { return ::GetTickCount64(); }
    std::wstring LocalAddress() override { return NetworkInfo::GetLocalAddressText(); }
};

}  // namespace

EchoReplyHead FirstReply(const void* replies) {
    ICMP_ECHO_REPLY reply;
    std::memcpy(&reply, replies, sizeof(reply));
    return EchoReplyHead{reply.Address, reply.Status};
}

uint32_t ReplyBufferSize(uint16_t requestSize) {
    return static_cast<uint32_t>(sizeof(ICMP_ECHO_REPLY)) + requestSize + 8;
}

std::shared_ptr<IcmpPort> SystemIcmpPort() {
    static const std::shared_ptr<IcmpPort> port = std::make_shared<SystemPort>();
    return port;
}

}  // namespace tarnvex
