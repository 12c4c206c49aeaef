#pragma once

#include <limits.h>
#include <stdlib.h>

namespace Weft {

// The toolkit's arrays keep at least one free place: before an element is added that would
// fill them, their C-heap storage grows to 11 places first and then to twice its size.
// False (storage and capacity unchanged) when it cannot grow.
template <typename Element>
bool GrowForOneMore(Element*& storage, int count, int& capacity, size_t elementSize) {
    if (count + 1 < capacity) return true;
    if (capacity > INT_MAX / 2) return false;
    const int grownCapacity = capacity == 0 ? 11 : capacity * 2;
    void* grown = realloc(storage, static_cast<size_t>(grownCapacity) * elementSize);
    if (grown == nullptr) return false;
    storage = static_cast<Element*>(grown);
    capacity = grownCapacity;
    return true;
}

}  // namespace Weft
