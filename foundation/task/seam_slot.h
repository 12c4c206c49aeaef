#pragma once

// The value of a process-wide seam that tests fill: read whole at each use and replaced whole,
// each under the slot's own lock, from any thread. An empty value means the system's own.

#include <mutex>
#include <utility>

namespace utility {

template <typename Value>
class SeamSlot {
public:
    SeamSlot() = default;
    SeamSlot(const SeamSlot&) = delete;
    SeamSlot& operator=(const SeamSlot&) = delete;

    Value get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }
    // Puts the value in place; gives the one it replaced.
    Value exchange(Value value) {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(value_, std::move(value));
    }
    void set(Value value) { exchange(std::move(value)); }

private:
    mutable std::mutex mutex_;
    Value value_{};
};

}  // namespace utility
