#pragma once

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace utility {

// One registration in a process-wide slot, held by its owner: made when the owner
// makes it, undone once when the owner lets it go, so no teardown lists the slots by
// hand. Moves, never copies. Lives on the thread that owns the slots.
class ScopedRegistration {
public:
    ScopedRegistration() = default;
    explicit ScopedRegistration(std::function<void()> undo) : undo_(std::move(undo)) {}
    ScopedRegistration(ScopedRegistration&& other) noexcept : undo_(std::exchange(other.undo_, nullptr)) {}
    ScopedRegistration& operator=(ScopedRegistration&& other) noexcept {
        if (this != &other) {
            Release();
            undo_ = std::exchange(other.undo_, nullptr);
        }
        return *this;
    }
    ScopedRegistration(const ScopedRegistration&) = delete;
    ScopedRegistration& operator=(const ScopedRegistration&) = delete;
    ~ScopedRegistration() { Release(); }

    // Undoes it now; later calls do nothing.
    void Release() {
        if (std::function<void()> undo = std::exchange(undo_, nullptr)) undo();
    }

private:
    std::function<void()> undo_;
};

// Registers through a slot's setter, which an empty value (null, an empty function)
// clears.
template <typename Value>
ScopedRegistration setScoped(void (*set)(Value), std::type_identity_t<std::decay_t<Value>> value) {
    set(std::move(value));
    return ScopedRegistration([set] { set(std::decay_t<Value>{}); });
}

// Registers in a slot that is a plain variable; it must outlive the registration.
template <typename Slot>
ScopedRegistration assignScoped(Slot& slot, std::type_identity_t<Slot> value) {
    slot = std::move(value);
    return ScopedRegistration([held = &slot] { *held = Slot{}; });
}

// An owner's registrations, undone in the reverse order of their making.
class ScopedRegistrations {
public:
    ScopedRegistrations() = default;
    ScopedRegistrations(const ScopedRegistrations&) = delete;
    ScopedRegistrations& operator=(const ScopedRegistrations&) = delete;
    ~ScopedRegistrations() {
        while (!held_.empty())
            held_.pop_back();
    }

    void Add(ScopedRegistration registration) { held_.push_back(std::move(registration)); }

private:
    std::vector<ScopedRegistration> held_;
};

}  // namespace utility
