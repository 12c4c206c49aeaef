#pragma once

// The other end of a pipe for the channel tests, run as a child process. Each client
// and raw opener first waits for the pipe to exist, within the tests' patience.
//   echo <name>              client: writes every message back; ends once the server closed
//   hello <name>             client: writes "hello" and ends at once
//   release-on-data <name>   client: closes and lets go of its channel inside the callback
//                            of the first message, then ends
//   raw-send <name> <bytes>  opens the pipe without the channel and writes one message of that size
//   raw-idle <name> <ms>     opens the pipe without the channel and reads nothing for ms
//   server <name> <ms>       serves the pipe for ms

namespace tarnvex::test::pipe_peer {

enum ExitCode : unsigned long {
    // The server closed and the client saw onFailed, then onClosed.
    kRemoteCloseReported = 0,
    // release-on-data: the channel was closed and let go of inside its callback.
    kReleased = 0,
    kCallbacksOutOfOrder = 2,
    kBadArguments = 3,
    // The channel was not let go of within the patience.
    kNotReleased = 4,
    kConnectFailed = 100,
};

}  // namespace tarnvex::test::pipe_peer
