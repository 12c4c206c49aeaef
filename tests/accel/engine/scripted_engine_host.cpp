// Started in the engine host's place by the wrapper tests. Once the pipe exists it
// connects as the engine host does, says "Ready", and then obeys the text of every
// "UpdateSign" it receives: "crash" ends it at once with code 3, "hang" makes
// it stay after its pipe has closed, and any other text is written back to
// the pipe as a message of its own. Its process id goes to the file that
// TARNVEX_SCRIPTED_HOST_PID_FILE names, when set. TARNVEX_SCRIPTED_HOST_START
// "exit" ends it before it connects, "idle" makes it wait without connecting.

#include <windows.h>

#include <atomic>
#include <string>

#include "foundation/engine_link/pipe_messages.h"
#include "foundation/ipc/named_pipe_ipc.h"
#include "foundation/win/win_handle.h"
#include "tests/support/pipe_client.h"

namespace {

void writeProcessId() {
    wchar_t path[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"TARNVEX_SCRIPTED_HOST_PID_FILE", path, MAX_PATH) == 0) return;
    utility::UniqueHandle file(
        ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    const std::string text = std::to_string(::GetCurrentProcessId());
    DWORD written = 0;
    if (file) ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::wstring startScript() {
    wchar_t script[16] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"TARNVEX_SCRIPTED_HOST_START", script, 16);
    return length > 0 && length < 16 ? std::wstring(script, length) : std::wstring();
}

}  // namespace

int wmain() {
    writeProcessId();
    const std::wstring start = startScript();
    if (start == L"exit") return 4;
    if (start == L"idle") ::Sleep(INFINITE);
    utility::UniqueHandle ended(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<bool> hang{false};
    std::shared_ptr<utility::NamedPipeIpc> pipe;
    std::atomic<utility::NamedPipeIpc*> writer{nullptr};
    auto onEnded = [&ended] { ::SetEvent(ended.get()); };
    pipe = tarnvex::test::ConnectClientOncePipeExists(
        korvane::kEnginePipeName,
        [&](const std::string& message) {
            std::string script;
            try {
                const korvane::PipeEnvelope envelope = korvane::ParsePipeMessage(message);
                if (envelope.event != korvane::pipe_event::kUpdateSign) return;
                script = envelope.data.get<korvane::UpdateSignData>().utf8Json;
            } catch (const nlohmann::json::exception&) {
                return;
            }
            if (script == "crash") ::TerminateProcess(::GetCurrentProcess(), 3);
            if (script == "hang") {
                hang = true;
            } else if (utility::NamedPipeIpc* out = writer.load()) {
                out->Write(script);
            }
        },
        onEnded, onEnded);
    if (!pipe) return 2;
    writer = pipe.get();
    pipe->Write(korvane::ReadyMessage());
    ::WaitForSingleObject(ended.get(), INFINITE);
    if (hang) ::Sleep(INFINITE);
    writer = nullptr;
    pipe->Close();
    return 0;
}
