#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "discovery/game_info.h"

// "desktop.data": the shortcut list between runs. Any thread; the shortcut manager
// never reads and writes it at the same time.
enum class ShortcutStoreStatus : int32_t { Ok = 0, Missing = 1, Corrupt = 2, OpenFailed = 3 };

struct ShortcutStoreReadResult {
    ShortcutStoreStatus status = ShortcutStoreStatus::Missing;
    std::map<std::wstring, GameInfo> shortcuts;  // by linkPath, or linkName when the path is empty
};

inline constexpr wchar_t kShortcutStoreFileName[] = L"desktop.data";

// Corrupt for text that does not parse (a number out of range included). A wrongly typed
// member of a record raises the JSON library's type error.
ShortcutStoreReadResult ReadShortcutStore();
// May raise the JSON library's errors (text that is not UTF-8).
void WriteShortcutStore(const std::map<std::wstring, GameInfo>& shortcuts);
