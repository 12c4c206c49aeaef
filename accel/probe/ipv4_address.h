#pragma once

#include <cstdint>
#include <string>

namespace tarnvex {

// Dotted IPv4 text in network byte order; INADDR_NONE (all bits set) for empty or
// unparseable text, so 255.255.255.255 counts as unparseable too.
uint32_t ParseIpv4Address(const std::wstring& text);
// 10/8, 172.16/12, 192.168/16 and the link-local 169.254/16; false for unparseable text.
bool IsPrivateIpv4Address(const std::wstring& text);
// Dotted text of an address in network byte order.
std::wstring FormatIpv4Address(uint32_t address);

}  // namespace tarnvex
