/*
 * Runs one end of a named pipe with overlapped I/O. readerLoop gathers each message from pieces of
 * up to 64 KiB and hands it to onData until the pipe ends, while write() may run on any thread,
 * each call with an event of its own taken from a shared pool. The pipe handle is a shared pointer
 * guarded by mutex: dropPipe and close clear it, and a write that copied it keeps the handle open
 * until it returns. stopEvent wakes every pending wait. close() empties the callbacks, sets
 * closing, flushes a connected server end, cancels I/O and joins ioThread unless it runs on that
 * thread. NamedPipeIpc only forwards to the core.
 */
#include "foundation/ipc/named_pipe_ipc.h"

#include <windows.h>

#include "foundation/ipc/named_pipe_ipc_core.h"
#include "foundation/log/log.h"

namespace utility {

namespace {

constexpr wchar_t kPipePrefix[] = L"\\\\.\\pipe\\";
// A message longer than one read arrives as ERROR_MORE_DATA pieces, which readMessage appends up
// to kMaxMessageSize.
constexpr DWORD kReadChunkSize = 64 * 1024;
// Well inside the 5000 ms after which the main program kills a helper that
// has not ended, so a client that stopped reading cannot hold the server up.
constexpr DWORD kFlushWaitMs = 2000;

DWORD WINAPI flushThreadMain(void* pipe) {
    ::FlushFileBuffers(static_cast<HANDLE>(pipe));
    return 0;
}

// FlushFileBuffers on a server end returns only once the client has read every
// message; it runs on a thread of its own so that its wait can be bounded.
void flushWithin(HANDLE pipe, DWORD timeoutMs) {
    UniqueHandle thread(::CreateThread(nullptr, 0, flushThreadMain, pipe, 0, nullptr));
    // If no thread could be made, the flush is skipped; a flush that ends within the timeout
    // returns at once.
    if (!thread || ::WaitForSingleObject(thread.get(), timeoutMs) == WAIT_OBJECT_0) return;
    ULOG(L"NamedPipeIpc::Close flush did not finish within %u ms; unread messages are dropped",
         static_cast<unsigned>(timeoutMs));
    // The cancel is repeated every 100 ms because one sent before the thread enters
    // FlushFileBuffers finds nothing to cancel. The loop ends only when the thread has ended, so
    // the pipe handle outlives its use there.
    do {
        ::CancelSynchronousIo(thread.get());
    } while (::WaitForSingleObject(thread.get(), 100) == WAIT_TIMEOUT);
}

// ERROR_PIPE_NOT_CONNECTED: the server disconnected its end.
bool isRemoteClose(DWORD error) {
    // ERROR_BROKEN_PIPE and ERROR_NO_DATA come from the other end having closed or closing its
    // end.
    return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}

}  // namespace

// One write's own event: taken from the idle ones or made, and given back once the write
// has ended, so that concurrent writes never share one. ReadFile and WriteFile reset it
// themselves when they start.
class NamedPipeIpcCore::WriteEvent {
public:
    // Under the pool's lock, the constructor takes the most recently returned event; when none is
    // idle, get() makes one on first use.
    explicit WriteEvent(NamedPipeIpcCore& core) : core_(core) {
        std::lock_guard<std::mutex> lock(core_.idleWriteEventsMutex);
        if (core_.idleWriteEvents.empty()) return;
        event_ = std::move(core_.idleWriteEvents.back());
        core_.idleWriteEvents.pop_back();
    }
    ~WriteEvent() {
        // An event that was never made is not pooled, so the pool holds only real events.
        if (!event_) return;
        std::lock_guard<std::mutex> lock(core_.idleWriteEventsMutex);
        core_.idleWriteEvents.push_back(std::move(event_));
    }
    WriteEvent(const WriteEvent&) = delete;
    WriteEvent& operator=(const WriteEvent&) = delete;

    // Null when none was idle and the system could not make one.
    HANDLE get() {
        // The event is manual-reset, so it stays signalled until the next ReadFile or WriteFile
        // resets it.
        if (!event_) event_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        return event_.get();
    }

private:
    NamedPipeIpcCore& core_;
    UniqueHandle event_;
};

std::wstring fullPipeName(const std::wstring& name) {
    // A name already starting with the pipe prefix is kept; "helper" becomes the prefix followed
    // by "helper".
    if (name.rfind(kPipePrefix, 0) == 0) return name;
    return kPipePrefix + name;
}

NamedPipeIpcCore::~NamedPipeIpcCore() {
    if (!ioThread.joinable()) return;
    // A thread cannot join itself, so when this destructor runs on ioThread the thread is
    // detached; any other thread joins it.
    if (onOwnThread()) {
        ioThread.detach();
    } else {
        ioThread.join();
    }
}

void NamedPipeIpcCore::fail(Error code) {
    // lastError is set before onFailed runs, so the callback can read the code through LastError.
    lastError = code;
    if (auto onFailed = callback(&Callbacks::onFailed)) onFailed();
}

void NamedPipeIpcCore::dropPipe(const std::shared_ptr<UniqueHandle>& handle) {
    std::lock_guard<std::mutex> lock(mutex);
    // The pipe is cleared only if it still is this reader's handle; a different handle stored
    // there is kept.
    if (pipe == handle) pipe.reset();
}

bool NamedPipeIpcCore::waitForIo(HANDLE handle, OVERLAPPED& overlapped) {
    HANDLE events[] = {overlapped.hEvent, stopEvent.get()};
    // The wait returns true only when the I/O event wins; if both events are signalled, the lower
    // index wins. On the stop event or a failed wait, the I/O is cancelled, and
    // GetOverlappedResult waits for it to end, because the OVERLAPPED and the buffer belong to the
    // caller.
    if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0) return true;
    ::CancelIoEx(handle, &overlapped);
    DWORD ignored = 0;
    ::GetOverlappedResult(handle, &overlapped, &ignored, TRUE);
    return false;
}

void NamedPipeIpcCore::readerLoop(std::shared_ptr<UniqueHandle> handle) {
    std::vector<char> chunk(kReadChunkSize);
    std::string message;
    // One event is made per reader and reused for every ReadFile.
    UniqueHandle readEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!readEvent) {
        ULOG(L"NamedPipeIpc::ReaderLoop failed to create event, lastError=%u", static_cast<unsigned>(::GetLastError()));
        // No read can be waited for without an event, so the reader stops, gives up its pipe and
        // reports EventFailed; onClosed is not called on this path.
        running = false;
        dropPipe(handle);
        fail(Error::EventFailed);
        return;
    }
    while (running) {
        message.clear();
        ReadResult result = readMessage(handle->get(), readEvent.get(), chunk, message);
        // Message and Aborted go round again while running is set; only Ended, or running cleared
        // by another thread, stops the loop.
        if (result == ReadResult::Ended || !running) break;
        if (result == ReadResult::Message) {
            if (auto onData = callback(&Callbacks::onData)) onData(message);
        }
    }
    ULOG(L"NamedPipeIpc: reader exiting id=%llu", static_cast<unsigned long long>(kConnectionId));
    dropPipe(handle);
    // The reader drops its own reference to the pipe before onClosed runs.
    handle.reset();
    if (auto onClosed = callback(&Callbacks::onClosed)) onClosed();
}

NamedPipeIpcCore::ReadResult NamedPipeIpcCore::readMessage(HANDLE handle,
                                                           HANDLE readEvent,
                                                           std::vector<char>& chunk,
                                                           std::string& message) {
    // Every fatal read error clears running and reports once through fail.
    auto end = [this](Error code) {
        running = false;
        fail(code);
        return ReadResult::Ended;
    };
    // Adds a piece unless the message would grow past the limit.
    auto append = [&](DWORD count) {
        // For example, with a limit of 100 and 80 bytes gathered, a 30-byte piece is refused and
        // nothing is appended.
        if (message.size() + count > kMaxMessageSize) return false;
        message.append(chunk.data(), count);
        return true;
    };
    auto remoteClosed = [this] {
        reportRemoteClose();
        return ReadResult::Ended;
    };
    const auto limit = static_cast<unsigned long long>(kMaxMessageSize);

    for (;;) {
        if (!running) return ReadResult::Ended;
        // ReadFile resets the event as it starts: a reset of our own was one more call into
        // the system for every message.
        OVERLAPPED overlapped{};
        overlapped.hEvent = readEvent;
        DWORD count = 0;
        // With an OVERLAPPED, the byte count is taken from GetOverlappedResult, even for a read
        // that completes at once.
        const BOOL ok = ::ReadFile(handle, chunk.data(), static_cast<DWORD>(chunk.size()), nullptr, &overlapped);
        const DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();

        if (ok) {
            if (!::GetOverlappedResult(handle, &overlapped, &count, FALSE)) {
                ULOG(L"NamedPipeIpc::ReaderLoop immediate result failed lastError=%u",
                     static_cast<unsigned>(::GetLastError()));
                return end(Error::ReadFailed);
            }
            // A read that succeeds at once holds the rest of the message, which is then complete.
            if (append(count)) return ReadResult::Message;
            ULOG(L"NamedPipeIpc::ReaderLoop failed: message exceeds limit %llu", limit);
            return end(Error::MessageTooLarge);
        }

        if (error == ERROR_MORE_DATA) {
            // The chunk was filled with part of a longer message. GetOverlappedResult reports
            // ERROR_MORE_DATA again here, which is not a failure, and the next ReadFile continues
            // the same message.
            if (!::GetOverlappedResult(handle, &overlapped, &count, FALSE) && ::GetLastError() != ERROR_MORE_DATA) {
                ULOG(L"NamedPipeIpc::ReaderLoop immediate partial result failed lastError=%u",
                     static_cast<unsigned>(::GetLastError()));
                return end(Error::ReadFailed);
            }
            if (append(count)) continue;
            ULOG(L"NamedPipeIpc::ReaderLoop failed: accumulated exceeds limit %llu", limit);
            return end(Error::MessageTooLarge);
        }

        if (error == ERROR_IO_PENDING) {
            // When the stop event ends the wait, the read ends without a report.
            if (!waitForIo(handle, overlapped)) return ReadResult::Ended;
            const BOOL done = ::GetOverlappedResult(handle, &overlapped, &count, FALSE);
            const DWORD result = done ? ERROR_SUCCESS : ::GetLastError();
            if (done || result == ERROR_MORE_DATA) {
                if (!append(count)) {
                    ULOG(L"NamedPipeIpc::ReaderLoop failed: accumulated exceeds limit %llu", limit);
                    return end(Error::MessageTooLarge);
                }
                if (done) return ReadResult::Message;
                continue;
            }
            // A read cancelled from elsewhere, such as by close's CancelIoEx, is not a failure;
            // readerLoop stops only if running has been cleared.
            if (result == ERROR_OPERATION_ABORTED) return ReadResult::Aborted;
            if (isRemoteClose(result)) return remoteClosed();
            ULOG(L"NamedPipeIpc::ReaderLoop GetOverlappedResult failed lastError=%u", static_cast<unsigned>(result));
            running = false;
            // During close a read error is expected, so it is not reported.
            if (!closing) fail(Error::ReadFailed);
            return ReadResult::Ended;
        }

        // Errors that mean the other end closed become RemoteClosed, not ReadFailed.
        if (isRemoteClose(error)) return remoteClosed();
        ULOG(L"NamedPipeIpc: ReadFile failed lastError=%u id=%llu", static_cast<unsigned>(error),
             static_cast<unsigned long long>(kConnectionId));
        return end(Error::ReadFailed);
    }
}

void NamedPipeIpcCore::reportRemoteClose() {
    running = false;
    // Once close() has begun, a remote close only clears running.
    if (closing) return;
    ULOG(L"NamedPipeIpc: remote closed id=%llu", static_cast<unsigned long long>(kConnectionId));
    fail(Error::RemoteClosed);
}

bool NamedPipeIpcCore::write(const std::string& message) {
    // A message the other end would refuse is a failure of the channel: the owner
    // hears it, as it would hear the reader's end for an oversized message.
    if (message.size() > kMaxMessageSize) {
        ULOG(L"NamedPipeIpc::Write data size exceeds maximum: %llu", static_cast<unsigned long long>(message.size()));
        fail(Error::MessageTooLarge);
        return false;
    }
    std::shared_ptr<UniqueHandle> handle;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The copied pointer keeps the handle open through this write even if close or the reader
        // drops the pipe meanwhile.
        handle = pipe;
    }
    if (!handle || !running) return false;

    // The event returns to the pool when written leaves scope, on every return path.
    WriteEvent written(*this);
    if (!written.get()) {
        ULOG(L"NamedPipeIpc::Write CreateEvent failed err=%u", static_cast<unsigned>(::GetLastError()));
        fail(Error::WriteFailed);
        return false;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = written.get();
    DWORD count = 0;
    BOOL ok = ::WriteFile(handle->get(), message.data(), static_cast<DWORD>(message.size()), nullptr, &overlapped);
    DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
    if (error == ERROR_IO_PENDING) {
        // When the stop event cuts the wait short, lastError is set but onFailed is not called.
        if (!waitForIo(handle->get(), overlapped)) {
            ULOG(L"NamedPipeIpc::Write cancelled by Close");
            lastError = Error::WriteFailed;
            return false;
        }
    } else if (!ok) {
        ULOG(L"NamedPipeIpc::Write WriteFile failed err=%d", static_cast<int>(error));
        lastError = Error::WriteFailed;
        // Only a broken pipe reaches onFailed; other errors return false with lastError set.
        if (error == ERROR_BROKEN_PIPE) fail(Error::WriteFailed);
        return false;
    }
    if (!::GetOverlappedResult(handle->get(), &overlapped, &count, FALSE)) {
        error = ::GetLastError();
        if (ok) {
            ULOG(L"NamedPipeIpc::Write immediate result failed err=%u", static_cast<unsigned>(error));
        } else {
            ULOG(L"NamedPipeIpc::Write GetOverlappedResult failed err=%d", static_cast<int>(error));
        }
        lastError = Error::WriteFailed;
        if (error == ERROR_BROKEN_PIPE) fail(Error::WriteFailed);
        return false;
    }
    // A short write fails this call without calling onFailed.
    if (count != message.size()) {
        ULOG(L"NamedPipeIpc::Write incomplete write wrote=%u of %u", static_cast<unsigned>(count),
             static_cast<unsigned>(message.size()));
        lastError = Error::WriteFailed;
        return false;
    }
    ULOG(L"NamedPipeIpc::Write wrote %u", static_cast<unsigned>(count));
    return true;
}

void NamedPipeIpcCore::close() {
    ULOG(L"NamedPipeIpc::Close called");
    std::shared_ptr<UniqueHandle> handle;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The callbacks are emptied under the same lock that takes the pipe, and closing is set
        // with them, which silences later remote-close and read-error reports.
        callbacks = {};
        handle = std::move(pipe);
        closing = true;
    }
    // The exchange lets only one close see running set, so the flush and disconnect run at most
    // once, even when Close and the destructor both run.
    const bool wasConnected = running.exchange(false);
    if (handle && isServer && wasConnected) {
        // A message written just before Close still reaches the client.
        flushWithin(handle->get(), kFlushWaitMs);
        ::DisconnectNamedPipe(handle->get());
    }
    // stopEvent wakes the reader and every writer in waitForIo, and CancelIoEx cancels I/O that is
    // not yet being waited on.
    if (stopEvent) ::SetEvent(stopEvent.get());
    if (handle) ::CancelIoEx(handle->get(), nullptr);
    // This releases close's reference; the handle closes once the reader and any writes holding a
    // copy let it go.
    handle.reset();
    // On the core's own thread, such as a callback that calls Close, joining would deadlock.
    // joinMutex keeps two closers from joining at once.
    if (!onOwnThread()) {
        std::lock_guard<std::mutex> lock(joinMutex);
        if (ioThread.joinable()) ioThread.join();
    }
    ULOG(L"NamedPipeIpc::Close finished");
}

NamedPipeIpc::NamedPipeIpc(std::shared_ptr<NamedPipeIpcCore> core) : core_(std::move(core)) {}

// Destroying the wrapper closes the core, which itself lives on while any other owner shares it.
NamedPipeIpc::~NamedPipeIpc() {
    core_->close();
}

bool NamedPipeIpc::Write(const std::string& message) {
    return core_->write(message);
}

void NamedPipeIpc::Close() {
    core_->close();
}

NamedPipeIpc::Error NamedPipeIpc::LastError() const {
    // lastError keeps the last failure's code; a successful write does not reset it.
    return core_->lastError;
}

}  // namespace utility
