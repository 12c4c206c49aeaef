#pragma once

// The functions the engine calls back, on threads of its own. The user
// pointer is the instance's CallbackHolder; nothing thrown here reaches the engine.

#include <cstdint>

namespace korvane {

void __cdecl on_start_success_trampoline(void* user, const char* taskId);
void __cdecl on_start_fail_trampoline(void* user, const char* taskId, int32_t code, const char* msg);
void __cdecl on_netstat_trampoline(void* user, const char* stat, int32_t delay);
void __cdecl on_stop_trampoline(void* user, const char* taskId, int32_t code, const char* msg);
int32_t __cdecl on_process_match_trampoline(void* user, int32_t processId);

}  // namespace korvane
