// The target-server session: attaching, the time-out, detaching on every path, and the reset.
#include "common/TargetServer.h"
#include "wtx/wtxsim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// One run of ResetTarget and what it must leave behind. The failures and the variable go into the
// simulated target server and the process environment first, server and timeout are the arguments
// of the call, and output and log are compared afterwards. Since log holds the whole list of
// library calls in order, a row fixes the clean-up as well as the result.
struct Case {
    const char* name;
    json failures;
    const char* server;
    TimeoutSetting timeout;
    const char* timeoutVariable; // null: unset
    std::string output;
    std::vector<std::string> log;
};

// A complete attach to tgt as it appears in the log, arguments behind the call name. It has to
// stay above kCases, which copies it while the globals are initialised in order of definition.
const std::vector<std::string> kAttach = {"wtxInitialize", "wtxToolAttach tgt VeskelHY", "wtxTargetAttach"};
const std::vector<std::string> kDetach = {"wtxToolDetach", "wtxTerminate"};

std::vector<std::string> Calls(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// How far the attach got decides what is undone: a failed wtxInitialize is followed by nothing, an
// unknown server by wtxTerminate alone, a failed reset by the full kDetach. The time-out call
// stands between attach and reset and needs a positive leading number: "30s" logs wtxTimeoutSet
// 30, while "0", "-4" and "abc" log none.
const Case kCases[] = {
    {"reset", json::array(), "tgt", TimeoutSetting::FromEnvironment, nullptr, "::Ok::\n",
     Calls({kAttach, {"wtxTargetReset"}, kDetach})},
    {"reset fails", json::array({{{"call", "wtxTargetReset"}}}), "tgt", TimeoutSetting::Default, nullptr,
     "Unable to reset target.\n", Calls({kAttach, {"wtxTargetReset"}, kDetach})},
    {"library fails",
     json::array({{{"call", "wtxInitialize"}, {"message", "no registry"}}}),
     "tgt",
     TimeoutSetting::Default,
     nullptr,
     "Tornado error: no registry\n",
     {"wtxInitialize"}},
    {"library fails with control bytes in its message: they show escaped",
     json::array({{{"call", "wtxInitialize"}, {"message", "no\nregistry\x1b[2J\x7f"}}}),
     "tgt",
     TimeoutSetting::Default,
     nullptr,
     "Tornado error: no\\x0aregistry\\x1b[2J\\x7f\n",
     {"wtxInitialize"}},
    {"unknown server",
     json::array(),
     "other",
     TimeoutSetting::Default,
     nullptr,
     "Unable to attach to target server other\n",
     {"wtxInitialize", "wtxToolAttach other VeskelHY", "wtxTerminate"}},
    {"target attach fails unnoticed", json::array({{{"call", "wtxTargetAttach"}}}), "tgt",
     TimeoutSetting::Default, nullptr, "::Ok::\n", Calls({kAttach, {"wtxTargetReset"}, kDetach})},
    {"time-out from the environment", json::array(), "tgt", TimeoutSetting::FromEnvironment, "30s",
     "::Ok::\n", Calls({kAttach, {"wtxTimeoutSet 30", "wtxTargetReset"}, kDetach})},
    {"time-out call fails unnoticed", json::array({{{"call", "wtxTimeoutSet"}}}), "tgt",
     TimeoutSetting::FromEnvironment, "30", "::Ok::\n",
     Calls({kAttach, {"wtxTimeoutSet 30", "wtxTargetReset"}, kDetach})},
    {"time-out not wanted", json::array(), "tgt", TimeoutSetting::Default, "30", "::Ok::\n",
     Calls({kAttach, {"wtxTargetReset"}, kDetach})},
    {"time-out of 0", json::array(), "tgt", TimeoutSetting::FromEnvironment, "0", "::Ok::\n",
     Calls({kAttach, {"wtxTargetReset"}, kDetach})},
    {"negative time-out", json::array(), "tgt", TimeoutSetting::FromEnvironment, "-4", "::Ok::\n",
     Calls({kAttach, {"wtxTargetReset"}, kDetach})},
    {"time-out not a number", json::array(), "tgt", TimeoutSetting::FromEnvironment, "abc", "::Ok::\n",
     Calls({kAttach, {"wtxTargetReset"}, kDetach})},
};

TEST(TargetServer, ResetAttachesActsAndAlwaysDetaches) {
    unsetenv("WTXSIM_STATE");
    for (const Case& c : kCases) {
        // Fresh state per row, so logged calls, reset counts and injected failures do not carry
        // over.
        wtxsim::Reset(
            {{"servers", {{"tgt", json::object()}}}, {"failures", c.failures}, {"log", json::array()}});
        // The environment outlives a row, so a row without a value has to clear it: the first row
        // reads the environment and still expects no wtxTimeoutSet.
        if (c.timeoutVariable)
            setenv("VESKELHY_TORNADO_TIMEOUT", c.timeoutVariable, 1);
        else
            unsetenv("VESKELHY_TORNADO_TIMEOUT");
        testing::internal::CaptureStdout();
        ResetTarget(c.server, c.timeout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.name;
        EXPECT_EQ(wtxsim::State()["log"], json(c.log)) << c.name;
        EXPECT_EQ(wtxsim::OpenSessions(), 0u) << c.name;
        // A row whose reset did not succeed needs a real 0 here, because a JSON null does not
        // compare equal to 0.
        EXPECT_EQ(wtxsim::State()["servers"]["tgt"]["resets"], c.output == "::Ok::\n" ? 1 : 0) << c.name;
    }
    unsetenv("VESKELHY_TORNADO_TIMEOUT");
}

TEST(TargetServer, HandleDetachesWhenItGoes) {
    unsetenv("WTXSIM_STATE");
    wtxsim::Reset({{"servers", {{"tgt", json::object()}}}});
    {
        testing::internal::CaptureStdout();
        TargetServerHandle handle = AttachTargetServer("tgt", TimeoutSetting::Default);
        // Ends the capture before the ASSERT below, which leaves the function on failure and would
        // leave stdout captured.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_TRUE(handle);
        EXPECT_EQ(wtxTargetCpuTypeGet(*handle), 91);
        EXPECT_EQ(wtxsim::OpenSessions(), 1u);
    }
    // The handle's scope ended with the block above, and that alone must have closed the session.
    EXPECT_EQ(wtxsim::OpenSessions(), 0u);
}

} // namespace
