#include "services/update_signature.h"

#include <bcrypt.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <algorithm>

#include "foundation/log/log.h"
#include "foundation/strings/strings.h"
#include "services/update_publisher.h"

namespace {

// The certificate of the first signer, or null; valid until the state data is closed.
PCCERT_CONTEXT SignerCertificate(HANDLE stateData) {
    CRYPT_PROVIDER_DATA* provider = ::WTHelperProvDataFromStateData(stateData);
    if (provider == nullptr) return nullptr;
    CRYPT_PROVIDER_SGNR* signer = ::WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
    if (signer == nullptr || signer->csCertChain == 0 || signer->pasCertChain == nullptr) return nullptr;
    return signer->pasCertChain[0].pCert;
}

std::wstring CommonName(PCCERT_CONTEXT certificate) {
    wchar_t name[256] = {};
    ::CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), name,
                         sizeof(name) / sizeof(name[0]));
    return name;
}

}  // namespace

const UpdatePublisher& BuildUpdatePublisher() {
    static const UpdatePublisher publisher{
        kUpdatePublisher, std::vector<std::string>(std::begin(kUpdatePublisherKeys), std::end(kUpdatePublisherKeys))};
    return publisher;
}

std::string PublicKeyDigest(PCCERT_CONTEXT certificate) {
    if (certificate == nullptr || certificate->pCertInfo == nullptr) return std::string();
    BYTE* encoded = nullptr;
    DWORD encodedSize = 0;
    if (!::CryptEncodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, &certificate->pCertInfo->SubjectPublicKeyInfo,
                               CRYPT_ENCODE_ALLOC_FLAG, nullptr, &encoded, &encodedSize))
        return std::string();
    BYTE digest[32] = {};
    DWORD digestSize = sizeof(digest);
    const bool hashed =
        ::CryptHashCertificate2(BCRYPT_SHA256_ALGORITHM, 0, nullptr, encoded, encodedSize, digest, &digestSize) &&
        digestSize == sizeof(digest);
    ::LocalFree(encoded);
    return hashed ? utility::hexLower(std::string_view(reinterpret_cast<const char*>(digest), digestSize))
                  : std::string();
}

bool IsSignedByPublisher(HANDLE file, const std::wstring& path, const UpdatePublisher& publisher) {
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = path.c_str();
    fileInfo.hFile = file;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    // Every certificate of the chain but the root, whose revocation its own operator
    // alone can state; the lists are fetched when the cache has none.
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG trust = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

    bool accepted = false;
    if (trust != ERROR_SUCCESS) {
        ULOG(L"UpdateManager: %ls carries no valid signature (0x%08lx)", path.c_str(),
             static_cast<unsigned long>(trust));
    } else if (const PCCERT_CONTEXT signer = SignerCertificate(data.hWVTStateData); signer == nullptr) {
        ULOG(L"UpdateManager: the signer of %ls cannot be read", path.c_str());
    } else if (const std::wstring name = CommonName(signer); name != publisher.name) {
        ULOG(L"UpdateManager: %ls is signed by \"%ls\", not by \"%ls\"", path.c_str(), name.c_str(),
             publisher.name.c_str());
    } else if (const std::string key = PublicKeyDigest(signer);
               key.empty() ||
               std::find(publisher.keyDigests.begin(), publisher.keyDigests.end(), key) == publisher.keyDigests.end()) {
        ULOG(L"UpdateManager: %ls is signed as \"%ls\" with a key that is not the publisher's (%hs)", path.c_str(),
             name.c_str(), key.c_str());
    } else {
        accepted = true;
    }
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return accepted;
}
