#pragma once

// Where the user's own folders lie, from sources that none of the user's processes can
// redirect: the program may hold the administrator's token. Both the file helpers and the
// link guard beneath them use these.

#include <string>

namespace utility::ufile {

// The root of the profile of the process's user, named by its token, without a trailing
// separator; empty on failure. Read once per process. Logs nothing: every open under the
// data folder asks for it, the log writer's among them.
std::wstring getUserProfileDir();
// The user's roaming application-data folder in that profile, without a trailing separator;
// empty on failure.
std::wstring getAppDataDir();

}  // namespace utility::ufile
