#include <windows.h>

#include <mutex>

#include "foundation/ipc/named_pipe_ipc.h"
#include "foundation/ipc/named_pipe_ipc_core.h"
#include "foundation/ipc/pipe_peer_security.h"
#include "foundation/log/log.h"
#include "foundation/task/seam_slot.h"

namespace utility {

namespace {

constexpr DWORD kBusyPipeWaitMs = 5000;

UniqueHandle openPipeBySystem(const std::wstring& fullName) {
    // Whoever holds the pipe's name may only learn who we are, never act as us.
    return UniqueHandle(::CreateFileW(fullName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
}

// A test's opener. Destroyed at exit: set and cleared by the tests alone.
SeamSlot<PipeOpener>& testOpener() {
    static SeamSlot<PipeOpener> opener;
    return opener;
}

PipeOpener currentOpener() {
    PipeOpener opener = testOpener().get();
    return opener ? opener : openPipeBySystem;
}

}  // namespace

void setPipeOpener(PipeOpener opener) {
    testOpener().set(std::move(opener));
}

bool NamedPipeIpcCore::initClient(const std::wstring& name) {
    if (name.empty()) return false;
    pipeName = fullPipeName(name);
    ULOG(L"NamedPipeIpc::initClient %ls", pipeName.c_str());
    stopEvent.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stopEvent) {
        ULOG(L"NamedPipeIpc::initClient CreateEvent failed err=%d", static_cast<int>(::GetLastError()));
        fail(Error::EventFailed);
        return false;
    }

    const PipeOpener openPipe = currentOpener();
    UniqueHandle handle;
    for (;;) {
        handle = openPipe(pipeName);
        if (handle) break;
        const DWORD error = ::GetLastError();
        if (error == ERROR_PIPE_BUSY) {
            if (::WaitNamedPipeW(pipeName.c_str(), kBusyPipeWaitMs)) continue;
            ULOG(L"NamedPipeIpc::WaitNamedPipeW timeout");
            fail(Error::BusyWaitTimedOut);
            return false;
        }
        ULOG(L"NamedPipeIpc::CreateFileW failed err=%d", static_cast<int>(error));
        fail(Error::OpenFailed);
        return false;
    }

    // Only the program that started this one may command it.
    ULONG serverProcessId = 0;
    const DWORD parent = parentProcessId();
    if (!::GetNamedPipeServerProcessId(handle.get(), &serverProcessId) || serverProcessId != parent) {
        ULOG(L"NamedPipeIpc::initClient server process %lu is not the parent process %lu", serverProcessId,
             static_cast<unsigned long>(parent));
        fail(Error::PeerRejected);
        return false;
    }

    DWORD mode = PIPE_READMODE_MESSAGE;
    if (!::SetNamedPipeHandleState(handle.get(), &mode, nullptr, nullptr)) {
        ULOG(L"NamedPipeIpc::SetNamedPipeHandleState failed err=%d", static_cast<int>(::GetLastError()));
        fail(Error::ReadModeFailed);
        return false;
    }

    auto shared = std::make_shared<UniqueHandle>(std::move(handle));
    {
        std::lock_guard<std::mutex> lock(mutex);
        pipe = shared;
        running = true;
    }
    ULOG(L"NamedPipeIpc::client connected id=%llu", static_cast<unsigned long long>(kConnectionId));
    startThread([handle = std::move(shared)](NamedPipeIpcCore& core) mutable { core.readerLoop(std::move(handle)); });
    return true;
}

std::shared_ptr<NamedPipeIpc> NamedPipeIpc::ConnectClient(const std::wstring& name,
                                                          DataCallback onData,
                                                          FailedCallback onFailed,
                                                          ClosedCallback onClosed) {
    auto core = std::make_shared<NamedPipeIpcCore>(
        false, NamedPipeIpcCore::Callbacks{std::move(onData), std::move(onFailed), std::move(onClosed), {}, {}});
    if (!core->initClient(name)) return {};
    ULOG(L"NamedPipeIpc::ConnectClient %ls", name.c_str());
    return std::shared_ptr<NamedPipeIpc>(new NamedPipeIpc(std::move(core)));
}

}  // namespace utility
