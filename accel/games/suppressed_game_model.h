#pragma once

#include <cstdint>
#include <mutex>
#include <set>

namespace tarnvex {

// A set of suppressed game ids, kept in "suppressed.data". Any thread: one lock
// guards the set and its file. It writes the file only once it has read it (or found
// none) or been changed, so an instance that never loaded leaves an unread file alone.
class SuppressedGameModel {
public:
    // The program's set; destroyed at exit so that its last change is saved.
    static SuppressedGameModel& Instance();

    SuppressedGameModel() = default;
    // Saves the set when it was loaded or changed.
    ~SuppressedGameModel();
    SuppressedGameModel(const SuppressedGameModel&) = delete;
    SuppressedGameModel& operator=(const SuppressedGameModel&) = delete;

    // Replaces the set with the file's ids; a file that cannot be read changes nothing.
    void Load();
    void Save();

    void Add(int32_t gameId);
    void Remove(int32_t gameId);
    bool IsSuppressed(int32_t gameId) const;

private:
    void SaveLocked();

    mutable std::mutex mutex_;
    std::set<int32_t> suppressedIds_;
    bool mayWrite_ = false;  // loaded, found no file, or changed
};

}  // namespace tarnvex
