#pragma once

#include <string>

#include "discovery/game_info.h"

// Reads a shortcut file (.lnk) by itself, without the shell's link object, into the
// shortcut part of a record: showCmd, targetDisplayName, targetPath,
// workingDirectory, arguments and iconLocation. True when the file is a shell link
// whose target, arguments or working folder is not empty; on false the record may
// hold what was read before the failure. Never throws; any thread.
bool ParseLinkFile(const std::wstring& path, GameInfo& out);
