#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace utility {

// Listeners by the subscriber's name: a name holds one listener, and an add under a
// name that is present replaces it. A notification calls a copy taken under the lock,
// with the lock released, so a listener may add or remove listeners, or call its
// model, meanwhile; one removed then may still be called by that notification.
//
// Map keeps the order a model promises: std::map (the default) visits names in
// ascending order of their UTF-16 code units, std::unordered_map in no promised order.
// A listener is anything that tests as true when it has something to call.
// An owner whose notification may run after it has gone (a posted task) enters its
// CallbackLifetimeGate before it reaches its listeners.
// Any thread: its own lock, which is taken after any lock of its owner.
template <typename Listener, template <typename...> class Map = std::map>
class NamedListeners {
public:
    using Entries = Map<std::wstring, Listener>;

    // An empty listener removes the name.
    void Set(const std::wstring& name, Listener listener) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (listener)
            entries_[name] = std::move(listener);
        else
            entries_.erase(name);
    }

    // An unknown name does nothing.
    void Remove(const std::wstring& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.erase(name);
    }

    // For owners that post each listener's call elsewhere.
    Entries Snapshot() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }

    // Calls every listener on this thread, each with the same arguments (a listener
    // that takes one by reference sees what the one before it left there).
    template <typename... Args>
    void Notify(Args&&... args) const {
        for (const auto& [name, listener] : Snapshot())
            listener(args...);
    }

    // Hands post (utility::postToMainThread, say) one task per listener holding copies
    // of the listener and the arguments, so each runs there with the values of now.
    template <typename Post, typename... Args>
    void PostEach(const Post& post, const Args&... args) const {
        for (auto& [name, listener] : Snapshot())
            post([listener = std::move(listener), args...] { listener(args...); });
    }

private:
    mutable std::mutex mutex_;
    Entries entries_;
};

}  // namespace utility
