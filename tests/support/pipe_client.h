#pragma once

// The client end of a pipe as the test peers open it. A server's listener creates the pipe
// on its own thread after CreateServer has returned; the engine host pauses before it
// connects once, but a peer started on a loaded machine must not lose that race, so it
// waits for the pipe instead.

#include <memory>
#include <string>

#include "foundation/ipc/named_pipe_ipc.h"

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

}  // namespace tarnvex::test
