#pragma once

// The client end of a pipe as the test peers open it. A server's listener creates the pipe
// on its own thread after CreateServer has returned; the engine host pauses before it
// connects once, but a peer started on a loaded machine must not lose that race, so it
// waits for the pipe instead.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ipc/named_pipe_ipc.h"
#include "foundation/task/scoped_registration.h"

namespace tarnvex::test {

// Returns once a pipe of that name exists (it may be busy with another client), or false
// when the patience ran out first.
bool WaitUntilPipeExists(const std::wstring& name);

// Waits for the pipe, then connects once. Nothing is called while it waits, so onFailed
// means what it means for the program's own client.
std::shared_ptr<utility::NamedPipeIpc> ConnectClientOncePipeExists(const std::wstring& name,
                                                                   utility::NamedPipeIpc::DataCallback onData,
                                                                   utility::NamedPipeIpc::FailedCallback onFailed,
                                                                   utility::NamedPipeIpc::ClosedCallback onClosed);

// Stands in for the system's open of a client's pipe while it lives: every attempt fails,
// with the next error of the script and past it as at a missing pipe, and is kept with the
// full name it was given. Read it once the connection has returned.
class ScriptedPipeOpens {
public:
    explicit ScriptedPipeOpens(std::vector<DWORD> errors = {});
    ScriptedPipeOpens(const ScriptedPipeOpens&) = delete;
    ScriptedPipeOpens& operator=(const ScriptedPipeOpens&) = delete;

    const std::vector<std::wstring>& attempts() const { return attempts_; }

private:
    std::vector<DWORD> errors_;
    std::vector<std::wstring> attempts_;
    utility::ScopedRegistration opener_;
};

}  // namespace tarnvex::test
