/*
 * Runs as a child process that plays the far end of a named pipe for the channel tests, picks one
 * behaviour from its first argument and returns an exit code that the parent test checks. The
 * channel modes connect through ConnectClientOncePipeExists and hand it message, failure and close
 * callbacks. The raw modes open the pipe with CreateFileW in message read mode and do not use the
 * channel at all. In echo, Inbox passes messages from the callbacks to the waiting main thread;
 * its mutex and condition variable guard the queue, the recorded events and the closed flag.
 */
#include "tests/foundation/ipc/named_pipe_peer.h"

#include <windows.h>

#include <condition_variable>
#include <cwchar>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/ipc/named_pipe_ipc.h"
#include "foundation/win/win_handle.h"
#include "tests/support/patience.h"
#include "tests/support/pipe_client.h"

namespace {

using namespace tarnvex::test::pipe_peer;
using tarnvex::test::ConnectClientOncePipeExists;
using utility::NamedPipeIpc;

struct Inbox {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> messages;
    std::vector<std::string> events;
    // Set by the first close event and never cleared; echo's loop ends on it only once the queue
    // is also empty.
    bool closed = false;

    void push(std::string message) {
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back(std::move(message));
        changed.notify_all();
    }
    void event(const char* name, bool isClose) {
        std::lock_guard<std::mutex> lock(mutex);
        events.emplace_back(name);
        // Once any close event has arrived, closed stays true, so a later failed event cannot
        // clear it.
        closed = closed || isClose;
        changed.notify_all();
    }
};

int echo(const std::wstring& name) {
    Inbox inbox;
    auto channel = ConnectClientOncePipeExists(
        name, [&](const std::string& message) { inbox.push(message); }, [&] { inbox.event("failed", false); },
        [&] { inbox.event("closed", true); });
    if (!channel) return kConnectFailed;
    std::unique_lock<std::mutex> lock(inbox.mutex);
    for (;;) {
        // Wakes when a message is queued or the channel has closed. The loop breaks only on an
        // empty queue, so messages still queued after the close are written first.
        inbox.changed.wait(lock, [&] { return inbox.closed || !inbox.messages.empty(); });
        if (inbox.messages.empty()) break;
        std::string message = std::move(inbox.messages.front());
        inbox.messages.pop_front();
        // The lock is released around Write so that the callbacks can keep queueing while the
        // message goes out.
        lock.unlock();
        channel->Write(message);
        lock.lock();
    }
    // The events must be exactly failed then closed; a missing, extra or swapped event yields
    // kCallbacksOutOfOrder. The lock is still held here after the break.
    const bool inOrder = inbox.events == std::vector<std::string>{"failed", "closed"};
    return inOrder ? kRemoteCloseReported : kCallbacksOutOfOrder;
}

int hello(const std::wstring& name) {
    // With no callbacks, hello neither reads anything nor waits for the server's close.
    auto channel = ConnectClientOncePipeExists(name, nullptr, nullptr, nullptr);
    if (!channel) return kConnectFailed;
    channel->Write("hello");
    return 0;
}

int releaseOnData(const std::wstring& name) {
    std::mutex mutex;
    std::shared_ptr<NamedPipeIpc> channel;
    std::condition_variable changed;
    bool released = false;
    // The lock is held until the channel is stored, so the callback always finds it.
    std::unique_lock<std::mutex> lock(mutex);
    channel = ConnectClientOncePipeExists(
        name,
        [&](const std::string&) {
            std::shared_ptr<NamedPipeIpc> last;
            {
                std::lock_guard<std::mutex> held(mutex);
                // Moving the pointer out leaves channel empty, so any later message finds null and
                // returns; only the first callback closes and releases.
                last = std::move(channel);
            }
            if (!last) return;
            // Close and the final reset run outside the mutex but inside the channel's own
            // callback, which is the situation the parent test checks.
            last->Close();
            last.reset();
            std::lock_guard<std::mutex> held(mutex);
            released = true;
            changed.notify_all();
        },
        nullptr, nullptr);
    if (!channel) return kConnectFailed;
    // The wait releases the mutex so the callback can take the channel. released turns true only
    // after the reset, so kReleased means the release finished within kPatience.
    return changed.wait_for(lock, tarnvex::test::kPatience, [&] { return released; }) ? kReleased : kNotReleased;
}

utility::UniqueHandle openRaw(const std::wstring& name) {
    tarnvex::test::WaitUntilPipeExists(name);
    utility::UniqueHandle pipe(::CreateFileW(utility::fullPipeName(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                             nullptr, OPEN_EXISTING, 0, nullptr));
    DWORD mode = PIPE_READMODE_MESSAGE;
    // The mode is set only when CreateFileW returned a handle; an empty handle is returned for the
    // caller to test.
    if (pipe) ::SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr);
    return pipe;
}

int rawSend(const std::wstring& name, unsigned long bytes) {
    utility::UniqueHandle pipe = openRaw(name);
    if (!pipe) return kConnectFailed;
    // The message is one WriteFile of bytes 'x' characters; without a third argument bytes is 0
    // and the message is empty.
    std::string message(bytes, 'x');
    DWORD written = 0;
    ::WriteFile(pipe.get(), message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
    return 0;
}

int rawIdle(const std::wstring& name, unsigned long ms) {
    // The connection is held without reading for ms milliseconds, and it closes when pipe leaves
    // scope.
    utility::UniqueHandle pipe = openRaw(name);
    if (!pipe) return kConnectFailed;
    ::Sleep(ms);
    return 0;
}

int serve(const std::wstring& name, unsigned long ms) {
    // The server lives only while channel is in scope, so it serves for ms milliseconds and goes
    // on return.
    auto channel = NamedPipeIpc::CreateServer(name, nullptr, nullptr, nullptr, nullptr);
    ::Sleep(ms);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Both a mode and a pipe name are required; fewer arguments give kBadArguments.
    if (argc < 3) return kBadArguments;
    const std::wstring mode = argv[1];
    const std::wstring name = argv[2];
    // wcstoul uses base 10. Text that is not a number gives 0, and so does a missing third
    // argument.
    const unsigned long number = argc > 3 ? std::wcstoul(argv[3], nullptr, 10) : 0;
    if (mode == L"echo") return echo(name);
    if (mode == L"hello") return hello(name);
    if (mode == L"release-on-data") return releaseOnData(name);
    if (mode == L"raw-send") return rawSend(name, number);
    if (mode == L"raw-idle") return rawIdle(name, number);
    if (mode == L"server") return serve(name, number);
    return kBadArguments;
}
