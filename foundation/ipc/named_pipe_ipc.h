#pragma once

// One connection over a message-mode named pipe. The main program is the server
// and waits for exactly one client; the engine host is the client. One Write is
// one pipe message; every message that arrives reaches onData whole. A channel
// serves one connection and is then finished: its owner makes a new one.

#include <functional>
#include <memory>
#include <string>

#include "foundation/ipc/named_pipe_ipc_types.h"
#include "foundation/win/win_handle.h"

namespace utility {

// The state and threads of one channel, private to its sources.
struct NamedPipeIpcCore;

class NamedPipeIpc : public NamedPipeIpcTypes {
public:
    // Returns once the listener thread runs; the pipe is created on that thread
    // and its failures arrive through onFailed. Empty pointer for an empty name.
    // Only processes of the current user on this machine can open the pipe (while
    // this process is elevated, only elevated ones), and a second server of the same
    // name cannot be created while this one lives. A client that acceptClient turns
    // away is disconnected and the server waits for the next one.
    static std::shared_ptr<NamedPipeIpc> CreateServer(const std::wstring& name,
                                                      DataCallback onData,
                                                      FailedCallback onFailed,
                                                      ClosedCallback onClosed,
                                                      ConnectedCallback onConnected,
                                                      ClientCheck acceptClient = {});

    // Blocks until the pipe is open or has failed (onFailed then runs on the
    // calling thread and the result is empty). A pipe that does not exist is not
    // waited for; one busy with another client is. The server must be the
    // process that started this one.
    static std::shared_ptr<NamedPipeIpc> ConnectClient(const std::wstring& name,
                                                       DataCallback onData,
                                                       FailedCallback onFailed,
                                                       ClosedCallback onClosed);

    ~NamedPipeIpc();
    NamedPipeIpc(const NamedPipeIpc&) = delete;
    NamedPipeIpc& operator=(const NamedPipeIpc&) = delete;

    // Any thread; concurrent writes leave as separate whole messages. A message
    // over kMaxMessageSize is refused (false, MessageTooLarge) and onFailed runs on
    // the writing thread; the reader goes on.
    bool Write(const std::string& message);

    // Ends the connection without calling any callback. A server first gives the
    // client a bounded time to read what was written. Any thread, any number of
    // times; called from inside a callback it does not wait for that callback.
    void Close();

    Error LastError() const;

private:
    explicit NamedPipeIpc(std::shared_ptr<NamedPipeIpcCore> core);

    std::shared_ptr<NamedPipeIpcCore> core_;
};

// "\\.\pipe\" in front of a name that lacks it.
std::wstring fullPipeName(const std::wstring& name);

// One attempt at opening a client's end of the pipe of that full name: empty, with the
// thread's last error saying why, when it fails. A client makes each of its attempts
// through it.
using PipeOpener = std::function<UniqueHandle(const std::wstring& fullName)>;

// Clients made from now on open their pipe through this opener instead of the system's
// CreateFileW; an empty one puts the system's back. A test's seam (setScoped).
void setPipeOpener(PipeOpener opener);

}  // namespace utility
