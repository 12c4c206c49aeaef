#include <windows.h>

#include <string>

#include "foundation/log.h"
#include "foundation/main_thread.h"
#include "foundation/main_thread_dispatcher.h"

namespace {

// A GUI program's C runtime has no stdout under Wine; the Win32 handle still reaches a
// redirected file or pipe.
void announce(const char* text) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(strlen(text)),
              &written, nullptr);
}

std::wstring logPathBesideProgram() {
  wchar_t path[MAX_PATH] = {};
  DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring text(path, length);
  return text.substr(0, text.find_last_of(L'\\') + 1) + L"tarnvex.log";
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  utility::_InitMainThread();
  utility::ulog::init(logPathBesideProgram());
  CUtilityImpl::Instance()->setLogSizeLimit(20u * 1024 * 1024);
  CUtilityImpl::Instance()->setLogTrimSize(5u * 1024 * 1024);
  ULOG(L"Tarnvex started");
  announce("tarnvex: started\n");
  utility::ulog::shutdown();
  return 0;
}
