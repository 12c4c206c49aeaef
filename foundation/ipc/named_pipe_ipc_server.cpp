#include <windows.h>

#include "foundation/ipc/named_pipe_ipc.h"
#include "foundation/ipc/named_pipe_ipc_core.h"
#include "foundation/ipc/pipe_peer_security.h"
#include "foundation/log/log.h"

namespace utility {

namespace {

constexpr DWORD kPipeBufferSize = 4 * 1024 * 1024;

}  // namespace

bool NamedPipeIpcCore::initServer(const std::wstring& fullName) {
    stopEvent.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stopEvent) return false;
    pipeName = fullName;
    ULOG(L"NamedPipeIpc::initServer (single-instance) pipe=%ls", pipeName.c_str());
    startThread([](NamedPipeIpcCore& core) { core.listen(); });
    return true;
}

void NamedPipeIpcCore::listen() {
    PipePeerOnlySecurity security(pipePeersOfThisProcess());
    HANDLE created = INVALID_HANDLE_VALUE;
    if (SECURITY_ATTRIBUTES* attributes = security.attributes()) {
        created = ::CreateNamedPipeW(pipeName.c_str(),
                                     PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                     PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                     1, kPipeBufferSize, kPipeBufferSize, 0, attributes);
    } else {
        ::SetLastError(ERROR_INVALID_SECURITY_DESCR);
    }
    if (created == INVALID_HANDLE_VALUE) {
        ULOG(L"CreateNamedPipeW failed lastError=%u", static_cast<unsigned>(::GetLastError()));
        fail(Error::PipeCreateFailed);
        return;
    }
    auto handle = std::make_shared<UniqueHandle>(created);
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (closing) return;
        pipe = handle;
    }
    if (!connectClient(handle->get())) {
        dropPipe(handle);
        return;
    }
    readerLoop(handle);
    ULOG(L"NamedPipeIpc::initServer listener exiting pipe=%ls", pipeName.c_str());
}

bool NamedPipeIpcCore::connectClient(HANDLE handle) {
    UniqueHandle connected(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!connected) {
        ULOG(L"ConnectNamedPipe failed lastError=%u", static_cast<unsigned>(::GetLastError()));
        fail(Error::ConnectFailed);
        return false;
    }
    // Any process of the user may open the pipe before the helper does: such a client
    // is turned away and the wait goes on, so that it cannot end the start it raced.
    for (;;) {
        if (!awaitClient(handle, connected.get())) return false;
        ULONG clientProcessId = 0;
        ::GetNamedPipeClientProcessId(handle, &clientProcessId);
        const auto acceptClient = callback(&Callbacks::acceptClient);
        if (!acceptClient || acceptClient(clientProcessId)) break;
        ULOG(L"NamedPipeIpc: client process %lu rejected", clientProcessId);
        ::DisconnectNamedPipe(handle);
        lastError = Error::PeerRejected;
    }
    ULOG(L"NamedPipeIpc: client connected");
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (closing) return false;
        running = true;
    }
    if (auto onConnected = callback(&Callbacks::onConnected)) onConnected(kConnectionId);
    return true;
}

bool NamedPipeIpcCore::awaitClient(HANDLE handle, HANDLE connected) {
    ::ResetEvent(connected);
    OVERLAPPED overlapped{};
    overlapped.hEvent = connected;
    BOOL ok = ::ConnectNamedPipe(handle, &overlapped);
    DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
    if (error == ERROR_PIPE_CONNECTED) {
        ULOG(L"ConnectNamedPipe: already connected");
    } else if (error == ERROR_IO_PENDING) {
        if (!waitForIo(handle, overlapped)) {
            ULOG(L"NamedPipeIpc::initServer cancelled while waiting for client");
            return false;
        }
        DWORD ignored = 0;
        if (!::GetOverlappedResult(handle, &overlapped, &ignored, FALSE)) {
            ULOG(L"ConnectNamedPipe wait failed lastError=%u", static_cast<unsigned>(::GetLastError()));
            fail(Error::ConnectFailed);
            return false;
        }
    } else if (error != ERROR_SUCCESS) {
        ULOG(L"ConnectNamedPipe failed lastError=%u", static_cast<unsigned>(error));
        fail(Error::ConnectFailed);
        return false;
    }
    return true;
}

std::shared_ptr<NamedPipeIpc> NamedPipeIpc::CreateServer(const std::wstring& name,
                                                         DataCallback onData,
                                                         FailedCallback onFailed,
                                                         ClosedCallback onClosed,
                                                         ConnectedCallback onConnected,
                                                         ClientCheck acceptClient) {
    if (name.empty()) return {};
    const std::wstring fullName = fullPipeName(name);
    auto core = std::make_shared<NamedPipeIpcCore>(
        true, NamedPipeIpcCore::Callbacks{std::move(onData), std::move(onFailed), std::move(onClosed),
                                          std::move(onConnected), std::move(acceptClient)});
    if (!core->initServer(fullName)) return {};
    ULOG(L"NamedPipeIpc::CreateServer %ls (single-instance)", fullName.c_str());
    return std::shared_ptr<NamedPipeIpc>(new NamedPipeIpc(std::move(core)));
}

}  // namespace utility
