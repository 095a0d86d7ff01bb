// The command line of taskpilot and procpilot: a mode word, then option words each followed by its
// value. The parsed values live in one process-wide record, g_toolOptions, that the operations read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which program parses: taskpilot knows all five modes and keeps priority and context as numbers;
// procpilot knows Execute, Kill and Reset and keeps them as text.
enum class ToolKind { Task, Rtp };

enum class ToolMode { None = -1, Reset = 0, Load = 1, Unload = 2, Execute = 3, Kill = 4 };

enum class ToolOption {
    None = -1,
    Exe = 0,
    Args = 1,
    Prio = 2,
    Cpu = 3,
    Server = 4,
    Context = 5,
    Port = 6,
    Ip = 7
};

// Field widths, terminating zero included: a text field holds at most width - 1 characters.
constexpr std::size_t kToolPathWidth = 260; // executable path and base name, each argument, cpu, server
constexpr std::size_t kToolIpWidth = 128;
constexpr std::size_t kToolPriorityWidth = 4; // procpilot's priority text
constexpr std::size_t kToolContextWidth = 12; // procpilot's context text
constexpr int kToolArgumentSlots = 10;

struct ToolOptions {
    ToolKind tool = ToolKind::Task;
    ToolMode mode = ToolMode::None;
    ToolOption currentOption = ToolOption::None;
    std::string executablePath; // in double quotes when it holds a blank
    std::string executableBaseName;
    // The stored arguments, at most kToolArgumentSlots: taskpilot's in double quotes when they hold a
    // blank, procpilot's each as the one command parameter it becomes (CommandParameter).
    std::vector<std::string> arguments;
    int argumentCount = 0;              // every -args word counted, also those beyond the slots
    int argumentLength = 0;             // procpilot: sum of every stored argument's length + 1
    int priority = 100;                 // taskpilot
    std::string priorityText = "100";   // procpilot
    std::string cpu;
    std::string server;
    std::int64_t context = -1; // taskpilot: a context id as printed (0 to 2^32 - 1), -1 when not given
    std::string contextText;   // procpilot
    int port = 0;
    std::string ip; // dotted quad or host name; empty when not given
};

extern ToolOptions g_toolOptions;

// Puts the record back to its defaults for the given program.
void ResetToolOptions(ToolKind tool = ToolKind::Task);

// A program's main: parses the command line for the given program and runs its mode, or, when a word
// was rejected, says why on standard error and prints its usage; 0 in every case. Whatever goes wrong
// ends with an error line, never with an uncaught exception.
int RunTool(ToolKind tool, int argc, const char* const* argv, void (*runMode)());

// Parses every word after the program name into g_toolOptions: 1 when the walk reaches the end, 0 when
// a word is rejected. A refused value rejects the command line wherever it stands: one too long for its
// field (except an -ip text, which is then ignored), a second -exe, a -prio that is not a decimal
// number (of 0 to 2^31 - 1), a -port that is not one of 0 to 65535, a taskpilot context that is not one of
// 0 to 2^32 - 1 (the range context ids are printed in), a procpilot -context that is not one word of
// printable characters without quotes or backslashes (IsPlainToken; an empty one is taken), and a
// procpilot -args word beyond the tenth.
// With 0, *why (when given) tells which word and why.
int ParseCommandLine(int argc, const char* const* argv, std::string* why = nullptr);

// 1 and the mode set for a mode word of this program, -1 otherwise (the mode is left as it was).
int ParseModeWord(const char* word);
// Sets the current option to the word's option (None when it is no option word); 2 or -1.
int ParseOptionWord(const char* word);
// Store the word as the current option's value: 2 after -args, 1 after any other option, -1 without a
// current option, -2 or below when the value is refused (nothing is stored; see ParseCommandLine).
int StoreOptionValue(const char* word);    // taskpilot
int StoreRtpOptionValue(const char* word); // procpilot
// Keeps the text after the last '/' (or, with none, after the last '\') as the base name; a path with
// neither leaves the base name as it was.
void StoreExecutableBaseName(const char* path);
// Appends the word to the field, in double quotes when it holds a blank; false, and nothing appended,
// when the field would pass width - 1 characters.
bool AppendQuoted(const char* word, std::string& field, std::size_t width = kToolPathWidth);

// The usage lines on standard output, then kStateNote on standard error.
void PrintUsage();    // taskpilot
void PrintRtpUsage(); // procpilot
// Where the target server's state comes from here: told beside the usage.
inline constexpr char kStateNote[] =
    "The target server is a simulated one: WTXSIM_STATE names the file that holds its state "
    "(its form: platform/wtx/README.md).\n";

// The leading decimal number of a text (leading white space, optional sign, then digits), 0 when there is
// none; values beyond int are clamped.
int LeadingNumber(const char* text);

// The number a text holds when it is one or more decimal digits and nothing else, of at most max.
std::optional<std::uint32_t> DecimalNumber(std::string_view text, std::uint32_t max);

// A time limit in milliseconds from the environment variable: its value when that is a whole number
// above 0 (limited to INT_MAX), else the fallback.
int EnvironmentMilliseconds(const char* name, int fallback);
