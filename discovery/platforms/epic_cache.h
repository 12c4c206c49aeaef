#pragma once

#include <map>
#include <string>

#include "discovery/game_info.h"

// The text of "epic.data": one JSON object whose member names are the manifest paths in the
// system's ANSI code page, byte for byte as earlier versions of the client stored them, and
// whose values are the game records. Any thread.

// The object, its members in ascending byte order of their names. A path that the ANSI code
// page cannot spell is left out: read back, it would name another file.
std::string SerializeEpicCache(const std::map<std::wstring, GameInfo>& games);

// False when the text is not a JSON object. A member whose value is not a game record is
// left out.
bool ParseEpicCache(const std::string& text, std::map<std::wstring, GameInfo>& games);
