#pragma once

#include <cstddef>

namespace tarnvex::test {

// While a watch lives, memory handed to operator delete is kept rather than freed, so that a
// block deleted a second time is counted instead of corrupting the heap; the watch frees it
// all at its end. One watch at a time. A program that uses it lists double_delete_watch.cpp
// among its sources: that file replaces the global operator delete.
class DoubleDeleteWatch {
public:
    DoubleDeleteWatch();
    ~DoubleDeleteWatch();
    DoubleDeleteWatch(const DoubleDeleteWatch&) = delete;
    DoubleDeleteWatch& operator=(const DoubleDeleteWatch&) = delete;

    // The deletes since the watch began of a block it had already seen deleted.
    size_t doubles() const;
};

}  // namespace tarnvex::test
