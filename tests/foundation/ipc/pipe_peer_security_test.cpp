// The pipe's DACL names exactly the peers asked for: while the program is elevated, an
// unelevated process of the same user must find no entry that admits it.

#include "foundation/ipc/pipe_peer_security.h"

#include <windows.h>

#include <vector>

#include <gtest/gtest.h>

#include "foundation/win/win_handle.h"

namespace {

using utility::PipePeerOnlySecurity;
using utility::PipePeers;

// Copies the current process token's user SID into a vector, so the bytes outlive the token and
// the buffer.
std::vector<unsigned char> userSid() {
    utility::UniqueHandle token;
    EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.receive()));
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    EXPECT_TRUE(::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size));
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const auto* first = static_cast<const unsigned char*>(sid);
    // GetLengthSid limits the copy to the SID itself, not the rest of the TOKEN_USER buffer.
    return {first, first + ::GetLengthSid(sid)};
}

std::vector<unsigned char> administratorsSid() {
    // Starts at the largest possible SID size and shrinks to the length that CreateWellKnownSid
    // writes back.
    std::vector<unsigned char> sid(SECURITY_MAX_SID_SIZE);
    DWORD size = static_cast<DWORD>(sid.size());
    EXPECT_TRUE(::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid.data(), &size));
    sid.resize(size);
    return sid;
}

// The SIDs of the DACL's allowing entries, in order.
std::vector<std::vector<unsigned char>> allowedSids(SECURITY_ATTRIBUTES* attributes) {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    ACL* acl = nullptr;
    std::vector<std::vector<unsigned char>> sids;
    // An absent or null DACL yields no SIDs, which cannot equal the one expected SID.
    if (!::GetSecurityDescriptorDacl(attributes->lpSecurityDescriptor, &present, &acl, &defaulted) || !present ||
        acl == nullptr)
        return sids;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(acl, i, &ace)) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        // Every entry is read as an allowing entry; any other entry type fails here before its SID
        // is taken.
        EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        PSID sid = &allowed->SidStart;
        const auto* first = static_cast<const unsigned char*>(sid);
        sids.emplace_back(first, first + ::GetLengthSid(sid));
    }
    return sids;
}

TEST(PipePeerOnlySecurityTest, TheDaclAdmitsOnlyThePeersAskedFor) {
    const struct Case {
        PipePeers peers;
        std::vector<unsigned char> sid;
    } cases[] = {
        {PipePeers::CurrentUser, userSid()},
        {PipePeers::Administrators, administratorsSid()},
    };
    for (const Case& c : cases) {
        PipePeerOnlySecurity security(c.peers);
        ASSERT_NE(security.attributes(), nullptr);
        // The list must be exactly the one SID, so an extra entry fails. The cast puts the enum's
        // value into the failure message.
        EXPECT_EQ(allowedSids(security.attributes()), std::vector<std::vector<unsigned char>>{c.sid})
            << static_cast<int>(c.peers);
    }
}

}  // namespace
