#pragma once

// What a NamedPipeIpc channel reports and refuses, shared by the channel and its core.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace utility {

struct NamedPipeIpcTypes {
    using DataCallback = std::function<void(const std::string& message)>;
    // A failure of the connection, a closure by the other end included.
    using FailedCallback = std::function<void()>;
    // The reader has ended.
    using ClosedCallback = std::function<void()>;
    using ConnectedCallback = std::function<void(uint64_t connectionId)>;
    // Decides on the listener thread, before anything is read, whether the
    // process that opened the pipe may talk to this server.
    using ClientCheck = std::function<bool(unsigned long clientProcessId)>;

    static constexpr std::size_t kMaxMessageSize = 16 * 1024 * 1024;

    // Kept as the last error of the channel; 0 while nothing failed.
    enum class Error : int32_t {
        None = 0,
        PipeCreateFailed = 1,
        ConnectFailed = 2,
        OpenFailed = 4,
        BusyWaitTimedOut = 5,
        ReadModeFailed = 6,
        ReadFailed = 7,
        WriteFailed = 8,
        RemoteClosed = 9,
        MessageTooLarge = 10,
        EventFailed = 11,
        // The process at the other end is not the expected peer.
        PeerRejected = 12,
    };
};

}  // namespace utility
