#pragma once

#include <string>

// The container of every state file in the data folder: plain UTF-8 text, or a
// 17-byte marker followed by the AES ciphertext of that text. Reading accepts
// both forms; writing goes through "<name>.tmp" and an atomic replace, so a
// failed save leaves the previous file intact.
class EncryptedDataFile {
public:
    // Why a file was or was not loaded.
    enum class Loaded {
        Yes,
        Missing,
        // It exists but could not be read: another program holds it (the thread's last
        // error says so), or it is refused as a link. Nothing is known of its bytes.
        NotRead,
        // Its bytes were read but do not decrypt: written under another key, or damaged.
        NotDecrypted,
    };

    // False for a missing or unreadable file or one that does not decrypt. The
    // flag (may be null) tells which form was found; a missing file leaves it.
    static bool Load(const std::wstring& fileName, std::string& text, bool* wasEncrypted);
    // Load, saying why it failed: only a file that did not decrypt is known to be damaged.
    static Loaded LoadTelling(const std::wstring& fileName, std::string& text, bool* wasEncrypted);
    static bool Save(const std::wstring& fileName, const std::string& text, bool encrypt);
};
