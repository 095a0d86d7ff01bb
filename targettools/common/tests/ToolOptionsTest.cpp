// The tools' command line: modes, options, defaults, field widths and usage texts.
#include "common/ToolOptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Fields = std::map<std::string, std::string>;

// Brackets keep the word boundaries visible after joining: {"a b", "c"} becomes "[a b][c]", and a
// single empty word gives "[]" where an empty list gives "".
std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += "[" + word + "]";
    }
    return text;
}

// Every value of the record as text, so a case can state what it changes and the rest is checked too.
Fields Snapshot(const ToolOptions& o) {
    // The mode appears as its enum number, which the parse table relies on: 0 for -R, 1 for -L, 2
    // for -U, 3 for -X and 4 for -K. Neither tool nor currentOption is in the map, so one
    // default-built record can serve as the starting point for rows of both tools.
    return {
        {"mode", std::to_string(static_cast<int>(o.mode))},
        {"exe", o.executablePath},
        {"base", o.executableBaseName},
        {"args", Join(o.arguments)},
        {"argc", std::to_string(o.argumentCount)},
        {"arglen", std::to_string(o.argumentLength)},
        {"prio", std::to_string(o.priority)},
        {"priotext", o.priorityText},
        {"cpu", o.cpu},
        {"server", o.server},
        {"context", std::to_string(o.context)},
        {"contexttext", o.contextText},
        {"port", std::to_string(o.port)},
        {"ip", o.ip},
    };
}

// Runs a whole command line against the global g_toolOptions, which is reset first and then left
// filled for the caller to inspect. The words start at argv[1], behind a placeholder program name.
int Parse(ToolKind tool, const std::vector<std::string>& words) {
    ResetToolOptions(tool);
    std::vector<const char*> argv{"tool"};
    for (const std::string& word : words) {
        // Only the pointer is stored, so words must outlive the parse; it does, as the caller's
        // vector stays alive for the whole call.
        argv.push_back(word.c_str());
    }
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// One command line with its expected outcome. The rows state differences from the defaults, so a
// field that changes without being listed fails the row too.
struct ParseCase {
    const char* what;
    ToolKind tool;
    std::vector<std::string> words;
    // 1 when the line is accepted, 0 when it is refused.
    int result;
    // A refused line is not rolled back, so its row lists what was stored before the bad word.
    // With -context 12 followed by -port 4000abc the result is 0, yet context stays 12, and the
    // -ip behind the bad port is not reached.
    Fields changed; // fields that differ from the defaults
};

// The longest ip that is stored and, below, the shortest that is not. An ip that is too long
// leaves the earlier value in place and the line still counts as accepted, unlike a path or server
// name that is too long.
const std::string k127(127, 'h');
const std::string k128(128, 'h');
// The same pair of limits for fields of width 260, which hold at most 259 characters.
const std::string k259(259, 'p');
const std::string k260(260, 'p');
// Quotes count towards the width: 128 + 1 + 128 is 257 characters, and the two quotes bring it to
// 259, which just fits. One more character gives 260 and is refused.
const std::string k257Blank = std::string(128, 'p') + " " + std::string(128, 'p'); // 259 with its quotes
const std::string k258Blank = std::string(128, 'p') + " " + std::string(129, 'p'); // 260 with its quotes

// An unknown mode or option word is refused only if another word follows it: "-Q" alone returns 1,
// "-Q -R" returns 0. The expected arglen adds one to the length of each stored word, quotes
// included: a1 gives 3, "two words" 12, -exe 5 and path 5, together 25. An eleventh argument
// raises argc to 11 for taskpilot while arglen stays at 20 for the ten stored words; procpilot
// refuses the line instead and keeps argc at 10.
const ParseCase kParseCases[] = {
    {"no words", ToolKind::Task, {}, 1, {}},
    {"reset without server value", ToolKind::Task, {"-R", "-server"}, 1, {{"mode", "0"}}},
    {"load",
     ToolKind::Task,
     {"-L", "-server", "ts@host", "-cpu", "ppc", "-exe", "/tgt/bin/app.out"},
     1,
     {{"mode", "1"},
      {"server", "ts@host"},
      {"cpu", "ppc"},
      {"exe", "/tgt/bin/app.out"},
      {"base", "app.out"}}},
    {"unload", ToolKind::Task, {"-U", "-exe", "app.out"}, 1, {{"mode", "2"}, {"exe", "app.out"}}},
    {"path with a blank is quoted, base name from the last backslash",
     ToolKind::Task,
     {"-X", "-exe", "C:\\my dir\\app.out"},
     1,
     {{"mode", "3"}, {"exe", "\"C:\\my dir\\app.out\""}, {"base", "app.out"}}},
    {"kill with numbers",
     ToolKind::Task,
     {"-K", "-context", "12", "-port", "65535", "-ip", "127.0.0.1", "-prio", "0"},
     1,
     {{"mode", "4"}, {"context", "12"}, {"port", "65535"}, {"ip", "127.0.0.1"}, {"prio", "0"}}},
    {"a port followed by more text is refused",
     ToolKind::Task,
     {"-K", "-context", "12", "-port", "4000abc", "-ip", "127.0.0.1"},
     0,
     {{"mode", "4"}, {"context", "12"}}},
    {"a port past 65535 is refused", ToolKind::Rtp, {"-K", "-port", "70000"}, 0, {{"mode", "4"}}},
    {"a negative port is refused", ToolKind::Task, {"-K", "-port", "-1"}, 0, {{"mode", "4"}}},
    {"an empty port is refused", ToolKind::Rtp, {"-K", "-port", ""}, 0, {{"mode", "4"}}},
    {"a priority that is not a number is refused", ToolKind::Task, {"-X", "-prio", "x9"}, 0, {{"mode", "3"}}},
    {"priority of 2^31 - 1 (the target checks its range)",
     ToolKind::Task,
     {"-X", "-prio", "2147483647"},
     1,
     {{"mode", "3"}, {"prio", "2147483647"}}},
    {"a priority past 2^31 - 1 is refused",
     ToolKind::Task,
     {"-X", "-prio", "2147483648"},
     0,
     {{"mode", "3"}}},
    {"procpilot: a priority that is not a number is refused",
     ToolKind::Rtp,
     {"-X", "-prio", "9x", "-exe", "/a.vxe"},
     0,
     {{"mode", "3"}}},
    {"procpilot: an empty priority is refused",
     ToolKind::Rtp,
     {"-X", "-prio", "", "-exe", "/a.vxe"},
     0,
     {{"mode", "3"}}},
    {"an empty priority is refused", ToolKind::Task, {"-X", "-prio", ""}, 0, {{"mode", "3"}}},
    {"a context that is not a number is refused",
     ToolKind::Task,
     {"-K", "-context", "12abc"},
     0,
     {{"mode", "4"}}},
    {"a context that is not a number is refused as the last word too",
     ToolKind::Task,
     {"-K", "-server", "s", "-context", "abc", "-port", "1"},
     0,
     {{"mode", "4"}, {"server", "s"}}},
    {"context of 2^31 - 1",
     ToolKind::Task,
     {"-K", "-context", "2147483647"},
     1,
     {{"mode", "4"}, {"context", "2147483647"}}},
    {"context of 2^31",
     ToolKind::Task,
     {"-K", "-context", "2147483648"},
     1,
     {{"mode", "4"}, {"context", "2147483648"}}},
    {"context of 2^32 - 1 with leading zeros",
     ToolKind::Task,
     {"-K", "-context", "0004294967295"},
     1,
     {{"mode", "4"}, {"context", "4294967295"}}},
    {"context of 2^32 is refused", ToolKind::Task, {"-K", "-context", "4294967296"}, 0, {{"mode", "4"}}},
    {"context far beyond the ids is refused",
     ToolKind::Task,
     {"-K", "-context", "99999999999999999999"},
     0,
     {{"mode", "4"}}},
    {"negative context is refused", ToolKind::Task, {"-K", "-context", "-1"}, 0, {{"mode", "4"}}},
    {"procpilot keeps priority and context as text",
     ToolKind::Rtp,
     {"-X", "-prio", "50", "-context", "0x1f2e3d"},
     1,
     {{"mode", "3"}, {"priotext", "50"}, {"contexttext", "0x1f2e3d"}}},
    {"later value replaces an earlier one",
     ToolKind::Task,
     {"-R", "-server", "a", "-server", "b"},
     1,
     {{"mode", "0"}, {"server", "b"}}},
    {"a second -exe is refused",
     ToolKind::Task,
     {"-L", "-exe", "/x/a", "-exe", "/y/b"},
     0,
     {{"mode", "1"}, {"exe", "/x/a"}, {"base", "a"}}},
    {"procpilot: a second -exe is refused",
     ToolKind::Rtp,
     {"-X", "-exe", "/x/a", "-server", "s", "-exe", "/y/b"},
     0,
     {{"mode", "3"}, {"exe", "/x/a"}, {"base", "a"}, {"server", "s"}}},
    {"-args takes every following word",
     ToolKind::Rtp,
     {"-X", "-args", "a1", "two words", "-exe", "path"},
     1,
     {{"mode", "3"}, {"args", "[a1][\"two words\"][-exe][path]"}, {"argc", "4"}, {"arglen", "25"}}},
    {"eleventh argument is counted, not stored",
     ToolKind::Task,
     {"-X", "-args", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
     1,
     {{"mode", "3"}, {"args", "[0][1][2][3][4][5][6][7][8][9]"}, {"argc", "11"}, {"arglen", "20"}}},
    {"procpilot: ten arguments",
     ToolKind::Rtp,
     {"-X", "-args", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
     1,
     {{"mode", "3"}, {"args", "[0][1][2][3][4][5][6][7][8][9]"}, {"argc", "10"}, {"arglen", "20"}}},
    {"procpilot: an eleventh argument is refused",
     ToolKind::Rtp,
     {"-X", "-args", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
     0,
     {{"mode", "3"}, {"args", "[0][1][2][3][4][5][6][7][8][9]"}, {"argc", "10"}, {"arglen", "20"}}},
    {"unknown mode word given last is ignored", ToolKind::Task, {"-Q"}, 1, {}},
    {"unknown mode word followed by a word", ToolKind::Task, {"-Q", "-R"}, 0, {}},
    {"mode words are case-sensitive", ToolKind::Task, {"-r", "-server"}, 0, {}},
    {"unknown option word given last is ignored", ToolKind::Task, {"-R", "-bogus"}, 1, {{"mode", "0"}}},
    {"unknown option word followed by a word", ToolKind::Task, {"-R", "-bogus", "x"}, 0, {{"mode", "0"}}},
    {"value where an option word is expected",
     ToolKind::Task,
     {"-R", "-server", "s", "t", "u"},
     0,
     {{"mode", "0"}, {"server", "s"}}},
    {"procpilot has no load mode, given last", ToolKind::Rtp, {"-L"}, 1, {}},
    {"procpilot has no load mode, followed by a word", ToolKind::Rtp, {"-L", "-server"}, 0, {}},
    {"procpilot has no unload mode", ToolKind::Rtp, {"-U", "-exe", "a"}, 0, {}},
    {"ip of 127 characters is stored", ToolKind::Task, {"-K", "-ip", k127}, 1, {{"mode", "4"}, {"ip", k127}}},
    {"ip of 128 characters is ignored",
     ToolKind::Task,
     {"-K", "-ip", "h", "-ip", k128},
     1,
     {{"mode", "4"}, {"ip", "h"}}},
    {"path of 259 characters fits", ToolKind::Task, {"-L", "-exe", k259}, 1, {{"mode", "1"}, {"exe", k259}}},
    {"path of 260 characters rejects the line even when last",
     ToolKind::Task,
     {"-L", "-exe", k260},
     0,
     {{"mode", "1"}}},
    {"quoted path of 259 characters fits",
     ToolKind::Task,
     {"-L", "-exe", k257Blank},
     1,
     {{"mode", "1"}, {"exe", "\"" + k257Blank + "\""}}},
    {"quoted path of 260 characters is rejected",
     ToolKind::Task,
     {"-L", "-exe", k258Blank, "-cpu", "ppc"},
     0,
     {{"mode", "1"}}},
    {"a second path after a full one is rejected",
     ToolKind::Task,
     {"-L", "-exe", k259, "-exe", "/x"},
     0,
     {{"mode", "1"}, {"exe", k259}}},
    {"server name of 260 characters is rejected",
     ToolKind::Task,
     {"-R", "-server", k260},
     0,
     {{"mode", "0"}}},
    {"argument of 260 characters is rejected",
     ToolKind::Rtp,
     {"-X", "-args", "a", k260},
     0,
     {{"mode", "3"}, {"args", "[a]"}, {"argc", "1"}, {"arglen", "2"}}},
    {"procpilot priority of 3 characters fits",
     ToolKind::Rtp,
     {"-X", "-prio", "255"},
     1,
     {{"mode", "3"}, {"priotext", "255"}}},
    {"procpilot priority of 4 digits is rejected",
     ToolKind::Rtp,
     {"-X", "-prio", "1000"},
     0,
     {{"mode", "3"}}},
    {"procpilot context of 11 characters fits",
     ToolKind::Rtp,
     {"-K", "-context", "0x123456789"},
     1,
     {{"mode", "4"}, {"contexttext", "0x123456789"}}},
    {"procpilot context of 12 characters is rejected",
     ToolKind::Rtp,
     {"-K", "-context", "0x1234567890"},
     0,
     {{"mode", "4"}}},
};

TEST(ToolCommandLine, ParsesArgumentLists) {
    for (const ParseCase& c : kParseCases) {
        const int result = Parse(c.tool, c.words);
        // Starts from the defaults again for each row, then takes over the listed changes.
        Fields expected = Snapshot(ToolOptions{});
        for (const auto& [key, value] : c.changed) {
            // Indexing a map with an unknown key would add it, so a misspelt field name in the
            // table is caught here and named. The ASSERT ends the test, and the rows after it do
            // not run.
            ASSERT_TRUE(expected.count(key)) << key;
            expected[key] = value;
        }
        EXPECT_EQ(result, c.result) << c.what;
        // Compares the complete map, which also shows values stored by mistake in a field the row
        // does not mention.
        EXPECT_EQ(Snapshot(g_toolOptions), expected) << c.what;
    }
}

TEST(ToolCommandLine, DefaultsBeforeAnyWord) {
    ResetToolOptions(ToolKind::Rtp);
    EXPECT_EQ(g_toolOptions.tool, ToolKind::Rtp);
    EXPECT_EQ(g_toolOptions.mode, ToolMode::None);
    EXPECT_EQ(g_toolOptions.currentOption, ToolOption::None);
    // The default priority exists as a number and as text because the tools fill different fields:
    // -prio changes priority for taskpilot and priorityText for procpilot.
    EXPECT_EQ(g_toolOptions.priority, 100);
    EXPECT_EQ(g_toolOptions.priorityText, "100");
    EXPECT_EQ(g_toolOptions.context, -1);
    EXPECT_EQ(g_toolOptions.port, 0);
}

// Steps through the word functions without the command-line loop, each call building on the state
// the previous one left. The results match the kind of word that comes next: 1 before an option
// word, 2 before a value, and -1 when the word was not taken.
TEST(ToolCommandLine, WordFunctionsReportTheirState) {
    ResetToolOptions(ToolKind::Task);
    EXPECT_EQ(StoreOptionValue("x"), -1); // no current option yet
    EXPECT_EQ(ParseModeWord("-K"), 1);
    EXPECT_EQ(g_toolOptions.mode, ToolMode::Kill);
    // An unknown mode word must leave the earlier mode alone, hence the second look at Kill.
    EXPECT_EQ(ParseModeWord("-Z"), -1);
    EXPECT_EQ(g_toolOptions.mode, ToolMode::Kill);
    EXPECT_EQ(ParseOptionWord("-args"), 2);
    EXPECT_EQ(g_toolOptions.currentOption, ToolOption::Args);
    // Still 2 after a stored value, since -args goes on taking words; the single value of -port
    // below returns 1 instead.
    EXPECT_EQ(StoreOptionValue("a"), 2);
    // Called directly, this switches the option even after -args. In a full command line the same
    // word would be stored as another argument.
    EXPECT_EQ(ParseOptionWord("-port"), 2);
    EXPECT_EQ(StoreOptionValue("7"), 1);
    // An unknown option word also clears the current option, here from -port to None. The
    // procpilot store function below therefore has nowhere to put its value and returns -1.
    EXPECT_EQ(ParseOptionWord("-nope"), -1);
    EXPECT_EQ(g_toolOptions.currentOption, ToolOption::None);
    EXPECT_EQ(StoreRtpOptionValue("x"), -1);
}

// The name starts after the last slash, and backslashes separate only where the path has no slash:
// "d/e\f" gives "e\f", while "C:\x\app.out" gives "app.out".
TEST(ToolCommandLine, ExecutableBaseName) {
    const struct {
        const char* path;
        const char* base;
    } cases[] = {
        {"/a/b/app.out", "app.out"}, {"C:\\x\\app.out", "app.out"}, {"d/e\\f", "e\\f"}, {"dir/", ""},
        {"plain", "kept"},
    };
    for (const auto& c : cases) {
        ResetToolOptions();
        // A marker that tells an untouched field from an emptied one: "dir/" stores an empty name,
        // whereas "plain" has no separator and leaves "kept" standing.
        g_toolOptions.executableBaseName = "kept";
        StoreExecutableBaseName(c.path);
        EXPECT_EQ(g_toolOptions.executableBaseName, c.base) << c.path;
    }
}

// Appends a word to what the field already holds, putting quotes around a word with a blank. If
// the result does not fit, nothing is appended, not even a part.
TEST(ToolCommandLine, AppendQuoted) {
    const struct {
        const char* field;
        const char* word;
        // One more than the longest text allowed, so a width of 4 takes "abc" but not "abcd". For
        // "ab" and "c d" the sum is 2 + 3 + 2 quotes = 7 characters, which fits a width of 8 and
        // fails at 7.
        std::size_t width;
        bool fits;
        const char* result;
    } cases[] = {
        {"", "plain", 260, true, "plain"}, {"x", "a b", 260, true, "x\"a b\""}, {"", "abc", 4, true, "abc"},
        {"", "abcd", 4, false, ""},        {"ab", "c d", 8, true, "ab\"c d\""}, {"ab", "c d", 7, false, "ab"},
    };
    for (const auto& c : cases) {
        std::string field = c.field;
        EXPECT_EQ(AppendQuoted(c.word, field, c.width), c.fits) << c.word;
        // Checked after a failure as well, where the field must still hold its old text.
        EXPECT_EQ(field, c.result) << c.word;
    }
}

// Compares both usage texts in full, so a change of wording or of the column alignment has to be
// made here too.
TEST(ToolCommandLine, UsageTexts) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    PrintUsage();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Usage: taskpilot -L -server targetServer -cpu cpu -exe executable\n"
              "       taskpilot -U -server targetServer -exe executable\n"
              "       taskpilot -X -server targetServer -cpu cpu -exe executable\n"
              "       taskpilot -K -server targetServer -context contextId [-port port -ip ip]\n"
              "       taskpilot -R -server targetServer\n");
    // Beside it, on standard error: what to set for the simulated target server.
    const std::string note =
        "The target server is a simulated one: WTXSIM_STATE names the file that holds its "
        "state (its form: platform/wtx/README.md).\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), note);
    // Reading a capture ends it, so both streams have to be captured anew for the second tool.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    PrintRtpUsage();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Usage: procpilot -X -server targetServer -cpu cpu -exe executable -args a1 a2 ..\n"
              "       procpilot -K -server targetServer -context contextId [-port port -ip ip]\n"
              "       procpilot -R -server targetServer\n");
    // The note on standard error is the same for both tools; only the usage text differs.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), note);
}

// A rejected command line says why on standard error, before the usage on standard output, which
// stays as the caller expects it.
TEST(ToolCommandLine, RejectionSaysWhyOnStandardError) {
    // Well past the 259 characters a path can hold, so the length is what gets refused.
    const std::string longPath(300, 'p');
    struct Case {
        ToolKind tool;
        std::vector<std::string> words;
        std::string why;
    };
    // Covers each stage at which a line can fail: the mode word, the option word and the value.
    // Quoted messages repeat the offending word, while the ones for excess length leave it out.
    // The context 123456789012 has 12 characters, one more than procpilot's text field takes.
    const Case cases[] = {
        {ToolKind::Task, {"-Q", "-server", "tgt"}, "taskpilot: unknown mode \"-Q\"\n"},
        {ToolKind::Task, {"-server", "tgt"}, "taskpilot: unknown mode \"-server\"\n"},
        {ToolKind::Rtp, {"-L", "-server", "tgt"}, "procpilot: unknown mode \"-L\"\n"},
        {ToolKind::Task, {"-R", "-srv", "tgt"}, "taskpilot: unknown option \"-srv\"\n"},
        {ToolKind::Task,
         {"-K", "-server", "tgt", "-context", "5000x"},
         "taskpilot: -context takes a number of 0 to 4294967295, not \"5000x\"\n"},
        {ToolKind::Rtp,
         {"-X", "-exe", longPath, "-server", "tgt"},
         "procpilot: the value of -exe is too long\n"},
        {ToolKind::Rtp,
         {"-K", "-context", "123456789012", "-server", "tgt"},
         "procpilot: the value of -context is too long\n"},
        {ToolKind::Rtp,
         {"-X", "-args", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
         "procpilot: -args takes at most 10 words, not also \"10\"\n"},
        {ToolKind::Rtp,
         {"-X", "-prio", "", "-server", "tgt"},
         "procpilot: -prio takes a number of 0 to 2147483647, not \"\"\n"},
        {ToolKind::Task,
         {"-X", "-prio", "high"},
         "taskpilot: -prio takes a number of 0 to 2147483647, not \"high\"\n"},
        {ToolKind::Task,
         {"-K", "-port", "70000", "-context", "1"},
         "taskpilot: -port takes a number of 0 to 65535, not \"70000\"\n"},
        {ToolKind::Rtp, {"-X", "-exe", "/a", "-exe", "/b"}, "procpilot: -exe is given twice\n"},
    };
    for (const Case& c : cases) {
        // The program name is neither taskpilot nor procpilot, which shows that the prefix of the
        // message comes from the ToolKind and not from argv[0].
        std::vector<const char*> argv{"tool"};
        for (const std::string& word : c.words)
            argv.push_back(word.c_str());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The action must not be reached on a refused line, so running it is itself a test
        // failure.
        RunTool(c.tool, static_cast<int>(argv.size()), argv.data(), [] { ADD_FAILURE() << "ran"; });
        // Both captures are closed before the checks, leaving the streams free for the next row.
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string output = testing::internal::GetCapturedStdout();
        // The reason comes first and the note about the simulated server follows it; comparing the
        // whole text fixes that order.
        EXPECT_EQ(errors, c.why + kStateNote) << c.why;
        // With a start position of 0, rfind can match only at the very beginning, so this demands
        // that the output opens with the usage and nothing stands before it.
        EXPECT_EQ(output.rfind("Usage: ", 0), 0u) << c.why;
    }
    // Accepted command lines say nothing of the kind.
    std::vector<const char*> argv{"tool", "-R", "-server", "tgt"};
    testing::internal::CaptureStderr();
    RunTool(ToolKind::Task, static_cast<int>(argv.size()), argv.data(), [] {});
    // Empty means that the note about the simulated server is absent too, not just a reason.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The lenient conversion: it skips a leading blank, takes a sign, stops at the first character
// that is no digit and gives 0 when there is no number at the start. Values beyond the range of
// int are held at its ends instead of wrapping, so "99999999999" becomes 2147483647.
TEST(ToolCommandLine, LeadingNumber) {
    const struct {
        const char* text;
        // The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not
        // fit an int.
        int value;
    } cases[] = {
        {"42", 42},
        {"-7x", -7},
        {"+5", 5},
        {"x1", 0},
        {"", 0},
        {" 12", 12},
        {"2147483647", 2147483647},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeadingNumber(c.text), c.value) << c.text;
    }
}

TEST(ToolCommandLine, RunEndsWithAnErrorLineRatherThanAnException) {
    const char* argv[] = {"taskpilot", "-R"};
    testing::internal::CaptureStdout();
    // The exception is turned into a line on standard output and RunTool returns normally with 0.
    // What the action throws becomes the text behind "Error: ".
    EXPECT_EQ(RunTool(ToolKind::Task, 2, argv, [] { throw std::runtime_error("no memory left"); }), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: no memory left\n");
}

// The strict counterpart of LeadingNumber: the whole text must consist of digits, so a sign, a
// blank or trailing letters give no value. Leading zeros are accepted, and "0255" is 255.
TEST(ToolCommandLine, DecimalNumber) {
    const struct {
        const char* text;
        // The limit is inclusive: with 255, "255" passes and "256" does not.
        std::uint32_t max;
        // An optional keeps a refused text apart from a valid 0. It also shows that "4294967296"
        // is refused and not wrapped round to 0 in 32 bits.
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"0", 255, 0},
        {"255", 255, 255},
        {"0255", 255, 255},
        {"256", 255, std::nullopt},
        {"", 255, std::nullopt},
        {"12a", 65535, std::nullopt},
        {" 12", 65535, std::nullopt},
        {"+12", 65535, std::nullopt},
        {"-1", 65535, std::nullopt},
        {"4294967295", UINT32_MAX, 4294967295u},
        {"4294967296", UINT32_MAX, std::nullopt},
        {"99999999999999999999999", UINT32_MAX, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecimalNumber(c.text, c.max), c.value) << c.text;
    }
}

// The second argument, 7, is the fallback for a variable that is unset, empty, not positive or not
// purely a number, so "12ms" gives 7 and not 12. A number too large for int is no reason to fall
// back; it is held at INT_MAX.
TEST(ToolCommandLine, EnvironmentMilliseconds) {
    const struct {
        const char* value; // null: unset
        int result;
    } cases[] = {
        {nullptr, 7}, {"", 7}, {"250", 250}, {"0", 7}, {"-5", 7}, {"12ms", 7}, {"99999999999", INT_MAX}};
    for (const auto& c : cases) {
        // Cleared for the null row, so that a value inherited from outside cannot stand in for the
        // fallback.
        if (c.value)
            setenv("VESKELHY_TEST_LIMIT_MS", c.value, 1);
        else
            unsetenv("VESKELHY_TEST_LIMIT_MS");
        EXPECT_EQ(EnvironmentMilliseconds("VESKELHY_TEST_LIMIT_MS", 7), c.result)
            << (c.value ? c.value : "unset");
    }
    // The environment belongs to the whole process, so the last row's value is removed before
    // other tests run.
    unsetenv("VESKELHY_TEST_LIMIT_MS");
}

} // namespace
