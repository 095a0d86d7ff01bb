// hostsim as a user runs it: registration, then ShowDialog on a model through the class registry.
#include "win/registry.h"

#include "HostsimTest.h"

#include "testsupport/Programs.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/SourceTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// What one run left: its exit status and the text that reached standard output after the shell
// applied the redirection, so under a redirection other than the default it holds one stream
// alone.
struct Outcome {
    int exitCode;
    std::string output; // standard output and error
};

// A model small enough to read at a glance, yet one that `show` accepts with status 0 once the
// add-in is registered. A test that breaks something else can therefore put the failure down to
// what it broke.
constexpr char kModel[] = R"({"application": {"type": "Application",
  "GetAddInManager": {"type": "AddInManager", "GetAddIns": [
    {"id": "plexivo", "type": "AddIn", "GetName": "VeskelHY Plexivo"}]},
  "GetCurrentModel": {"id": "model", "type": "Model", "GetName": "Junction"}}})";

class HostsimCommand : public hostsimtest::HostsimTest {
protected:
    // False keeps the base SetUp from registering the add-in: these tests check registration
    // itself, so each starts from a registry of its own with nothing in it and registers when it
    // needs to.
    HostsimCommand() : HostsimTest(false) {}

    void SetUp() override {
        HostsimTest::SetUp();
        model_ = Write("model.json", kModel);
    }

    // Writes or overwrites a file of the scratch folder. The stream is a temporary, closed at the
    // end of its statement, so the text is on disk before the path is handed to a program.
    fs::path Write(const std::string& name, const std::string& text) const {
        std::ofstream(folder_ / name) << text;
        return folder_ / name;
    }

    // The arguments as a shell reads them; the output is what the redirection leaves on standard
    // output.
    Outcome Hostsim(const std::string& arguments, const char* redirection = "2>&1") const {
        // The redirection stands after the arguments, so the shell applies it to hostsim alone.
        // Only what it sends to standard output comes back in the run.
        const testsupport::ProgramRun run = HostsimShell(arguments + " " + redirection);
        return {run.status, run.output};
    }
    // Single quotes keep blanks and other special characters of a path from the shell; the path
    // itself must hold no single quote.
    static std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

    fs::path model_;
};

TEST_F(HostsimCommand, RegisterShowUnregister) {
    // Nothing is registered yet, so the lookup by program id has to fail, and the message must
    // name the id it looked for.
    Outcome run = Hostsim("show " + Quoted(model_));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.output, HasSubstr("\"VHYPlexivo.VHYXOInterface\" is not registered"));

    run = Hostsim("register");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The lookup runs in the test's own process. It sees what the hostsim process wrote because
    // SetUp put VHY_CLASS_REGISTRY into the environment both use.
    const auto entry = FindClassByProgId("VHYPlexivo.VHYXOInterface");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->server, (bin_ / "veskelhyplexivo.so").string());
    EXPECT_EQ(entry->clsid, "{41CE5908-503D-4755-89D7-DF68C8E03473}");

    // A small model, and the sample model.
    for (const fs::path& model :
         {model_, testsupport::SourceTreeRoot() / "host" / "models" / "junction.json"}) {
        run = Hostsim("show " + Quoted(model));
        EXPECT_EQ(run.exitCode, 0) << model << ": " << run.output;
        EXPECT_THAT(run.output, Not(HasSubstr("hostsim:"))) << model;
    }

    run = Hostsim("unregister");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The whole output is compared, not a part of it, so an extra warning or line fails the test
    // too.
    EXPECT_EQ(run.output, "unregistered " + (bin_ / "veskelhyplexivo.so").string() + "\n");
    EXPECT_FALSE(FindClassByProgId("VHYPlexivo.VHYXOInterface"));

    // Once more, with nothing registered: it says so.
    run = Hostsim("unregister");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "nothing was registered for " + (bin_ / "veskelhyplexivo.so").string() + "\n");

    // The class registered for another library: its registration goes, and the message names it.
    ASSERT_TRUE(RegisterClassServer({entry->clsid, entry->progId, "/elsewhere/veskelhyplexivo.so"}));
    // The registry now holds the add-in's own class and program ids with another library's path;
    // `entry` is a copy read earlier and outlives the registration it came from.
    run = Hostsim("unregister");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "unregistered /elsewhere/veskelhyplexivo.so (registered in place of " +
                              (bin_ / "veskelhyplexivo.so").string() + ")\n");
    EXPECT_FALSE(FindClassByProgId("VHYPlexivo.VHYXOInterface"));
}

TEST_F(HostsimCommand, ErrorsArePlainMessages) {
    // With the class registered, the row with the failing model gets as far as ShowDialog instead
    // of stopping at the class lookup.
    ASSERT_EQ(Hostsim("register").exitCode, 0);
    // The "fail" member makes the GetAddIns call fail with the given description, which must come
    // out again behind "ShowDialog failed:".
    const fs::path failing = Write("failing.json", R"({"application": {"type": "Application",
        "GetAddInManager": {"type": "AddInManager", "GetAddIns": [],
                            "fail": {"GetAddIns": {"description": "Add-ins unavailable"}}},
        "GetCurrentModel": {"id": "model", "type": "Model"}}})");
    struct Case {
        std::string arguments;
        int exitCode;
        std::string message;
    };
    fs::create_directory(folder_ / "folder.json");
    // Status 1 stands for a command that was understood but failed, 2 for a command line that does
    // not fit. The Write call runs while the table is built, so empty.json exists before the loop;
    // none.json and none.so are never made.
    const Case cases[] = {
        {"show " + Quoted(folder_ / "none.json"), 1,
         "hostsim: " + (folder_ / "none.json").string() + ": cannot be read: No such file or directory\n"},
        {"show " + Quoted(folder_ / "folder.json"), 1,
         "hostsim: " + (folder_ / "folder.json").string() + ": cannot be read: Is a directory\n"},
        {"show " + Quoted(Write("empty.json", "")), 1, "empty.json: not JSON: "},
        {"show " + Quoted(failing), 1, "hostsim: ShowDialog failed: Add-ins unavailable"},
        {"register " + Quoted(folder_ / "none.so"), 1, "hostsim: cannot load the add-in"},
        {"", 2, "usage: hostsim register [LIBRARY]"},
        {"show", 2, "usage:"},
        {"publish", 2, "usage:"},
    };
    for (const Case& c : cases) {
        const Outcome run = Hostsim(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << ": " << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.message)) << c.arguments;
    }
}

// Help goes to standard output with status 0; a command line that does not fit says why and
// shows the usage on standard error, with status 2.
TEST_F(HostsimCommand, HelpAndUsage) {
    const char* const stdoutOnly = "2>/dev/null";
    // The order matters: standard error is first pointed at the captured output, then standard
    // output is dropped. The other way round both would go to /dev/null.
    const char* const stderrOnly = "2>&1 >/dev/null";
    struct Case {
        std::string arguments;
        int exitCode;
        const char* redirection;
        std::string beginning; // of what the command writes there
        std::string also;      // further on
    };
    // Some commands stand here twice, once for each stream, to show that the other stream stays
    // empty. In "publish model.json -h --root" help wins although --root lacks its value.
    const Case cases[] = {
        {"--help", 0, stdoutOnly, "hostsim plays the modeling tool", "       hostsim [COMMAND] --help\n"},
        {"-h", 0, stdoutOnly, "hostsim plays the modeling tool", "VHY_HOST_SETTINGS"},
        {"--help", 0, stderrOnly, "", ""},
        {"publish --help", 0, stdoutOnly, "usage: hostsim publish MODEL.json --root PATH.html",
         "  --package NAME"},
        {"publish model.json -h --root", 0, stdoutOnly, "usage: hostsim publish", "  --yes"},
        {"publish --help", 0, stdoutOnly, "usage: hostsim publish",
         "  --twice            press Publish a second time"},
        {"register -h", 0, stdoutOnly, "usage: hostsim register [LIBRARY]\n\nRegisters", ""},
        {"unregister --help", 0, stdoutOnly, "usage: hostsim unregister [LIBRARY]\n", ""},
        {"show --help", 0, stdoutOnly, "usage: hostsim show MODEL.json\n", ""},
        {"", 2, stderrOnly, "hostsim: give a command\nusage: hostsim register [LIBRARY]\n", ""},
        {"frob", 2, stderrOnly, "hostsim: unknown command \"frob\"\nusage: hostsim register",
         "hostsim publish"},
        {"--frob", 2, stderrOnly, "hostsim: unknown option \"--frob\"\nusage:", ""},
        {"frob", 2, stdoutOnly, "", ""},
        {"show --frob model.json", 2, stderrOnly,
         "hostsim: unknown option \"--frob\" of show\nusage: hostsim show MODEL.json\n", ""},
        {"show a.json b.json", 2, stderrOnly, "hostsim: show takes one model file\n", ""},
        {"register a.so b.so", 2, stderrOnly, "hostsim: register takes one library at most\n", ""},
        {"unregister -x", 2, stderrOnly, "hostsim: unknown option \"-x\" of unregister\n", ""},
        {"publish m.json --root x.html --frob", 2, stderrOnly,
         "hostsim: unknown option \"--frob\" of publish\nusage: hostsim publish MODEL.json", ""},
        {"publish m.json n.json --root x.html", 2, stderrOnly,
         "hostsim: publish takes one model file, not also \"n.json\"\n", ""},
    };
    for (const Case& c : cases) {
        const Outcome run = Hostsim(c.arguments, c.redirection);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << ": " << run.output;
        // substr takes what there is when the output is shorter than the beginning, so a short
        // output fails the comparison instead of throwing.
        EXPECT_EQ(run.output.substr(0, c.beginning.size()), c.beginning) << c.arguments;
        // An empty beginning matches any output, so such a row is taken to mean that nothing at
        // all is written to that stream. An empty `also` just adds no demand.
        if (c.beginning.empty()) {
            EXPECT_EQ(run.output, "") << c.arguments << " " << c.redirection;
        }
        EXPECT_THAT(run.output, HasSubstr(c.also)) << c.arguments;
    }
}

// The host's own files: the class registry and the settings store, damaged or with a folder in
// their place. Registering again is not suggested when the registry cannot be read.
TEST_F(HostsimCommand, UnusableHostFilesAreNamed) {
    // Registered in the sound registry first: the settings rows must find the class, so that the
    // settings file is the one thing wrong.
    ASSERT_EQ(Hostsim("register").exitCode, 0);
    struct Case {
        const char* variable;
        const char* content; // null: a folder in the file's place
        std::string message;
    };
    const Case cases[] = {
        {"VHY_CLASS_REGISTRY", "[",
         "hostsim: the class registry \"" + (folder_ / "damaged").string() + "\" is damaged: "},
        {"VHY_CLASS_REGISTRY", nullptr,
         "hostsim: cannot read the class registry \"" + (folder_ / "damaged").string() +
             "\": Is a directory\n"},
        {"VHY_HOST_SETTINGS", "[", "hostsim: " + (folder_ / "damaged").string() + ": not a settings file"},
        {"VHY_HOST_SETTINGS", nullptr,
         "hostsim: " + (folder_ / "damaged").string() + ": cannot be read: Is a directory\n"},
    };
    for (const Case& c : cases) {
        const fs::path file = folder_ / "damaged";
        // All rows share one name and alternate between file and folder. Without the removal the
        // folder could not be made over the last row's file, nor the file written over its folder.
        fs::remove_all(file);
        if (c.content)
            Write("damaged", c.content);
        else
            fs::create_directory(file);
        // Copied into a string because the setenv below may invalidate the pointer getenv returns.
        // SetUp has set both variables, so it is not null.
        const std::string saved = std::getenv(c.variable);
        setenv(c.variable, file.c_str(), 1);
        const Outcome run = Hostsim("show " + Quoted(model_));
        // Put back before the next row, so that only one of the two host files is unusable at a
        // time.
        setenv(c.variable, saved.c_str(), 1);
        EXPECT_EQ(run.exitCode, 1) << c.message << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.message));
        EXPECT_THAT(run.output, Not(HasSubstr("hostsim register")));
    }
}

// The model file of the simulated host's README, saved as its reader would, publishes its package and
// its class.
TEST_F(HostsimCommand, TheModelFileOfTheReadmePublishes) {
    const std::string readme = testsupport::ReadFile(testsupport::SourceTreeRoot() / "host" / "README.md");
    const std::string open = "```json\n";
    const std::size_t start = readme.find(open);
    ASSERT_NE(start, std::string::npos);
    // The search starts behind the opening fence, which itself begins with the same three
    // backticks. With the fence at 100 and its 8 characters, the text starts at 108; a closing
    // fence at 150 leaves 42 characters.
    const std::size_t end = readme.find("```", start + open.size());
    const fs::path model = Write("lamp.json", readme.substr(start + open.size(), end - start - open.size()));
    ASSERT_EQ(Hostsim("register").exitCode, 0);
    const Outcome run =
        Hostsim("publish " + Quoted(model) + " --root " + Quoted(folder_ / "site" / "index.html") + " --yes");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::is_regular_file(folder_ / "site" / "logicalview" / "logpkglogical.htm"));
    EXPECT_TRUE(fs::is_regular_file(folder_ / "site" / "logicalview" / "classlamp.htm"));
}

TEST_F(HostsimCommand, RegisterNamesTheRegistryItCannotWrite) {
    Write("blocker", "a file where the registry's folder should be");
    // The path runs through a regular file, so the registry's folder cannot be made. The variable
    // needs no restoring: TearDown unsets it and the next SetUp sets it anew.
    setenv("VHY_CLASS_REGISTRY", (folder_ / "blocker/classes.json").c_str(), 1);
    const Outcome run = Hostsim("register");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "hostsim: DllRegisterServer of \"" + (bin_ / "veskelhyplexivo.so").string() +
                              "\" failed: cannot make the folder \"" + (folder_ / "blocker").string() +
                              "\" of the class registry: Not a directory\n");
}

TEST_F(HostsimCommand, AddInWithoutItsResourceLibraryDoesNotLoad) {
    const fs::path copy = folder_ / "veskelhyplexivo.so";
    // Only the add-in is copied, and the folder holds no resource library beside it. The message
    // expected below names that folder, not the one of the built programs.
    fs::copy_file(bin_ / "veskelhyplexivo.so", copy);
    // Written straight into the registry, since `hostsim register` has to load the library, and
    // loading is what must fail here, in `show`.
    ASSERT_TRUE(
        RegisterClassServer({"{41CE5908-503D-4755-89D7-DF68C8E03473}", "VHYPlexivo.VHYXOInterface", copy}));
    const Outcome run = Hostsim("show " + Quoted(model_));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.output,
                HasSubstr("Unable to load resource dll file \"" +
                          (folder_ / "veskelhyplexivores.so").string() + "\".\nAborting execution.\n"));
    // Both messages are required: the add-in's own, which tells the cause, and hostsim's, which
    // names the library that did not load.
    EXPECT_THAT(run.output, HasSubstr("hostsim: cannot load the add-in \"" + copy.string() + "\""));
}

} // namespace
