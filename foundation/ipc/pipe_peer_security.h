#pragma once

// What the named-pipe channel needs to know who is at the other end.

#include <windows.h>

#include <vector>

namespace utility {

// Who may open a pipe that this process creates.
enum class PipePeers {
    CurrentUser,
    // Members of the Administrators group in an elevated process only: an unelevated
    // process of the same user holds that group for deny only, so while this program is
    // elevated none of the user's ordinary processes can reach its pipe.
    Administrators,
};

// Administrators when this process runs elevated, else the current user.
PipePeers pipePeersOfThisProcess();

// Security attributes whose DACL admits only the given peers.
class PipePeerOnlySecurity {
public:
    explicit PipePeerOnlySecurity(PipePeers peers);
    PipePeerOnlySecurity(const PipePeerOnlySecurity&) = delete;
    PipePeerOnlySecurity& operator=(const PipePeerOnlySecurity&) = delete;

    // Null when the peers' SID or the DACL could not be made.
    SECURITY_ATTRIBUTES* attributes();

private:
    std::vector<unsigned char> peerSid_;
    std::vector<unsigned char> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    bool ready_ = false;
};

// The id of the process that created the calling one; 0 when unknown.
DWORD parentProcessId();

}  // namespace utility
