#pragma once

#include <string>

#include "accel/probe/icmp_port.h"

namespace tarnvex {

// Traces towards the target with TTL 1 to 8 and answers the last hop with a private
// address; without one, the next hop of the best route to the target. Empty when
// neither is found.
std::wstring DoNearestRouterDiscovery(IcmpPort& port, const std::wstring& traceTarget);
// Dotted text of the next hop towards the address; empty when it is unparseable or
// has no route.
std::wstring GetBestRouteNextHop(IcmpPort& port, const std::wstring& address);

}  // namespace tarnvex
