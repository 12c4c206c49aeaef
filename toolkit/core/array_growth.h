#pragma once

#include <limits.h>

namespace Weft {

// The toolkit's arrays keep at least one free place: they grow, to 11 places first and then
// to twice their size, when the element about to be added would fill them. Returns the
// capacity to hold, or -1 when it cannot grow further.
inline int CapacityForOneMore(int count, int capacity) {
  if (count + 1 < capacity) return capacity;
  if (capacity > INT_MAX / 2) return -1;
  return capacity == 0 ? 11 : capacity * 2;
}

}  // namespace Weft
