// Programs run as a user runs them, and the lines of what they print.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using Lines = std::vector<std::string>;
using Environment = std::vector<std::pair<std::string, std::string>>;

// The lines of a text, without their line ends.
Lines SplitLines(const std::string& text);

// What a program printed and how it ended.
struct ProgramRun {
    std::string output;
    int status = -1; // the exit status, or -1 when the program did not exit by itself
};

struct ProgramOptions {
    Environment environment; // set in the program's environment, beside the test's own
    std::string input;       // all of its standard input
    bool withErrors = false; // standard error joins the output, else it goes where the test's goes
};

// Runs the program at path (no shell) with the words and waits for it to end.
ProgramRun RunProgram(const std::string& path, const Lines& words, const ProgramOptions& options);
ProgramRun RunProgram(const std::string& path, const Lines& words, const Environment& environment = {});

// The path of a built program or library of the project (in VHY_BIN_DIR, which CTest sets).
std::string BuiltFile(const std::string& name);


} // namespace testsupport
