#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/task/scoped_registration.h"

namespace tarnvex::test {

// Stands in for the system's ShellExecuteExW and ShellExecuteW while it lives, so that nothing
// starts: keeps what each call was asked, in order, and answers each kind of call with the
// answers it is given in turn (the last one repeats; none: failure).
class RecordedShellExecutes {
public:
    RecordedShellExecutes(std::vector<BOOL> executeExAnswers, std::vector<INT_PTR> executeAnswers);
    RecordedShellExecutes(const RecordedShellExecutes&) = delete;
    RecordedShellExecutes& operator=(const RecordedShellExecutes&) = delete;

    // Each call as "ShellExecuteExW mask=0x400 verb=open file=… parameters=… show=5" or
    // "ShellExecuteW verb=… file=… parameters=… show=…"; a null verb or parameters shows as
    // "(null)".
    const std::vector<std::wstring>& asked() const { return asked_; }

private:
    std::vector<BOOL> executeExAnswers_;
    std::vector<INT_PTR> executeAnswers_;
    size_t executeExCalls_ = 0;
    size_t executeCalls_ = 0;
    std::vector<std::wstring> asked_;
    utility::ScopedRegistration registration_;
};

}  // namespace tarnvex::test
