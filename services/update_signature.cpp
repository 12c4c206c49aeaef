#include "services/update_signature.h"

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include "foundation/log/log.h"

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

bool IsSignedByPublisher(HANDLE file, const std::wstring& path, const std::wstring& publisher) {
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = path.c_str();
    fileInfo.hFile = file;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG trust = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

    bool accepted = false;
    if (trust != ERROR_SUCCESS) {
        ULOG(L"UpdateManager: %ls carries no valid signature (0x%08lx)", path.c_str(),
             static_cast<unsigned long>(trust));
    } else if (const PCCERT_CONTEXT signer = SignerCertificate(data.hWVTStateData); signer == nullptr) {
        ULOG(L"UpdateManager: the signer of %ls cannot be read", path.c_str());
    } else if (const std::wstring name = CommonName(signer); name != publisher) {
        ULOG(L"UpdateManager: %ls is signed by \"%ls\", not by \"%ls\"", path.c_str(), name.c_str(), publisher.c_str());
    } else {
        accepted = true;
    }
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return accepted;
}
