// The entry stubs: the native builds hand argc and argv to the entry point and return its result; the
// PowerPC objects are 32-bit big-endian relocatable objects that define main and reach the entry point
// through a single relative branch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Both the native programs and the PowerPC objects are looked up here; without VHY_BIN_DIR the
// tests must run from the directory that holds them.
std::string BinDir() {
    const char* dir = std::getenv("VHY_BIN_DIR");
    return dir != nullptr ? dir : ".";
}

// A status of -1 means the program did not exit normally or was never started; no test case
// expects it.
struct ProgramRun {
    std::string output;
    int status = -1;
};

// Runs a program with the given arguments (no shell) and collects its standard output and exit status.
ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // The path becomes argv[0], so the program sees one argument more than args holds: an
        // empty args gives argc=1.
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        // _exit skips the exit handlers and stdio buffers the child copied from the test process,
        // which would otherwise run or be written twice. 127 matches no expected status, so a
        // program that cannot be started fails its case.
        _exit(127);
    }
    // The parent must give up its own write end, or the read loop below would never see the end of
    // the output.
    close(pipeFds[1]);
    ProgramRun run;
    char chunk[256];
    ssize_t got;
    // Reading to the end before waitpid keeps a child with more output than the pipe holds from
    // blocking while the parent waits for it.
    while ((got = read(pipeFds[0], chunk, sizeof chunk)) > 0) {
        run.output.append(chunk, static_cast<std::size_t>(got));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// -W keeps each table entry on one line, which LinesWith relies on, and 2>&1 puts readelf's own
// complaints into the text that failed assertions print.
std::string Readelf(const std::string& path) {
    std::string output;
    FILE* pipe = popen(("readelf -W -h -S -s -r '" + path + "' 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char chunk[512];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, got);
    }
    pclose(pipe);
    return output;
}

// The lines of text that hold the given word.
std::vector<std::string> LinesWith(const std::string& text, const std::string& word) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (line.find(word) != std::string::npos) {
            lines.push_back(line);
        }
        start = end + 1;
    }
    return lines;
}

struct StubCase {
    const char* name;
    const char* entryTag;    // which entry point the stub calls
    const char* entrySymbol; // how the object refers to it
};

// GoogleTest finds this overload through the namespace of StubCase and shows the stub's name
// instead of the struct's raw bytes.
void PrintTo(const StubCase& stub, std::ostream* out) {
    *out << stub.name;
}

// The member function's symbol is its C++ mangled name, which encodes the parameter types (int,
// const char* const*), so changing the signature in hymain.h changes this text. The extern "C"
// function keeps its plain name.
const StubCase kStubs[] = {
    {"entrystub", "member", "_ZN6HYMain10entryPointEiPKPKc"},
    {"entrystubflat", "flat", "HYMain_entryPoint"},
};

class EntryStub : public ::testing::TestWithParam<StubCase> {};

TEST_P(EntryStub, NativeBuildPassesArgumentsAndReturnsTheEntryResult) {
    const StubCase& stub = GetParam();
    const std::string program = BinDir() + "/" + stub.name + "_native";
    // The entry point returns the number in the last argument, so "42" must come back as exit
    // status 42. "two words" and "" check that arguments are neither split nor dropped.
    struct {
        std::vector<std::string> args;
        std::string expected;
        int status;
    } const cases[] = {
        {{}, std::string(stub.entryTag) + " argc=1\n", 0},
        {{"-x", "two words", "42"}, std::string(stub.entryTag) + " argc=4\n[-x]\n[two words]\n[42]\n", 42},
        {{"", "7"}, std::string(stub.entryTag) + " argc=3\n[]\n[7]\n", 7},
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunProgram(program, c.args);
        EXPECT_EQ(run.output, c.expected) << program;
        EXPECT_EQ(run.status, c.status) << program;
    }
}

TEST_P(EntryStub, PowerPcObjectIsRelocatableAndBranchesOnceToTheEntry) {
    const StubCase& stub = GetParam();
    const std::string object = BinDir() + "/" + stub.name + ".o";
    // Stops with a clear message when the object is missing, before every readelf match below
    // fails.
    ASSERT_EQ(access(object.c_str(), R_OK), 0) << object << " was not built";
    const std::string elf = Readelf(object);

    EXPECT_THAT(elf, HasSubstr("Class:                             ELF32"));
    EXPECT_THAT(elf, HasSubstr("Data:                              2's complement, big endian"));
    EXPECT_THAT(elf, HasSubstr("Machine:                           PowerPC"));
    EXPECT_THAT(elf, HasSubstr("Type:                              REL (Relocatable file)"));

    // main is a defined global function; the entry point is undefined.
    const auto mainLines = LinesWith(elf, " main");
    // An ASSERT, because the next line indexes the first element.
    ASSERT_EQ(mainLines.size(), 1u) << elf;
    EXPECT_THAT(mainLines[0], HasSubstr("FUNC    GLOBAL DEFAULT    1 main"));
    const auto entryLines = LinesWith(elf, stub.entrySymbol);
    ASSERT_EQ(entryLines.size(), 2u) << elf; // the symbol and its relocation
    EXPECT_THAT(entryLines,
                testing::Contains(HasSubstr("NOTYPE  GLOBAL DEFAULT  UND " + std::string(stub.entrySymbol))));

    // Exactly one relocation, a relative branch to the entry point.
    const auto relocations = LinesWith(elf, "R_PPC_");
    // The count covers relocations of every R_PPC_ type, so a reference to anything besides the
    // entry point fails here.
    ASSERT_EQ(relocations.size(), 1u) << elf;
    EXPECT_THAT(relocations[0], HasSubstr("R_PPC_REL24"));
    EXPECT_THAT(relocations[0], HasSubstr(stub.entrySymbol));
    EXPECT_THAT(elf, HasSubstr("contains 1 entry"));

    // No data of its own.
    for (const std::string& line : LinesWith(elf, " .data ")) {
        EXPECT_THAT(line, HasSubstr(" 000000 00  WA")) << "non-empty .data";
    }
}

// The stub's name becomes the test name's suffix, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stubs, EntryStub, ::testing::ValuesIn(kStubs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EntryStubObjects, SectionsAndFlagsDifferAsTheirRunTimeSystemsNeed) {
    const std::string member = Readelf(BinDir() + "/entrystub.o");
    const std::string flat = Readelf(BinDir() + "/entrystubflat.o");

    // The line end after 0x0 makes sure that no flag bits or names follow.
    EXPECT_THAT(member, HasSubstr("Flags:                             0x0\n"));
    EXPECT_THAT(flat, HasSubstr("Flags:                             0x80000000, emb"));

    // The leading bracket ties a match to the section table, and the trailing blank demands the
    // whole name, so .rela.text does not count as .text. The .note pattern has no blank and so
    // covers every section whose name starts that way.
    for (const char* section : {"] .text ", "] .data ", "] .bss ", "] .comment "}) {
        EXPECT_THAT(member, HasSubstr(section));
    }
    EXPECT_THAT(flat, HasSubstr("] .text "));
    for (const char* section : {"] .data ", "] .bss ", "] .comment ", "] .note"}) {
        EXPECT_THAT(flat, Not(HasSubstr(section)));
    }
    EXPECT_THAT(member, Not(HasSubstr("] .note")));
}

} // namespace
