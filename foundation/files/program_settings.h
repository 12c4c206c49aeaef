#pragma once

#include <string>

namespace utility {

// Keys that a deployment may change without a new build. They are read from the
// section "keys" of "tarnvex.ini" beside the program; a missing file or value
// keeps the default, which is what existing installations use.
struct ProgramSettings {
    // Key of the encrypted state files in the data folder.
    std::string localDataPassphrase = "VORTAXE_PLM_GRN_7391";
    // Key of the stored PC identifier.
    std::string pcIdKey = "qomprat19874521";
    // Secret that the user centre registered for this application (32 lower-case
    // hexadecimal digits): it signs every user-centre request and the web pages get it.
    std::string userCenterSecret = "7c1f4e9a03b85d26e4a91c07f3d852b6";
    // Front of every signed telemetry upload (19 ASCII characters), shared with the collector.
    std::string reportSigningKey = "TVX_REPORT_K7Q2LM9D";
    // The public address that latency probing echoes when it finds no router of its own,
    // and the target of the trace that looks for one (a public DNS resolver).
    std::string probeFallbackAddress = "223.5.5.5";
    // The partner portal that the title bar's partner button opens with the user's token
    // (https only).
    std::string partnerPortalBase = "https://www.velto8.com";
    // The invitation to the players' group behind the home page's VIP button (https only).
    std::string vipInviteLink = "https://qm.qq.com/q/tarnvexvip";

    static ProgramSettings LoadFrom(const std::wstring& iniPath);
    // Loaded once per process.
    static const ProgramSettings& Current();

    // Makes Current() give other settings while it lives (tests change a key at run
    // time). Nothing may read Current() while one is made or destroyed.
    class ScopedOverride;
};

class ProgramSettings::ScopedOverride {
public:
    explicit ScopedOverride(ProgramSettings settings);
    ~ScopedOverride();
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    ProgramSettings settings_;
    const ProgramSettings* previous_;
};

}  // namespace utility
