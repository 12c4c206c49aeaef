// A process that only waits, for tests that need one to look at (run from
// renamed copies of this file).

#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    ::Sleep(argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 60000);
    return 0;
}
