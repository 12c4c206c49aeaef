#include "tests/support/fakes/double_delete_watch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Enough for the deletes of one call under watch, on any thread; beyond it blocks are freed
// at once and go unwatched.
constexpr size_t kCapacity = 1 << 14;
void* kept[kCapacity];
size_t keptCount = 0;
size_t doubleCount = 0;
std::atomic<bool> watching{false};
// No mutex here: it could allocate, and this runs inside operator delete.
std::atomic_flag busy = ATOMIC_FLAG_INIT;

class Locked {
public:
    Locked() {
        while (busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Locked() { busy.clear(std::memory_order_release); }
};

void release(void* block) {
    if (block == nullptr) return;
    if (watching.load(std::memory_order_acquire)) {
        Locked locked;
        if (!watching.load(std::memory_order_relaxed)) {
            std::free(block);
            return;
        }
        for (size_t i = 0; i < keptCount; ++i) {
            if (kept[i] == block) {
                ++doubleCount;
                return;
            }
        }
        if (keptCount < kCapacity) {
            kept[keptCount++] = block;
            return;
        }
    }
    std::free(block);
}

}  // namespace

// The library's operator new takes its blocks from malloc.
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}

namespace tarnvex::test {

DoubleDeleteWatch::DoubleDeleteWatch() {
    Locked locked;
    keptCount = 0;
    doubleCount = 0;
    watching.store(true, std::memory_order_release);
}

DoubleDeleteWatch::~DoubleDeleteWatch() {
    Locked locked;
    watching.store(false, std::memory_order_release);
    for (size_t i = 0; i < keptCount; ++i)
        std::free(kept[i]);
    keptCount = 0;
}

size_t DoubleDeleteWatch::doubles() const {
    Locked locked;
    return doubleCount;
}

}  // namespace tarnvex::test
