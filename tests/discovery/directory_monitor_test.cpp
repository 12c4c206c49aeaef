/*
 * Exercises DirectoryMonitor against real temporary folders through its public calls. AddMonitor
 * hands out ids from 1, refuses bad input with 0 and a log line, and reports adds and removals of
 * files and folders through a callback run on pool threads. Recorder gathers those reports under a
 * mutex so the test thread can poll them while PumpMessagesUntil pumps messages. Injected runners
 * decide when a watch's tree snapshot runs. Injected wrappers of RegisterWaitForSingleObject and
 * ReadDirectoryChangesW let tests make registration fail or record each read's arguments, and
 * Cancel is checked to end a watch and wait for a running callback.
 */
#include "discovery/directory_monitor.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fakes/log_capture.h"
#include "tests/support/message_pump.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_helpers.h"

namespace {

using Action = DirectoryMonitor::ChangeAction;
using Kind = DirectoryMonitor::EntryKind;
using tarnvex::test::LogCapture;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::Signal;
using tarnvex::test::TempFolder;
using tarnvex::test::WriteFileBytes;

// One reported change. Equality compares all three fields with a case-sensitive path compare, so
// saw() needs the exact spelling the monitor reports.
struct Change {
    std::wstring path;
    Kind kind;
    Action action;
    bool operator==(const Change& other) const {
        return path == other.path && kind == other.kind && action == other.action;
    }
};

// Collects a watch's changes from the pool threads.
class Recorder {
public:
    // The lambda captures this, so the Recorder has to outlive every watch given this callback.
    // The lock is needed because callbacks arrive on pool threads while the test thread reads.
    DirectoryMonitor::Callback callback() {
        return [this](const std::wstring& path, Kind kind, Action action) {
            std::lock_guard<std::mutex> lock(mutex_);
            changes_.push_back({path, kind, action});
        };
    }
    // Returns a copy taken under the lock, so the caller can iterate while callbacks keep
    // appending.
    std::vector<Change> changes() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return changes_;
    }
    // Searches a fresh copy on each call, because PumpMessagesUntil calls this repeatedly until
    // the wanted change turns up.
    bool saw(const Change& change) const {
        for (const Change& c : changes())
            if (c == change) return true;
        return false;
    }

private:
    // Mutable so that the const readers changes() and saw() can lock it.
    mutable std::mutex mutex_;
    std::vector<Change> changes_;
};

// Each refusal returns 0 without spending an id, so the first valid watch still gets 1. Cancel
// with 0 or with an id never handed out is only called to show that it returns.
TEST(DirectoryMonitor, RefusesBadArgumentsAndMissingFoldersWithoutUsingAnId) {
    TempFolder folder;
    DirectoryMonitor monitor;
    Recorder recorder;
    LogCapture log;
    // The log line records whether the path was empty: 1 here, and 0 for the null callback below.
    EXPECT_EQ(monitor.AddMonitor(L"", recorder.callback()), 0u);
    EXPECT_TRUE(log.contains(L"DirectoryMonitor::AddMonitor invalid args: directoryPath empty=1"));
    EXPECT_EQ(monitor.AddMonitor(folder.path(), nullptr), 0u);
    EXPECT_TRUE(log.contains(L"DirectoryMonitor::AddMonitor invalid args: directoryPath empty=0"));
    // A path that does not exist gets past the argument check and fails only when it is opened.
    EXPECT_EQ(monitor.AddMonitor(folder.file(L"missing"), recorder.callback()), 0u);
    EXPECT_TRUE(log.contains(L"DirectoryMonitor::AddMonitor CreateFileW failed for " + folder.file(L"missing")));
    // Two watches of one folder are allowed and get consecutive ids.
    EXPECT_EQ(monitor.AddMonitor(folder.path(), recorder.callback()), 1u);
    EXPECT_EQ(monitor.AddMonitor(folder.path(), recorder.callback()), 2u);
    monitor.Cancel(0);
    monitor.Cancel(77);
}

// Runs each snapshot at once, inside AddMonitor: under Wine the walk is what watches the
// subfolders, and these cases change them straight after adding the watch.
DirectoryMonitor::SnapshotRunner snapshotAtOnce() {
    return [](std::function<void()> snapshot) { snapshot(); };
}

// Holds each snapshot back until the test runs it.
class HeldSnapshots {
public:
    // Queues each snapshot in order. count() lets a test see that AddMonitor queued one without
    // running it.
    DirectoryMonitor::SnapshotRunner runner() {
        return [this](std::function<void()> snapshot) { held_.push_back(std::move(snapshot)); };
    }
    size_t count() const { return held_.size(); }
    // Runs the snapshots in queue order, then empties the queue so that a second RunAll does
    // nothing.
    void RunAll() {
        for (const auto& snapshot : held_)
            snapshot();
        held_.clear();
    }

private:
    std::vector<std::function<void()>> held_;
};

// A watch whose wait cannot be registered would never report: it fails, and its id is spent.
TEST(DirectoryMonitor, AWatchWhoseWaitCannotBeRegisteredFails) {
    TempFolder folder;
    HeldSnapshots snapshots;
    bool refuse = true;
    // While refuse is true the wrapper fails with ERROR_NOT_ENOUGH_MEMORY; afterwards it forwards
    // to the real call. It captures refuse by reference, so flipping refuse later changes what it
    // does.
    DirectoryMonitor monitor(snapshots.runner(), [&refuse](PHANDLE wait, HANDLE event, WAITORTIMERCALLBACK callback,
                                                           PVOID context, ULONG timeout, ULONG flags) {
        if (!refuse) return ::RegisterWaitForSingleObject(wait, event, callback, context, timeout, flags);
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    });
    Recorder recorder;
    LogCapture log;
    EXPECT_EQ(monitor.AddMonitor(folder.path(), recorder.callback()), 0u);
    // err=8 is ERROR_NOT_ENOUGH_MEMORY, the code the wrapper set, so the log carries the failing
    // call's error.
    EXPECT_TRUE(log.contains(L"DirectoryMonitor::AddMonitor RegisterWaitForSingleObject failed for " + folder.path() +
                             L" err=8"));
    EXPECT_EQ(snapshots.count(), 0u) << "a failed watch takes no snapshot";
    refuse = false;
    // The refused attempt spent id 1, so this one gets 2.
    EXPECT_EQ(monitor.AddMonitor(folder.path(), recorder.callback()), 2u);
    // The held snapshot is run before the write, so the watch is fully set up when a.lnk appears.
    snapshots.RunAll();
    WriteFileBytes(folder.file(L"a.lnk"), "x");
    ASSERT_TRUE(PumpMessagesUntil([&] { return recorder.saw({folder.file(L"a.lnk"), Kind::File, Action::Added}); }));
}

// Every read watches the whole tree for changes of names, attributes, sizes and write times,
// and is re-armed with the same after each change it ends on.
TEST(DirectoryMonitor, EachReadWatchesTheTreeForNameAttributeSizeAndWriteChanges) {
    TempFolder folder;
    std::mutex mutex;
    std::vector<std::pair<BOOL, DWORD>> reads;  // (whole tree, filter)
    // The read wrapper records each call's subtree flag and filter, then forwards the call. It can
    // run on a thread other than the test's, hence the lock.
    DirectoryMonitor monitor(snapshotAtOnce(), ::RegisterWaitForSingleObject,
                             [&](HANDLE directory, LPVOID buffer, DWORD length, BOOL watchSubtree, DWORD filter,
                                 LPDWORD returned, LPOVERLAPPED overlapped, LPOVERLAPPED_COMPLETION_ROUTINE routine) {
                                 {
                                     std::lock_guard<std::mutex> lock(mutex);
                                     reads.emplace_back(watchSubtree, filter);
                                 }
                                 return ::ReadDirectoryChangesW(directory, buffer, length, watchSubtree, filter,
                                                                returned, overlapped, routine);
                             });
    Recorder recorder;
    ASSERT_NE(monitor.AddMonitor(folder.path(), recorder.callback()), 0u);
    WriteFileBytes(folder.file(L"a.lnk"), "x");
    // Two reads means one was issued at AddMonitor and the write made the watch re-arm at least
    // once.
    ASSERT_TRUE(PumpMessagesUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return reads.size() >= 2;
    }));
    constexpr DWORD kExpected = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
    // The five flags are 0x1, 0x2, 0x4, 0x8 and 0x10, which together make 0x1F.
    static_assert(kExpected == 0x1F);
    // The watch is ended before the check, so it stops issuing reads.
    monitor.CancelAll();
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& [wholeTree, filter] : reads) {
        EXPECT_TRUE(wholeTree);
        EXPECT_EQ(filter, kExpected);
    }
}

// The tree is built before the watch, so the snapshot already knows Known and Known\inner as
// folders.
TEST(DirectoryMonitor, ReportsAddsRenamesAndRemovalsInThePreExistingTree) {
    TempFolder folder;
    ::CreateDirectoryW(folder.file(L"x").c_str(), nullptr);
    ::CreateDirectoryW(folder.file(L"Known").c_str(), nullptr);
    ::CreateDirectoryW(folder.file(L"Known\\inner").c_str(), nullptr);
    WriteFileBytes(folder.file(L"existing.txt"), "old");
    WriteFileBytes(folder.file(L"A.lnk"), "a");
    DirectoryMonitor monitor(snapshotAtOnce());
    Recorder recorder;
    ASSERT_NE(monitor.AddMonitor(folder.path(), recorder.callback()), 0u);

    // Content changes report nothing; the marker after it shows the write has been seen.
    WriteFileBytes(folder.file(L"existing.txt"), "new contents");
    WriteFileBytes(folder.file(L"x\\a.lnk"), "lnk");
    const Change added{folder.path() + L"\\x\\a.lnk", Kind::File, Action::Added};
    ASSERT_TRUE(PumpMessagesUntil([&] { return recorder.saw(added); }));

    ASSERT_TRUE(::MoveFileW(folder.file(L"A.lnk").c_str(), folder.file(L"B.lnk").c_str()));
    ASSERT_TRUE(::RemoveDirectoryW(folder.file(L"Known\\inner").c_str()));
    // The folder was created as Known and is removed as known. Names on the volume are
    // case-insensitive, so the report may carry either spelling, hence _wcsicmp below.
    ASSERT_TRUE(::RemoveDirectoryW(folder.file(L"known").c_str()));
    // Deleted last: the test relies on this removal being reported after the earlier changes, so
    // seeing it ends the wait.
    ASSERT_TRUE(::DeleteFileW(folder.file(L"x\\a.lnk").c_str()));
    const Change lastRemoval{folder.path() + L"\\x\\a.lnk", Kind::File, Action::Removed};
    ASSERT_TRUE(PumpMessagesUntil([&] { return recorder.saw(lastRemoval); }));

    std::vector<Change> changes = recorder.changes();
    for (const Change& change : changes)
        EXPECT_EQ(change.path.find(L"existing.txt"), std::wstring::npos) << "a write is no add or removal";
    const Change renamedFrom{folder.path() + L"\\A.lnk", Kind::File, Action::Removed};
    const Change renamedTo{folder.path() + L"\\B.lnk", Kind::File, Action::Added};
    // Index of the first match, or -1 if there is none.
    auto at = [&](const Change& wanted) {
        for (size_t i = 0; i < changes.size(); ++i)
            if (changes[i] == wanted) return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(at(renamedFrom), 0);
    // A rename shows up as the old name's removal followed at once by the new name's add.
    EXPECT_EQ(at(renamedTo), at(renamedFrom) + 1);
    // Folders known from the snapshot are reported as folders, whatever the case of the name.
    bool innerSeen = false, knownSeen = false;
    for (const Change& change : changes) {
        if (_wcsicmp(change.path.c_str(), folder.file(L"Known\\inner").c_str()) == 0) {
            innerSeen = true;
            EXPECT_EQ(change.kind, Kind::Directory);
        }
        if (_wcsicmp(change.path.c_str(), folder.file(L"Known").c_str()) == 0) {
            knownSeen = true;
            EXPECT_EQ(change.kind, Kind::Directory);
        }
    }
    EXPECT_TRUE(innerSeen);
    EXPECT_TRUE(knownSeen);
}

// Adding a watch does not wait for the walk of its tree, and what changes before the walk
// has ended is reported once it has.
TEST(DirectoryMonitor, ChangesMadeBeforeTheSnapshotEndsAreReportedAfterIt) {
    TempFolder folder;
    ::CreateDirectoryW(folder.file(L"Known").c_str(), nullptr);
    HeldSnapshots snapshots;
    DirectoryMonitor monitor(snapshots.runner());
    Recorder recorder;
    ASSERT_NE(monitor.AddMonitor(folder.path(), recorder.callback()), 0u);
    ASSERT_EQ(snapshots.count(), 1u) << "AddMonitor returned before its snapshot";

    WriteFileBytes(folder.file(L"early.lnk"), "x");
    EXPECT_TRUE(recorder.changes().empty()) << "nothing is reported before the snapshot";
    // The write above may be reported only once the snapshot has run on this thread.
    snapshots.RunAll();
    const Change early{folder.file(L"early.lnk"), Kind::File, Action::Added};
    ASSERT_TRUE(PumpMessagesUntil([&] { return recorder.saw(early); }));

    // The snapshot recorded the folder that was there before it.
    ASSERT_TRUE(::RemoveDirectoryW(folder.file(L"Known").c_str()));
    // The folder no longer exists when its removal is reported, so the Directory kind has to come
    // from what the snapshot recorded.
    const Change removed{folder.file(L"Known"), Kind::Directory, Action::Removed};
    ASSERT_TRUE(PumpMessagesUntil([&] { return recorder.saw(removed); }));
}

// Cancel runs while the snapshot is still held; running the snapshot afterwards must not bring the
// watch back.
TEST(DirectoryMonitor, AWatchCancelledBeforeItsSnapshotRanIsEndedAndTheSnapshotDoesNothing) {
    TempFolder folder;
    HeldSnapshots snapshots;
    DirectoryMonitor monitor(snapshots.runner());
    Recorder recorder;
    const uint64_t id = monitor.AddMonitor(folder.path(), recorder.callback());
    ASSERT_NE(id, 0u);
    monitor.Cancel(id);
    snapshots.RunAll();
    WriteFileBytes(folder.file(L"late.lnk"), "x");

    // A second watch of the same folder sees the file; the cancelled one never reports.
    Recorder sentinel;
    // A second monitor with an immediate snapshot acts as a clock: once it reports marker.lnk, the
    // earlier late.lnk would have been reported by a live watch.
    DirectoryMonitor other(snapshotAtOnce());
    ASSERT_NE(other.AddMonitor(folder.path(), sentinel.callback()), 0u);
    WriteFileBytes(folder.file(L"marker.lnk"), "m");
    ASSERT_TRUE(PumpMessagesUntil([&] {
        return sentinel.saw({folder.file(L"marker.lnk"), Kind::File, Action::Added});
    }));
    EXPECT_TRUE(recorder.changes().empty());
}

// A pending read belongs to the thread that issued it: the watch must keep reporting when
// the thread that added it has ended, as the pool's idle threads do.
TEST(DirectoryMonitor, AWatchAddedOnAThreadThatHasEndedKeepsReporting) {
    TempFolder folder;
    DirectoryMonitor monitor;
    Recorder recorder;
    uint64_t id = 0;
    // join() ensures that the adding thread is gone before any write happens.
    std::thread([&] { id = monitor.AddMonitor(folder.path(), recorder.callback()); }).join();
    ASSERT_NE(id, 0u);
    // Two files in turn show that the watch keeps re-arming, not only that its first read
    // completes.
    for (const wchar_t* name : {L"first.acf", L"second.acf"}) {
        WriteFileBytes(folder.file(name), "x");
        const Change added{folder.file(name), Kind::File, Action::Added};
        ASSERT_TRUE(PumpMessagesUntil([&] { return recorder.saw(added); }));
    }
}

// The monitors of a process issue their reads on one thread: it stays while any monitor
// does and starts again for one made after the others have ended.
TEST(DirectoryMonitor, AMonitorKeepsReportingWhenAnotherEndsAndANewOneReportsAfterAllEnded) {
    TempFolder ended, kept, later;
    Recorder keptRecorder, laterRecorder;
    // Held on the heap so that it can be destroyed partway through with reset(), after
    // endedMonitor has gone.
    auto keptMonitor = std::make_unique<DirectoryMonitor>();
    {
        DirectoryMonitor endedMonitor;
        Recorder endedRecorder;
        ASSERT_NE(endedMonitor.AddMonitor(ended.path(), endedRecorder.callback()), 0u);
        ASSERT_NE(keptMonitor->AddMonitor(kept.path(), keptRecorder.callback()), 0u);
    }
    for (const wchar_t* name : {L"first.lnk", L"second.lnk"}) {
        WriteFileBytes(kept.file(name), "x");
        const Change added{kept.file(name), Kind::File, Action::Added};
        ASSERT_TRUE(PumpMessagesUntil([&] { return keptRecorder.saw(added); }));
    }
    // With every monitor gone, laterMonitor has to get reads going again.
    keptMonitor.reset();
    DirectoryMonitor laterMonitor;
    ASSERT_NE(laterMonitor.AddMonitor(later.path(), laterRecorder.callback()), 0u);
    WriteFileBytes(later.file(L"third.lnk"), "x");
    const Change added{later.file(L"third.lnk"), Kind::File, Action::Added};
    ASSERT_TRUE(PumpMessagesUntil([&] { return laterRecorder.saw(added); }));
}

// The snapshot walks the whole tree, however deep: under Wine that walk is also what makes
// the watch cover a subfolder.
TEST(DirectoryMonitor, KnowsAndWatchesTheWholeTree) {
    TempFolder folder;
    std::wstring deepest = folder.path();
    // Builds nine nested folders, level1 to level9. Each CreateDirectoryW needs its parent to
    // exist, hence the order.
    for (int level = 1; level <= 9; ++level) {
        deepest += L"\\level" + std::to_wstring(level);
        ::CreateDirectoryW(deepest.c_str(), nullptr);
    }
    DirectoryMonitor monitor(snapshotAtOnce());
    Recorder recorder;
    ASSERT_NE(monitor.AddMonitor(folder.path(), recorder.callback()), 0u);
    WriteFileBytes(deepest + L"\\game.lnk", "x");
    ASSERT_TRUE(PumpMessagesUntil([&] { return recorder.saw({deepest + L"\\game.lnk", Kind::File, Action::Added}); }));
    ASSERT_TRUE(::DeleteFileW((deepest + L"\\game.lnk").c_str()));
    ASSERT_TRUE(::RemoveDirectoryW(deepest.c_str()));
    // The Directory kind of the removed folder comes from the snapshot's walk.
    ASSERT_TRUE(PumpMessagesUntil([&] { return recorder.saw({deepest, Kind::Directory, Action::Removed}); }));
}

// The snapshot never saw d, so the Directory kind on its removal shows that the add itself
// recorded it as a folder.
TEST(DirectoryMonitor, AFolderMovedInIsRecordedByItsAdd) {
    TempFolder watched, outside;
    DirectoryMonitor monitor;
    Recorder recorder;
    ASSERT_NE(monitor.AddMonitor(watched.path(), recorder.callback()), 0u);
    ::CreateDirectoryW(outside.file(L"d").c_str(), nullptr);
    ASSERT_TRUE(::MoveFileW(outside.file(L"d").c_str(), watched.file(L"d").c_str()));
    const Change movedIn{watched.file(L"d"), Kind::Directory, Action::Added};
    ASSERT_TRUE(PumpMessagesUntil([&] { return recorder.saw(movedIn); }));
    ASSERT_TRUE(::RemoveDirectoryW(watched.file(L"d").c_str()));
    const Change removed{watched.file(L"d"), Kind::Directory, Action::Removed};
    ASSERT_TRUE(PumpMessagesUntil([&] { return recorder.saw(removed); }));
}

TEST(DirectoryMonitor, CancelWaitsForARunningCallbackAndEndsTheWatch) {
    TempFolder folder, other;
    DirectoryMonitor monitor;
    Signal entered, release;
    std::atomic<bool> callbackDone{false};
    std::atomic<int> calls{0};
    // Only the first call blocks: it signals entered and waits for release. Later calls only
    // count.
    const uint64_t id = monitor.AddMonitor(folder.path(), [&](const std::wstring&, Kind, Action) {
        if (calls++ > 0) return;
        entered.Set();
        release.Wait();
        callbackDone = true;
    });
    ASSERT_NE(id, 0u);
    Recorder sentinel;
    // A second watch on the same monitor serves as a marker for when later changes have been
    // delivered.
    ASSERT_NE(monitor.AddMonitor(other.path(), sentinel.callback()), 0u);

    WriteFileBytes(folder.file(L"first"), "1");
    ASSERT_TRUE(entered.Wait());
    std::atomic<bool> doneWhenCancelReturned{false};
    // Cancel runs on its own thread because it is expected to block until the callback returns,
    // and that needs release.Set() from this thread.
    std::thread canceller([&] {
        monitor.Cancel(id);
        // Read straight after Cancel returns; true shows that Cancel waited for the callback to
        // finish.
        doneWhenCancelReturned = callbackDone.load();
    });
    release.Set();
    canceller.join();
    EXPECT_TRUE(doneWhenCancelReturned);

    // If calls is unchanged after the later write has had time to be reported, the cancelled watch
    // has ended.
    const int callsAfterCancel = calls;
    WriteFileBytes(folder.file(L"second"), "2");
    WriteFileBytes(other.file(L"marker"), "m");
    ASSERT_TRUE(PumpMessagesUntil([&] { return sentinel.saw({other.file(L"marker"), Kind::File, Action::Added}); }));
    EXPECT_EQ(calls, callsAfterCancel);
}

}  // namespace
