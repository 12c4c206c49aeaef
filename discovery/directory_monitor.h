#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Watches folder trees and reports entries added to them or removed from them.
// Any thread may add and cancel watches; callbacks run on system thread-pool
// threads, one at a time per watch, never under a lock of the monitor. The reads
// themselves are issued on one thread that all monitors share.
class DirectoryMonitor {
public:
    enum class EntryKind : int32_t { File = 0, Directory = 1 };
    enum class ChangeAction : int32_t { Added = 0, Removed = 1 };
    // (watched folder + "\" + the entry's relative path, kind, action)
    using Callback = std::function<void(const std::wstring& fullPath, EntryKind kind, ChangeAction action)>;
    // Runs a watch's first snapshot, now or later on a thread of its choice (tests hold it
    // back); the default runs it on the discovery pool's worker "DirectoryMonitor".
    using SnapshotRunner = std::function<void(std::function<void()> snapshot)>;

    // Registers the wait on a read's event, as RegisterWaitForSingleObject (tests make it fail).
    using RegisterWait = std::function<BOOL(PHANDLE, HANDLE, WAITORTIMERCALLBACK, PVOID, ULONG, ULONG)>;
    // Issues a read, as ReadDirectoryChangesW (tests see what it is asked for).
    using ReadChanges =
        std::function<BOOL(HANDLE, LPVOID, DWORD, BOOL, DWORD, LPDWORD, LPOVERLAPPED, LPOVERLAPPED_COMPLETION_ROUTINE)>;

    DirectoryMonitor();
    explicit DirectoryMonitor(SnapshotRunner snapshotRunner,
                              RegisterWait registerWait = ::RegisterWaitForSingleObject,
                              ReadChanges readChanges = ::ReadDirectoryChangesW);
    ~DirectoryMonitor();
    DirectoryMonitor(const DirectoryMonitor&) = delete;
    DirectoryMonitor& operator=(const DirectoryMonitor&) = delete;

    // Returns once the read is armed and its wait registered; the snapshot of the tree
    // follows on the snapshot runner, and changes are reported from its end on, those made
    // meanwhile included. 0 on failure.
    uint64_t AddMonitor(const std::wstring& directoryPath, Callback callback);
    // Returns once the watch's callback has ended and never runs again. Never
    // call it from that watch's own callback.
    void Cancel(uint64_t id);
    void CancelAll();

private:
    struct WatchContext;
    struct SnapshotState;
    class ReadThread;

    // The thread exists while any monitor does, and starts again for a later one.
    static std::shared_ptr<ReadThread> SharedReadThread();
    static void CALLBACK WaitCallback(void* context, BOOLEAN timedOut);
    static bool IssueRead(WatchContext& watch);
    // Issues the read on the read thread and returns once it is issued.
    static bool IssueReadOnReadThread(WatchContext& watch);
    // Takes the snapshot, unless the watch was cancelled first, and then lets a read that
    // completed meanwhile be reported.
    static void TakeSnapshot(WatchContext* watch, SnapshotState& state);
    // True when the snapshot is not over yet: it signals the read's event again at its end.
    static bool DeferUntilSnapshotIsOver(SnapshotState& state);
    // Returns once the watch's snapshot has ended or can no longer start.
    static void WaitForSnapshot(SnapshotState& state);
    static void BuildInitialKnown(WatchContext& watch);
    static void Remember(WatchContext& watch, const std::wstring& key, bool isDirectory);
    static void DeliverChanges(WatchContext& watch, DWORD bytes);
    static bool DrainWaitCallbacks(WatchContext& watch);
    // Ends the watch's pending read; the record may be released afterwards.
    static void EndRead(WatchContext& watch);
    // Cancels one watch already taken out of the table.
    static void Stop(std::unique_ptr<WatchContext> watch, const wchar_t* drainFailureFormat);

    SnapshotRunner snapshotRunner_;
    RegisterWait registerWait_;
    ReadChanges readChanges_;
    // Ends after every watch: the destructor cancels them first.
    std::shared_ptr<ReadThread> readThread_;
    std::mutex mutex_;
    std::map<uint64_t, std::unique_ptr<WatchContext>> watches_;
    std::atomic<uint64_t> nextId_{1};
};
