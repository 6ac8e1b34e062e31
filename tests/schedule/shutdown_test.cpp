// SPDX-License-Identifier: MIT
// Generale::VersIsNT, PrivShut and ShutComp on the recording power double: the calls,
// their order and every argument, records byte for byte.

#include <gtest/gtest.h>

#include "doubles/fake_power.h"
#include "schedule/generale_shutdown.h"

namespace {

using Calls = std::vector<std::string>;

// Runs Generale's functions against a double that records each call and its arguments as text,
// then compares the whole record, so an extra, missing or reordered call fails. The expected lists
// are put together by join from the version query, the privilege sequence and the final
// ExitWindowsEx. The fixture's handles and LUID reappear in those strings, so the two must change
// together.
const std::string kVersion = "GetVersionExA(size=148 rest=zero)";
// The new state: count 1, the LUID the lookup gave (0x1234 / 0x56), attributes 2; the previous
// state zero-filled; buffer length 4 + 12 x 1.
const Calls kPrivilege = {
    "GetCurrentProcess()",
    "OpenProcessToken(process=0xfffffffe access=0x28)",
    "LookupPrivilegeValueA(system=\"\" name=\"SeShutdownPrivilege\")",
    "AdjustTokenPrivileges(token=0x44 disableAll=0 new=01000000341200005600000002000000 "
    "length=16 previous=00000000000000000000000000000000 returnLength=set)",
    "CloseHandle(0x44)",
};

// Keeps order and duplicates, so join({once, once}) describes two full runs.
Calls join(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

class Shutdown : public ::testing::Test {
  protected:
    doubles::FakePower power;

    void SetUp() override {
        power.processHandle = 0xFFFFFFFE;
        power.tokenHandle = 0x44;
        // Recorded in little-endian bytes: 0x1234 becomes 34120000 and 0x56 becomes 56000000.
        power.luid = {0x1234, 0x56};
    }
};

TEST_F(Shutdown, OnNtEnablesThePrivilegeThenShutsDownForced) {
    Generale::ShutComp(power, true);
    EXPECT_EQ(power.calls, join({{kVersion}, kPrivilege, {"ExitWindowsEx(flags=5 reserved=0)"}}));
}

TEST_F(Shutdown, WithoutForceTheFlagsAreShutdownAlone) {
    Generale::ShutComp(power, false);
    EXPECT_EQ(power.calls, join({{kVersion}, kPrivilege, {"ExitWindowsEx(flags=1 reserved=0)"}}));
}

TEST_F(Shutdown, OnAnyOtherPlatformNoTokenIsOpened) {
    // The neighbours of 2, the one NT value. The double is reused, so its record is cleared on
    // every pass.
    for (const std::uint32_t platformId : {0u, 1u, 3u}) {
        power.calls.clear();
        power.platformId = platformId;
        Generale::ShutComp(power, true);
        EXPECT_EQ(power.calls, Calls({kVersion, "ExitWindowsEx(flags=5 reserved=0)"}))
            << "platform " << platformId;
    }
}

TEST_F(Shutdown, AFailedVersionQueryCountsAsNotNtAndStillShutsDown) {
    // The platform id keeps its default, which counts as NT in the first test; the failed query
    // alone changes the outcome.
    power.versionFails = true;
    EXPECT_FALSE(Generale::VersIsNT(power));
    power.calls.clear();
    Generale::ShutComp(power, true);
    EXPECT_EQ(power.calls, Calls({kVersion, "ExitWindowsEx(flags=5 reserved=0)"}));
}

TEST_F(Shutdown, VersIsNtAnswersForPlatformTwoOnly) {
    EXPECT_TRUE(Generale::VersIsNT(power));
    power.platformId = 1;
    EXPECT_FALSE(Generale::VersIsNT(power));
    EXPECT_EQ(power.calls, Calls({kVersion, kVersion}));  // a fresh zero-filled record each time
}

TEST_F(Shutdown, TwoCallsRepeatTheWholeSequenceAndIgnoreTheOutcome) {
    // ExitWindowsEx now reports failure, yet ShutComp neither retries nor remembers: the second
    // call queries the version and enables the privilege again.
    power.exitResult = 0;
    power.lastError = platform::kErrorPrivilegeNotHeld;
    Generale::ShutComp(power, true);
    Generale::ShutComp(power, true);
    const Calls once = join({{kVersion}, kPrivilege, {"ExitWindowsEx(flags=5 reserved=0)"}});
    EXPECT_EQ(power.calls, join({once, once}));
    EXPECT_EQ(power.count("OpenProcessToken"), 2);
    EXPECT_EQ(power.count("ExitWindowsEx"), 2);
}

}  // namespace
