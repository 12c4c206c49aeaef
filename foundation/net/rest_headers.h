#pragma once

// The header list of a REST request, shared by the task queues and the transfer itself.

#include <string>
#include <utility>
#include <vector>

namespace utility {

// (name, value) pairs, UTF-8.
using RESTHeaderList = std::vector<std::pair<std::string, std::string>>;

}  // namespace utility
