/*
 * Checks how SystemVersion decides IsWindows11, with a FakeProbe in place of the real version
 * queries. The probe's defaults (reported 6.2, NT major 10, build 22000) give true, and each case
 * changes one input to show which ones turn the answer false. The answer is computed once per
 * probe and kept until a probe is set again.
 */
#include "toolkit/core/base/system_version.h"

#include <gtest/gtest.h>

namespace {

using Weft::CWeftString;
using Weft::SystemVersion;

struct FakeProbe : SystemVersion::Probe {
    bool reported = true;
    DWORD reportedMajor = 6;
    DWORD reportedMinor = 2;
    bool nt = true;
    DWORD ntMajor = 10;
    const wchar_t* build = L"22000";
    // Counts GetCurrentBuild calls, so the test can prove the answer is cached.
    int buildReads = 0;

    bool GetReportedVersion(DWORD* major, DWORD* minor) override {
        *major = reportedMajor;
        *minor = reportedMinor;
        // Returning false models a refused query; the outputs are written either way.
        return reported;
    }
    bool GetNtVersion(DWORD* major, DWORD* minor, DWORD* buildNumber) override {
        *major = ntMajor;
        *minor = 0;
        *buildNumber = 0;
        return nt;
    }
    CWeftString GetCurrentBuild() override {
        ++buildReads;
        return CWeftString(build);
    }
};

TEST(SystemVersion, Windows11FromBuild22000) {
    struct Case {
        const char* name;
        void (*adjust)(FakeProbe&);
        bool windows11;
    } cases[] = {
        {"build 22000", [](FakeProbe&) {}, true},
        {"build 22631", [](FakeProbe& p) { p.build = L"22631"; }, true},
        {"build 21999", [](FakeProbe& p) { p.build = L"21999"; }, false},
        {"no build", [](FakeProbe& p) { p.build = L""; }, false},
        {"reported 10.0",
         [](FakeProbe& p) {
             p.reportedMajor = 10;
             p.reportedMinor = 0;
         },
         false},
        {"reported 6.1", [](FakeProbe& p) { p.reportedMinor = 1; }, false},
        {"version refused", [](FakeProbe& p) { p.reported = false; }, false},
        {"no ntdll export", [](FakeProbe& p) { p.nt = false; }, false},
        {"nt major 6", [](FakeProbe& p) { p.ntMajor = 6; }, false},
    };
    for (const Case& c : cases) {
        FakeProbe probe;
        // Each case starts from the passing defaults and alters one field, so a false answer
        // points at that field.
        c.adjust(probe);
        SystemVersion version(probe);
        EXPECT_EQ(version.IsWindows11(), c.windows11) << c.name;
    }
}

TEST(SystemVersion, ComputedOnce) {
    FakeProbe probe;
    SystemVersion version(probe);
    EXPECT_TRUE(version.IsWindows11());
    // Changing the build after the first query must not change the answer, and the build is read
    // only once.
    probe.build = L"100";
    EXPECT_TRUE(version.IsWindows11());
    EXPECT_EQ(probe.buildReads, 1);
    // Setting the probe again drops the cached answer, so the build "100" is now read and the
    // answer becomes false.
    version.SetProbeForTesting(probe);
    EXPECT_FALSE(version.IsWindows11());
}

TEST(SystemVersion, RealSystemAnswersWithoutFailing) {
    // Under any system the check completes; the build text is at most 15 characters.
    SystemVersion::GetInstance().IsWindows11();
    // Only the length of the real build text is bounded here; the answer itself depends on the
    // machine.
    EXPECT_LE(SystemVersion::GetInstance().GetCurrentBuild().GetLength(), 15);
}

}  // namespace
