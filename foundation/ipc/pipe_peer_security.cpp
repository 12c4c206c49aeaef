#include "foundation/ipc/pipe_peer_security.h"

#include <tlhelp32.h>

#include "foundation/win/token_elevation.h"
#include "foundation/win/win_handle.h"

namespace utility {

namespace {

std::vector<unsigned char> sidBytes(PSID sid) {
    if (sid == nullptr || !::IsValidSid(sid)) return {};
    const auto* first = static_cast<const unsigned char*>(sid);
    return std::vector<unsigned char>(first, first + ::GetLengthSid(sid));
}

std::vector<unsigned char> currentUserSid() {
    UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.receive())) return {};
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<unsigned char> buffer(size);
    if (!::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return {};
    return sidBytes(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

std::vector<unsigned char> administratorsSid() {
    std::vector<unsigned char> sid(SECURITY_MAX_SID_SIZE);
    DWORD size = static_cast<DWORD>(sid.size());
    if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid.data(), &size)) return {};
    sid.resize(size);
    return sid;
}

}  // namespace

PipePeers pipePeersOfThisProcess() {
    UniqueHandle token;
    const bool elevated = ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.receive()) &&
                          tokenElevation(token.get()) == ProcessElevation::Elevated;
    return elevated ? PipePeers::Administrators : PipePeers::CurrentUser;
}

PipePeerOnlySecurity::PipePeerOnlySecurity(PipePeers peers)
    : peerSid_(peers == PipePeers::Administrators ? administratorsSid() : currentUserSid()) {
    if (peerSid_.empty()) return;
    PSID sid = peerSid_.data();
    DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + ::GetLengthSid(sid);
    acl_.resize(aclSize);
    auto* acl = reinterpret_cast<ACL*>(acl_.data());
    ready_ = ::InitializeAcl(acl, aclSize, ACL_REVISION) &&
             ::AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid) &&
             ::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
             ::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE);
    attributes_.nLength = sizeof(attributes_);
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
}

SECURITY_ATTRIBUTES* PipePeerOnlySecurity::attributes() {
    return ready_ ? &attributes_ : nullptr;
}

DWORD parentProcessId() {
    UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return 0;
    const DWORD self = ::GetCurrentProcessId();
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == self) return entry.th32ParentProcessID;
    }
    return 0;
}

}  // namespace utility
