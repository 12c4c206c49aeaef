#include "accel/probe/ipv4_address.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "foundation/strings/strings.h"

namespace tarnvex {

uint32_t ParseIpv4Address(const std::wstring& text) {
    IN_ADDR address{};
    if (text.empty() || ::inet_pton(AF_INET, utility::wideToUtf8(text).c_str(), &address) != 1) return INADDR_NONE;
    return address.s_addr;
}

bool IsPrivateIpv4Address(const std::wstring& text) {
    const uint32_t address = ParseIpv4Address(text);
    if (address == INADDR_NONE) return false;
    const uint32_t host = ::ntohl(address);
    const uint32_t first = host >> 24;
    const uint32_t second = (host >> 16) & 0xFF;
    return first == 10 || (first == 172 && second >= 16 && second <= 31) || (first == 192 && second == 168) ||
           (first == 169 && second == 254);
}

std::wstring FormatIpv4Address(uint32_t address) {
    IN_ADDR in{};
    in.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &in, text, sizeof(text)) == nullptr) return {};
    return utility::utf8ToWide(text);
}

}  // namespace tarnvex
