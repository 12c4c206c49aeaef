/*
 * Reads and writes text files in the data folder either as plain bytes or as a marker followed by
 * AES ciphertext, using the passphrase from the current program settings. LoadTelling reports why
 * a load failed, and Load reduces that to true or false. Save encrypts only when asked, puts the
 * marker in front and counts as success only when the file was atomically replaced.
 */
#include "foundation/files/encrypted_data_file.h"

#include "foundation/crypto/aes_utils.h"
#include "foundation/files/app_paths.h"
#include "foundation/files/program_settings.h"
#include "foundation/files/ufile.h"

namespace {

constexpr char kMarker[] = "VOSTREL_ENCRYPTED";
// sizeof counts the terminating NUL, so subtracting one gives the marker's text length.
constexpr size_t kMarkerLength = sizeof(kMarker) - 1;

}  // namespace

bool EncryptedDataFile::Load(const std::wstring& fileName, std::string& text, bool* wasEncrypted) {
    return LoadTelling(fileName, text, wasEncrypted) == Loaded::Yes;
}

EncryptedDataFile::Loaded EncryptedDataFile::LoadTelling(const std::wstring& fileName,
                                                         std::string& text,
                                                         bool* wasEncrypted) {
    const std::wstring path = AppPaths::GetDataFilePath(fileName);
    if (!utility::ufile::exists(path)) return Loaded::Missing;
    std::string bytes;
    if (!utility::ufile::readAll(path, bytes)) return Loaded::NotRead;
    // A file shorter than the marker or not starting with it is taken as plain text and returned
    // byte for byte.
    if (bytes.size() < kMarkerLength || bytes.compare(0, kMarkerLength, kMarker) != 0) {
        if (wasEncrypted != nullptr) *wasEncrypted = false;
        text = std::move(bytes);
        return Loaded::Yes;
    }
    // Set before decrypting, so it stays true when NotDecrypted is returned; text is left
    // unchanged then.
    if (wasEncrypted != nullptr) *wasEncrypted = true;
    std::string plain;
    const auto* cipher = reinterpret_cast<const unsigned char*>(bytes.data()) + kMarkerLength;
    // aes_decrypt signals success with zero, while aes_encrypt below is tested as a boolean.
    if (AESUtils::aes_decrypt(cipher, bytes.size() - kMarkerLength,
                              utility::ProgramSettings::Current().localDataPassphrase.c_str(), plain) != 0) {
        return Loaded::NotDecrypted;
    }
    text = std::move(plain);
    return Loaded::Yes;
}

bool EncryptedDataFile::Save(const std::wstring& fileName, const std::string& text, bool encrypt) {
    std::string bytes;
    if (encrypt) {
        std::string cipher;
        if (!AESUtils::aes_encrypt(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                   utility::ProgramSettings::Current().localDataPassphrase.c_str(), cipher)) {
            return false;
        }
        // The char array plus std::string gives the marker text without its NUL, followed by the
        // ciphertext.
        bytes = kMarker + cipher;
    } else {
        bytes = text;
    }
    // GetDataDir creates the folder, so the first save on a new machine succeeds.
    return utility::ufile::writeAllAtomically(AppPaths::GetDataDir() + fileName, bytes) ==
           utility::ufile::AtomicWrite::Replaced;
}
