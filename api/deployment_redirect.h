#pragma once

#include <functional>
#include <string>

// Where a host built into this deployment is reached. A test program that was given a
// stand-in service of its own, on ports chosen at run time, points the built-in stand-in
// hosts there, so it need not wait its turn for the one service the program's hosts name.
// The program itself never registers a redirect. Any thread.
namespace korvane::deployment {

// Takes a built-in host in any of its forms ("https://host:port", "http://host:port",
// "host:port") and gives the host to reach in the same form.
using HostRedirect = std::function<std::string(const std::string& builtInHost)>;

// The built-in host itself unless a redirect is registered.
std::string Reached(const std::string& builtInHost);
// Registered only through utility::setScoped; an empty redirect removes it.
void SetHostRedirect(HostRedirect redirect);

}  // namespace korvane::deployment
