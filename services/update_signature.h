#pragma once

#include <windows.h>

#include <wincrypt.h>

#include <string>
#include <vector>

// Who may sign an update package: the common name of the signer certificate and the
// SHA-256 digests (lowercase hex) of the SubjectPublicKeyInfo of the keys it may use. A
// list, so that a new key can be added before the old one is retired.
struct UpdatePublisher {
    std::wstring name;
    std::vector<std::string> keyDigests;
};

// The publisher of this build's settings (see cmake/CodeSigning.cmake).
const UpdatePublisher& BuildUpdatePublisher();

// Whether the open file carries a valid Authenticode signature, no certificate of whose
// chain is revoked, whose signer certificate names the publisher and holds one of its
// keys: a name alone would admit any certificate that some authority issued under it.
// The file is checked through the handle, so that what was checked is what the caller
// goes on to use while it holds the handle. Logs why a file is refused.
bool IsSignedByPublisher(HANDLE file, const std::wstring& path, const UpdatePublisher& publisher);

// The lowercase hex SHA-256 digest of the certificate's DER-encoded SubjectPublicKeyInfo;
// empty when it cannot be computed.
std::string PublicKeyDigest(PCCERT_CONTEXT certificate);
