#include "discovery/directory_monitor.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <utility>

#include "discovery/discovery_threads.h"
#include "discovery/folder_walk.h"
#include "discovery/path_text.h"
#include "foundation/log/log.h"
#include "foundation/task/thread_pool.h"
#include "foundation/win/win_handle.h"

namespace {

constexpr DWORD kBufferBytes = 0x10000;
// A change of a name, attributes, size or write time ends the read; only adds and removals
// are reported.
constexpr DWORD kNotifyFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
constexpr wchar_t kSnapshotWorker[] = L"DirectoryMonitor";

// A tree as large as a user may keep on the desktop takes many seconds to walk: never on
// the thread that adds the watch, which may be the UI thread.
DirectoryMonitor::SnapshotRunner poolRunner() {
    return [](std::function<void()> snapshot) {
        // A pool that is shutting down refuses the task; the snapshot then runs here.
        if (!DiscoveryPool().PostPrivate(kSnapshotWorker, snapshot)) snapshot();
    };
}

}  // namespace

// Cancel waits for a snapshot that runs, and keeps one that has not started from ever
// touching the watch, which it may then release. A read that completes before the snapshot
// is over waits for it: its removals are reported with the kinds the snapshot records.
struct DirectoryMonitor::SnapshotState {
    enum class Phase { Waiting, Running, Over };
    std::mutex mutex;
    std::condition_variable over;
    Phase phase = Phase::Waiting;
    // A read completed while the snapshot ran; its end signals the read's event again.
    bool readWaiting = false;
};

// A pending read belongs to the thread that issued it: Windows cancels it when that thread
// ends, and Wine never completes it. Pool threads end when they have been idle a while, so
// every read is issued here, on a thread that lives as long as the monitors that use it and
// waits alertably, which also lets Wine finish the reads it completes. Issuing a read only
// queues it, so the shortcut, Steam and Epic monitors share one such thread: under Wine every
// thread holds about a megabyte whatever its stack size.
class DirectoryMonitor::ReadThread {
public:
    ReadThread() {
        thread_.reset(::CreateThread(nullptr, 0, &ReadThread::Main, this, 0, &threadId_));
        if (!thread_) ULOG(L"DirectoryMonitor: CreateThread failed err=%u", ::GetLastError());
    }
    ~ReadThread() {
        if (!thread_) return;
        Run([this] { stopping_ = true; });
        ::WaitForSingleObject(thread_.get(), INFINITE);
    }
    ReadThread(const ReadThread&) = delete;
    ReadThread& operator=(const ReadThread&) = delete;

    // Runs the task on the thread and returns once it has run; on the caller's own thread
    // when there is no read thread.
    void Run(const std::function<void()>& task) {
        Call call{&task, utility::UniqueHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr))};
        if (!thread_ || ::GetCurrentThreadId() == threadId_ || !call.done ||
            !::QueueUserAPC(&ReadThread::RunCall, thread_.get(), reinterpret_cast<ULONG_PTR>(&call))) {
            task();
            return;
        }
        ::WaitForSingleObject(call.done.get(), INFINITE);
    }

private:
    struct Call {
        const std::function<void()>* task;
        utility::UniqueHandle done;
    };

    static DWORD WINAPI Main(void* self) {
        auto* thread = static_cast<ReadThread*>(self);
        while (!thread->stopping_)
            ::SleepEx(INFINITE, TRUE);
        return 0;
    }
    static void CALLBACK RunCall(ULONG_PTR parameter) {
        auto* call = reinterpret_cast<Call*>(parameter);
        (*call->task)();
        ::SetEvent(call->done.get());
    }

    utility::UniqueHandle thread_;
    DWORD threadId_ = 0;
    bool stopping_ = false;  // read thread only
};

std::shared_ptr<DirectoryMonitor::ReadThread> DirectoryMonitor::SharedReadThread() {
    static std::mutex mutex;
    static std::weak_ptr<ReadThread> shared;
    std::lock_guard lock(mutex);
    std::shared_ptr<ReadThread> thread = shared.lock();
    if (!thread) {
        thread = std::make_shared<ReadThread>();
        shared = thread;
    }
    return thread;
}

struct DirectoryMonitor::WatchContext {
    uint64_t id = 0;
    ReadThread* readThread = nullptr;
    // A copy: a watch whose callbacks could not be drained outlives its monitor.
    ReadChanges readChanges;
    std::wstring directoryPath;
    Callback callback;
    utility::UniqueHandle directory;
    std::atomic<bool> stopping{false};
    OVERLAPPED overlapped{};
    utility::UniqueHandle event;
    HANDLE waitHandle = nullptr;
    std::vector<uint8_t> buffer;
    DWORD bytesReturned = 0;
    // Whether the system may still write into overlapped and buffer; read and
    // written only by the thread that owns the read at that moment.
    bool readPending = false;
    std::mutex knownMutex;
    std::unordered_map<std::wstring, bool> known;
    std::shared_ptr<SnapshotState> snapshot = std::make_shared<SnapshotState>();
};

DirectoryMonitor::DirectoryMonitor() : DirectoryMonitor(poolRunner()) {}

DirectoryMonitor::DirectoryMonitor(SnapshotRunner snapshotRunner, RegisterWait registerWait, ReadChanges readChanges)
    : snapshotRunner_(std::move(snapshotRunner)),
      registerWait_(std::move(registerWait)),
      readChanges_(std::move(readChanges)),
      readThread_(SharedReadThread()) {}

DirectoryMonitor::~DirectoryMonitor() {
    CancelAll();
}

uint64_t DirectoryMonitor::AddMonitor(const std::wstring& directoryPath, Callback callback) {
    if (directoryPath.empty() || !callback) {
        ULOG(L"DirectoryMonitor::AddMonitor invalid args: directoryPath empty=%d", directoryPath.empty() ? 1 : 0);
        return 0;
    }
    utility::UniqueHandle directory(::CreateFileW(
        directoryPath.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    if (!directory) {
        ULOG(L"DirectoryMonitor::AddMonitor CreateFileW failed for %s, err=%u", directoryPath.c_str(),
             ::GetLastError());
        return 0;
    }
    auto watch = std::make_unique<WatchContext>();
    watch->id = nextId_.fetch_add(1);
    watch->readThread = readThread_.get();
    watch->readChanges = readChanges_;
    watch->directoryPath = directoryPath;
    watch->callback = std::move(callback);
    watch->directory = std::move(directory);
    watch->event.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!watch->event) {
        ULOG(L"DirectoryMonitor::AddMonitor CreateEventW failed for %s, err=%u", directoryPath.c_str(),
             ::GetLastError());
        return 0;
    }
    watch->buffer.resize(kBufferBytes);
    // The read is armed before the snapshot: under Wine a recursive watch covers only
    // the subfolders opened after it; on Windows the order makes no difference. Changes
    // made before the snapshot ends wait in the read's buffer until it is over.
    if (!IssueReadOnReadThread(*watch)) {
        ULOG(L"DirectoryMonitor::AddMonitor IssueRead failed for %s", directoryPath.c_str());
        return 0;
    }
    if (!registerWait_(&watch->waitHandle, watch->event.get(), &DirectoryMonitor::WaitCallback, watch.get(), INFINITE,
                       WT_EXECUTEDEFAULT)) {
        ULOG(L"DirectoryMonitor::AddMonitor RegisterWaitForSingleObject failed for %s err=%u", directoryPath.c_str(),
             ::GetLastError());
        watch->waitHandle = nullptr;
        EndRead(*watch);
        return 0;
    }
    WatchContext* const added = watch.get();
    const uint64_t id = watch->id;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        watches_.emplace(id, std::move(watch));
    }
    snapshotRunner_([added, state = added->snapshot] { TakeSnapshot(added, *state); });
    return id;
}

void DirectoryMonitor::TakeSnapshot(WatchContext* watch, SnapshotState& state) {
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Cancelled before it started: the watch may be gone.
        if (state.phase != SnapshotState::Phase::Waiting) return;
        state.phase = SnapshotState::Phase::Running;
    }
    BuildInitialKnown(*watch);
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.phase = SnapshotState::Phase::Over;
        // Under the lock: a Cancel waits for it before it closes the event.
        if (state.readWaiting && !watch->stopping.load()) ::SetEvent(watch->event.get());
    }
    state.over.notify_all();
}

bool DirectoryMonitor::DeferUntilSnapshotIsOver(SnapshotState& state) {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.phase == SnapshotState::Phase::Over) return false;
    state.readWaiting = true;
    return true;
}

void DirectoryMonitor::WaitForSnapshot(SnapshotState& state) {
    std::unique_lock<std::mutex> lock(state.mutex);
    if (state.phase == SnapshotState::Phase::Waiting) {
        state.phase = SnapshotState::Phase::Over;
        return;
    }
    state.over.wait(lock, [&] { return state.phase == SnapshotState::Phase::Over; });
}

void DirectoryMonitor::BuildInitialKnown(WatchContext& watch) {
    FolderWalk walk;
    walk.visit = [&](const std::wstring& relative, const WIN32_FIND_DATAW& entry) {
        const bool isDirectory =
            entry.dwFileAttributes != INVALID_FILE_ATTRIBUTES && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        if (watch.stopping.load()) return false;
        Remember(watch, LowerCased(relative), isDirectory);
        return true;
    };
    // Junctions and linked folders are recorded but not entered.
    walk.descend = [](const WIN32_FIND_DATAW& entry) {
        return !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    };
    walk.listFailed = [](const std::wstring& folder, DWORD error) {
        ULOG(L"DirectoryMonitor::BuildInitialKnown FindFirstFileW failed for %s err=%u", folder.c_str(), error);
    };
    WalkFolderTree(watch.directoryPath, walk);
}

void DirectoryMonitor::Remember(WatchContext& watch, const std::wstring& key, bool isDirectory) {
    std::lock_guard<std::mutex> lock(watch.knownMutex);
    watch.known[key] = isDirectory;
}

bool DirectoryMonitor::IssueReadOnReadThread(WatchContext& watch) {
    bool issued = false;
    watch.readThread->Run([&] { issued = IssueRead(watch); });
    return issued;
}

bool DirectoryMonitor::IssueRead(WatchContext& watch) {
    watch.overlapped.Internal = 0;
    watch.overlapped.InternalHigh = 0;
    watch.overlapped.Offset = 0;
    watch.overlapped.OffsetHigh = 0;
    watch.overlapped.hEvent = watch.event.get();
    watch.bytesReturned = 0;
    if (!watch.readChanges(watch.directory.get(), watch.buffer.data(), kBufferBytes, TRUE, kNotifyFilter,
                           &watch.bytesReturned, &watch.overlapped, nullptr) &&
        ::GetLastError() != ERROR_IO_PENDING) {
        ULOG(L"DirectoryMonitor::IssueRead ReadDirectoryChangesW failed for %s err=%u", watch.directoryPath.c_str(),
             ::GetLastError());
        return false;
    }
    watch.readPending = true;
    return true;
}

void CALLBACK DirectoryMonitor::WaitCallback(void* context, BOOLEAN /*timedOut*/) {
    auto* watch = static_cast<WatchContext*>(context);
    if (watch == nullptr || watch->stopping.load()) return;
    if (DeferUntilSnapshotIsOver(*watch->snapshot)) return;
    DWORD bytes = 0;
    if (!::GetOverlappedResult(watch->directory.get(), &watch->overlapped, &bytes, FALSE)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_IO_INCOMPLETE) return;
        watch->readPending = false;
        if (error == ERROR_OPERATION_ABORTED) {
            ULOG(L"DirectoryMonitor::WaitCallback operation aborted for %s", watch->directoryPath.c_str());
            return;
        }
        ULOG(L"DirectoryMonitor::WaitCallback GetOverlappedResult failed for %s err=%u", watch->directoryPath.c_str(),
             error);
    } else {
        watch->readPending = false;
        // 0 bytes: the system dropped the changes (its buffer overflowed).
        if (bytes != 0) DeliverChanges(*watch, bytes);
    }
    if (!watch->stopping.load()) IssueReadOnReadThread(*watch);
}

void DirectoryMonitor::DeliverChanges(WatchContext& watch, DWORD bytes) {
    // The next read is issued only after the callbacks, so the buffer stays as the system left it.
    const std::vector<uint8_t>& records = watch.buffer;
    const size_t end = std::min<size_t>(bytes, records.size());
    size_t offset = 0;
    const size_t headerBytes = offsetof(FILE_NOTIFY_INFORMATION, FileName);
    while (offset + headerBytes <= end) {
        FILE_NOTIFY_INFORMATION info;
        std::memcpy(&info, records.data() + offset, headerBytes);
        const size_t nameBytes = std::min<size_t>(info.FileNameLength, end - offset - headerBytes);
        std::wstring name(nameBytes / 2, L'\0');
        if (!name.empty()) std::memcpy(name.data(), records.data() + offset + headerBytes, name.size() * 2);
        if (!name.empty() && name != L"." && name != L"..") {
            const std::wstring key = LowerCased(name);
            const std::wstring full = watch.directoryPath + L"\\" + name;
            if (info.Action == FILE_ACTION_ADDED || info.Action == FILE_ACTION_RENAMED_NEW_NAME) {
                EntryKind kind = EntryKind::File;
                const DWORD attributes = ::GetFileAttributesW(full.c_str());
                if (attributes == INVALID_FILE_ATTRIBUTES) {
                    ULOG(L"DirectoryMonitor: GetFileAttributesW failed for %s err=%u", full.c_str(), ::GetLastError());
                } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
                    kind = EntryKind::Directory;
                }
                Remember(watch, key, kind == EntryKind::Directory);
                watch.callback(full, kind, ChangeAction::Added);
            } else if (info.Action == FILE_ACTION_REMOVED || info.Action == FILE_ACTION_RENAMED_OLD_NAME) {
                bool wasDirectory = false;
                {
                    std::lock_guard<std::mutex> lock(watch.knownMutex);
                    auto found = watch.known.find(key);
                    if (found != watch.known.end()) {
                        wasDirectory = found->second;
                        watch.known.erase(found);
                    }
                }
                watch.callback(full, wasDirectory ? EntryKind::Directory : EntryKind::File, ChangeAction::Removed);
            }
        }
        if (info.NextEntryOffset == 0) break;
        offset += info.NextEntryOffset;
    }
}

bool DirectoryMonitor::DrainWaitCallbacks(WatchContext& watch) {
    if (watch.waitHandle == nullptr) return true;
    utility::UniqueHandle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done) {
        ULOG(L"DirectoryMonitor::DrainWaitCallbacks CreateEventW failed for %s err=%u", watch.directoryPath.c_str(),
             ::GetLastError());
        return false;
    }
    if (!::UnregisterWaitEx(watch.waitHandle, done.get()) && ::GetLastError() != ERROR_IO_PENDING) {
        ULOG(L"DirectoryMonitor::DrainWaitCallbacks UnregisterWaitEx failed for %s err=%u", watch.directoryPath.c_str(),
             ::GetLastError());
        return false;
    }
    const DWORD result = ::WaitForSingleObject(done.get(), INFINITE);
    if (result != WAIT_OBJECT_0) {
        ULOG(L"DirectoryMonitor::DrainWaitCallbacks wait failed for %s result=%u err=%u", watch.directoryPath.c_str(),
             result, ::GetLastError());
        return false;
    }
    watch.waitHandle = nullptr;
    return true;
}

void DirectoryMonitor::EndRead(WatchContext& watch) {
    if (watch.readPending) {
        ::CancelIoEx(watch.directory.get(), &watch.overlapped);
        // Waits until the cancelled read can no longer write into the record.
        DWORD ignored = 0;
        ::GetOverlappedResult(watch.directory.get(), &watch.overlapped, &ignored, TRUE);
        watch.readPending = false;
    }
    watch.directory.reset();
    watch.event.reset();
}

void DirectoryMonitor::Stop(std::unique_ptr<WatchContext> watch, const wchar_t* drainFailureFormat) {
    watch->stopping.exchange(true);
    WaitForSnapshot(*watch->snapshot);
    if (!DrainWaitCallbacks(*watch)) {
        ULOG(drainFailureFormat, watch->directoryPath.c_str());
        // A callback may still come: the record stays for the rest of the process and
        // the callback finds it stopping.
        watch.release();
        return;
    }
    EndRead(*watch);
}

void DirectoryMonitor::Cancel(uint64_t id) {
    std::unique_ptr<WatchContext> watch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = watches_.find(id);
        if (found == watches_.end()) return;
        watch = std::move(found->second);
        watches_.erase(found);
    }
    Stop(std::move(watch), L"DirectoryMonitor::Cancel could not drain callbacks for %s; retaining context");
}

void DirectoryMonitor::CancelAll() {
    std::vector<std::unique_ptr<WatchContext>> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& entry : watches_)
            all.push_back(std::move(entry.second));
        watches_.clear();
    }
    for (auto& watch : all)
        Stop(std::move(watch), L"DirectoryMonitor::CancelAll could not drain callbacks for %s; retaining context");
}
