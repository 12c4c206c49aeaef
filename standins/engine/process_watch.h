#pragma once

#include <windows.h>

#include <unordered_set>
#include <vector>

namespace korvane_engine {

// Finds the processes that appeared since the previous pass; on the first
// pass every running process is new. The calling process is never reported.
class ProcessWatch {
public:
    std::vector<DWORD> NewProcesses();

private:
    std::unordered_set<DWORD> seen_;
};

}  // namespace korvane_engine
