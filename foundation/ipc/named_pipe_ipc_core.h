#pragma once

// The state of one NamedPipeIpc channel, shared by its three sources: the server's
// half (named_pipe_ipc_server.cpp), the client's (named_pipe_ipc_client.cpp) and what
// both ends do once connected (named_pipe_ipc.cpp). Private to them.

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ipc/named_pipe_ipc_types.h"
#include "foundation/win/win_handle.h"

namespace utility {

// A channel serves exactly one connection.
inline constexpr uint64_t kConnectionId = 1;

struct NamedPipeIpcCore : NamedPipeIpcTypes, std::enable_shared_from_this<NamedPipeIpcCore> {
    struct Callbacks {
        DataCallback onData;
        FailedCallback onFailed;
        ClosedCallback onClosed;
        ConnectedCallback onConnected;
        ClientCheck acceptClient;
    };
    enum class ReadResult { Message, Aborted, Ended };

    explicit NamedPipeIpcCore(bool server, Callbacks initial) : callbacks(std::move(initial)), isServer(server) {}
    ~NamedPipeIpcCore();

    bool initServer(const std::wstring& fullName);
    bool initClient(const std::wstring& name);
    bool write(const std::string& message);
    void close();

    class WriteEvent;

    void listen();
    bool connectClient(HANDLE pipe);
    bool awaitClient(HANDLE pipe, HANDLE connected);
    void readerLoop(std::shared_ptr<UniqueHandle> handle);
    ReadResult readMessage(HANDLE pipe, HANDLE readEvent, std::vector<char>& chunk, std::string& message);
    bool waitForIo(HANDLE pipe, OVERLAPPED& overlapped);
    void reportRemoteClose();
    void fail(Error code);
    void dropPipe(const std::shared_ptr<UniqueHandle>& handle);
    template <typename Body>
    void startThread(Body body);
    bool onOwnThread() const { return ioThreadId.load() == std::this_thread::get_id(); }

    // Copies under the mutex, so that no callback starts once Close has emptied them.
    template <typename Callback>
    Callback callback(Callback Callbacks::*member) {
        std::lock_guard<std::mutex> lock(mutex);
        return callbacks.*member;
    }

    std::mutex mutex;
    // Shared with the reader and with writers in flight, so that the handle is
    // closed only once nobody can still pass it to the system.
    std::shared_ptr<UniqueHandle> pipe;
    Callbacks callbacks;
    std::atomic<bool> running{false};
    std::atomic<bool> closing{false};
    const bool isServer;
    std::wstring pipeName;
    // Set by Close: ends every wait of the listener, the reader and the writers.
    UniqueHandle stopEvent;
    // Events of writes that have ended, for the next writes to take: making and closing
    // one per message cost two more calls into the system (round trips to the wine server
    // under Wine) than the write itself.
    std::mutex idleWriteEventsMutex;
    std::vector<UniqueHandle> idleWriteEvents;
    std::mutex joinMutex;
    std::thread ioThread;
    std::atomic<std::thread::id> ioThreadId{};
    std::atomic<Error> lastError{Error::None};
};

template <typename Body>
void NamedPipeIpcCore::startThread(Body body) {
    // The thread keeps the core alive, so the last owner may let go of the
    // channel inside one of its callbacks.
    ioThread = std::thread([self = shared_from_this(), body = std::move(body)]() mutable {
        self->ioThreadId = std::this_thread::get_id();
        body(*self);
    });
}

}  // namespace utility
