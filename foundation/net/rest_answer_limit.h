#pragma once

// How much of an answer a REST request keeps, shared by the task queues and the transfer.

#include <cstddef>

namespace utility::rest {

// Larger answers are refused rather than held in memory: an answer of tens of megabytes,
// parsed whole, would exhaust the 32-bit program's address space. Requests whose answers
// are known to grow (the game catalogue, the signature list) ask for more of their own.
inline constexpr size_t kMaxAnswerBytes = 8388608;

}  // namespace utility::rest
