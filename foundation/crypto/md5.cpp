#include "foundation/crypto/md5.h"

#include <openssl/evp.h>

#include "foundation/crypto/openssl_handles.h"
#include "foundation/files/mapped_file.h"
#include "foundation/strings/strings.h"

struct MD5::Context {
    // Empty once libcrypto has failed; the digest then stays empty.
    utility::UniqueDigestContext digest;
};

MD5::MD5() : context_(std::make_unique<Context>()) {
    reset();
}

MD5::~MD5() = default;

void MD5::reset() {
    digest_.clear();
    finalized_ = false;
    if (!context_->digest) context_->digest.reset(EVP_MD_CTX_new());
    if (context_->digest && EVP_DigestInit_ex(context_->digest.get(), EVP_md5(), nullptr) != 1) {
        context_->digest.reset();
    }
}

void MD5::update(const unsigned char* bytes, size_t length) {
    if (finalized_ || bytes == nullptr || !context_->digest) return;
    if (EVP_DigestUpdate(context_->digest.get(), bytes, length) != 1) context_->digest.reset();
}

void MD5::finalize() {
    if (finalized_) return;
    finalized_ = true;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!context_->digest || EVP_DigestFinal_ex(context_->digest.get(), digest, &size) != 1) return;
    digest_.assign(reinterpret_cast<const char*>(digest), size);
}

std::string MD5::hexDigest() const {
    return utility::hexLower(digest_);
}

std::string MD5::digestBytes() const {
    return digest_;
}

namespace utility::md5 {

std::string hashBytes(const void* bytes, size_t length) {
    MD5 digest;
    digest.update(static_cast<const unsigned char*>(bytes), length);
    digest.finalize();
    return digest.digestBytes();
}

bool hashHex(const unsigned char* bytes, int64_t length, std::string& hex) {
    if (bytes == nullptr || length <= 0) return false;
    MD5 digest;
    digest.update(bytes, static_cast<size_t>(length));
    digest.finalize();
    hex = digest.hexDigest();
    return true;
}

std::string fileHashHex(const std::wstring& path) {
    ufile::MappedFile file;
    std::string hex;
    if (file.open(path)) hashHex(file.data(), file.size(), hex);
    return hex;
}

}  // namespace utility::md5
