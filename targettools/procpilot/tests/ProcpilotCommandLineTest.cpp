// procpilot run as a program with what it must refuse rather than garble: command lines that do not
// fit, and registry keys whose port is not one. Nothing of them reaches the debugger-framework server.
#include "common/ToolOptions.h"
#include "testing/DfwSim.h"
#include "testing/TestSupport.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using testsupport::Lines;

const Lines kUsage = {"Usage: procpilot -X -server targetServer -cpu cpu -exe executable -args a1 a2 ..",
                      "       procpilot -K -server targetServer -context contextId [-port port -ip ip]",
                      "       procpilot -R -server targetServer"};

class ProcpilotRefusals : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/procpilot-state-XXXXXX";
        close(mkstemp(name));
        stateFile_ = name;
    }
    void TearDown() override { std::remove(stateFile_.c_str()); }

    // Runs procpilot over a state whose registry names the server by the key; standard error goes to
    // errors.
    Lines Run(const Lines& words, const std::string& key, std::string& errors) {
        json entry = dfwsim::RegistryEntry(server_.Port());
        entry["key"] = key;
        std::ofstream(stateFile_) << json{
            {"servers", {{"ts", json::object()}}},
            {"registry", {entry}}}.dump();
        const std::string errorFile = stateFile_ + ".errors";
        Lines shell{"-c", "exec \"$0\" \"$@\" 2>\"$VHY_ERRORS\"", testsupport::BuiltFile("procpilot")};
        shell.insert(shell.end(), words.begin(), words.end());
        testsupport::ProgramRun run = testsupport::RunProgram(
            "/bin/sh", shell, {{"WTXSIM_STATE", stateFile_}, {"VHY_ERRORS", errorFile}});
        EXPECT_EQ(run.status, 0);
        std::ifstream in(errorFile);
        errors.assign(std::istreambuf_iterator<char>(in), {});
        std::remove(errorFile.c_str());
        return testsupport::SplitLines(run.output);
    }
    std::string Key(const std::string& port) const {
        return "dfwserver.miport;" + port + ";hostip;127.0.0.1";
    }

    dfwsim::Server server_{dfwsim::WorkingScript()};
    std::string stateFile_;
};

Lines Execute(const Lines& more) {
    Lines words{"-X", "-server", "ts", "-cpu", "ppc", "-exe", "/tgt/app.vxe"};
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

TEST_F(ProcpilotRefusals, GarbledCommandLinesAreRefused) {
    const struct {
        Lines words;
        std::string why;
    } cases[] = {
        {Execute({"-args", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}),
         "procpilot: -args takes at most 10 words, not also \"10\"\n"},
        {Execute({"-prio", "", "-args", "a"}),
         "procpilot: -prio takes a number of 0 to 2147483647, not \"\"\n"},
        {Execute({"-exe", "/tgt/other.vxe"}), "procpilot: -exe is given twice\n"},
        {{"-K", "-server", "ts", "-context", "0x2a5c0", "-port", "70000", "-ip", "127.0.0.1"},
         "procpilot: -port takes a number of 0 to 65535, not \"70000\"\n"},
        // A context id goes into the deletion command as one word.
        {{"-K", "-server", "ts", "-context", "0x1 0x2"},
         "procpilot: -context takes one word of printable characters without blanks, quotes or backslashes, "
         "not \"0x1 0x2\"\n"},
        {{"-K", "-server", "ts", "-context", "0x1\""},
         "procpilot: -context takes one word of printable characters without blanks, quotes or backslashes, "
         "not \"0x1\"\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::string errors;
        EXPECT_EQ(Run(c.words, Key(std::to_string(server_.Port())), errors), kUsage);
        EXPECT_EQ(errors, c.why + kStateNote);
    }
    EXPECT_EQ(server_.Connections(), 0);
}

// A registry key's port past 65535 or followed by more text is not a port: taken as one, it would
// wrap onto another port, or lose its tail, and reach a server that the key does not name.
TEST_F(ProcpilotRefusals, RegistryPortThatIsNoPortIsRefused) {
    const std::string port = std::to_string(server_.Port());
    for (const std::string& keyPort : {std::to_string(server_.Port() + 65536), port + "x", "-" + port}) {
        SCOPED_TRACE(keyPort);
        std::string errors;
        EXPECT_EQ(Run(Execute({}), Key(keyPort), errors),
                  (Lines{"Error: can not decode the DFW server port number",
                         "Error: can not connect to a DFW server for target server ts"}));
        EXPECT_EQ(errors, "");
    }
    EXPECT_EQ(server_.Connections(), 0);
}

} // namespace
