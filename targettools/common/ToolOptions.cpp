#include "common/ToolOptions.h"

#include "common/DfwClient.h"
#include "common/TargetServer.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

ToolOptions g_toolOptions;

namespace {

struct WordRow {
    const char* word;
    int value;
};

// Tried in this order; Load and Unload are taskpilot's only.
constexpr WordRow kModeWords[] = {
    {"-X", static_cast<int>(ToolMode::Execute)}, {"-K", static_cast<int>(ToolMode::Kill)},
    {"-L", static_cast<int>(ToolMode::Load)},    {"-U", static_cast<int>(ToolMode::Unload)},
    {"-R", static_cast<int>(ToolMode::Reset)},
};

constexpr WordRow kOptionWords[] = {
    {"-exe", static_cast<int>(ToolOption::Exe)},       {"-prio", static_cast<int>(ToolOption::Prio)},
    {"-args", static_cast<int>(ToolOption::Args)},     {"-cpu", static_cast<int>(ToolOption::Cpu)},
    {"-server", static_cast<int>(ToolOption::Server)}, {"-context", static_cast<int>(ToolOption::Context)},
    {"-port", static_cast<int>(ToolOption::Port)},     {"-ip", static_cast<int>(ToolOption::Ip)},
};

constexpr const char* kTaskUsage[] = {
    "Usage: taskpilot -L -server targetServer -cpu cpu -exe executable",
    "       taskpilot -U -server targetServer -exe executable",
    "       taskpilot -X -server targetServer -cpu cpu -exe executable",
    "       taskpilot -K -server targetServer -context contextId [-port port -ip ip]",
    "       taskpilot -R -server targetServer",
};

constexpr const char* kRtpUsage[] = {
    "Usage: procpilot -X -server targetServer -cpu cpu -exe executable -args a1 a2 ..",
    "       procpilot -K -server targetServer -context contextId [-port port -ip ip]",
    "       procpilot -R -server targetServer",
};

// Parser states: the state says what the next word is.
constexpr int kExpectMode = 0;
constexpr int kExpectOption = 1;
constexpr int kExpectValue = 2;
constexpr int kRejected = -1;
// A value that is refused wherever it stands: the command line is refused with its reason.
constexpr int kValueTooLong = -2;
constexpr int kNotANumber = -3;
constexpr int kGivenTwice = -4;
constexpr int kTooManyArguments = -5;
constexpr int kNotOneWord = -6;

// The numbers an option takes: a context id as printed, a TCP port, and a priority (which the
// target checks for its own range).
constexpr std::uint32_t kMaxContext = UINT32_MAX;
constexpr std::uint32_t kMaxPort = 65535;
constexpr std::uint32_t kMaxPriority = INT_MAX;

bool IsRtp() {
    return g_toolOptions.tool == ToolKind::Rtp;
}

// Copies word into field when it fits a field of the given width.
int StoreText(const char* word, std::string& field, std::size_t width) {
    if (std::strlen(word) >= width) {
        return kValueTooLong;
    }
    field = word;
    return kExpectOption;
}

int StoreArgument(const char* word) {
    ToolOptions& options = g_toolOptions;
    // procpilot passes every stored argument to the process: one it could not store would be left
    // out without a word.
    if (IsRtp() && options.argumentCount >= kToolArgumentSlots) {
        return kTooManyArguments;
    }
    if (options.argumentCount < kToolArgumentSlots) {
        // procpilot keeps the word as the one parameter of the creation command that it becomes.
        std::string argument;
        const bool fits = IsRtp() ? (argument = CommandParameter(word)).size() < kToolPathWidth
                                  : AppendQuoted(word, argument);
        if (!fits) {
            return kValueTooLong;
        }
        options.argumentLength += static_cast<int>(argument.size()) + 1;
        options.arguments.push_back(std::move(argument));
    }
    // taskpilot counts the words beyond the slots, without keeping them, and refuses to start with them.
    if (options.argumentCount < INT_MAX) {
        ++options.argumentCount;
    }
    return kExpectValue;
}

int StoreExecutable(const char* word) {
    ToolOptions& options = g_toolOptions;
    // A second path would be joined to the first into a path that names neither.
    if (!options.executablePath.empty()) {
        return kGivenTwice;
    }
    std::string path;
    if (!AppendQuoted(word, path)) {
        return kValueTooLong;
    }
    StoreExecutableBaseName(word);
    options.executablePath = std::move(path);
    return kExpectOption;
}

// The number a value of option must be, its decimal digits and nothing else: a leading number
// alone would make "abc" 0 and "70000" a port that wraps onto another, and an empty priority would
// shift every later field of the process's creation command.
int StoreNumber(const char* word, std::uint32_t max, std::int64_t& number) {
    const std::optional<std::uint32_t> value = DecimalNumber(word, max);
    if (!value) {
        return kNotANumber;
    }
    number = *value;
    return kExpectOption;
}

int StoreNumber(const char* word, std::uint32_t max, int& number) {
    std::int64_t value = 0;
    const int state = StoreNumber(word, max, value);
    if (state == kExpectOption) {
        number = static_cast<int>(value);
    }
    return state;
}

int StoreValue(const char* word, bool rtp) {
    ToolOptions& options = g_toolOptions;
    switch (options.currentOption) {
    case ToolOption::Exe:
        return StoreExecutable(word);
    case ToolOption::Args:
        return StoreArgument(word);
    case ToolOption::Prio:
        if (rtp) {
            return DecimalNumber(word, kMaxPriority)
                       ? StoreText(word, options.priorityText, kToolPriorityWidth)
                       : kNotANumber;
        }
        return StoreNumber(word, kMaxPriority, options.priority);
    case ToolOption::Cpu:
        return StoreText(word, options.cpu, kToolPathWidth);
    case ToolOption::Server:
        return StoreText(word, options.server, kToolPathWidth);
    case ToolOption::Context:
        if (rtp) {
            // The id goes into the deletion command as one word: a blank or a quote would add others.
            if (*word != '\0' && !IsPlainToken(word)) {
                return kNotOneWord;
            }
            return StoreText(word, options.contextText, kToolContextWidth);
        }
        // A number beyond the ids would name another task.
        return StoreNumber(word, kMaxContext, options.context);
    case ToolOption::Port:
        return StoreNumber(word, kMaxPort, options.port);
    case ToolOption::Ip:
        // A host text that does not fit is ignored: the field keeps what it held.
        StoreText(word, options.ip, kToolIpWidth);
        return kExpectOption;
    case ToolOption::None:
        break;
    }
    return kRejected;
}

void PrintLines(const char* const* lines, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::printf("%s\n", lines[i]);
    }
    std::fflush(stdout);
}

} // namespace

void ResetToolOptions(ToolKind tool) {
    g_toolOptions = ToolOptions{};
    g_toolOptions.tool = tool;
}

int RunTool(ToolKind tool, int argc, const char* const* argv, void (*runMode)()) {
    try {
        ResetToolOptions(tool);
        std::string why;
        if (ParseCommandLine(argc, argv, &why) == 1) {
            runMode();
            return 0;
        }
        // The reason goes to standard error: standard output is the caller's to read.
        std::fprintf(stderr, "%s: %s\n", tool == ToolKind::Rtp ? "procpilot" : "taskpilot", why.c_str());
        std::fflush(stderr);
        if (tool == ToolKind::Rtp) {
            PrintRtpUsage();
        } else {
            PrintUsage();
        }
    } catch (const std::exception& e) {
        PrintToolLine(std::string("Error: ") + e.what());
    }
    return 0;
}

namespace {

// Why a word was not taken: it was expected as the mode or an option, or it is the current
// option's value that is refused.
std::string Rejection(int expected, int state, const char* word) {
    if (state == kRejected) {
        return std::string(expected == kExpectMode ? "unknown mode \"" : "unknown option \"") + word + "\"";
    }
    const ToolOption current = g_toolOptions.currentOption;
    std::string option;
    for (const WordRow& row : kOptionWords) {
        if (row.value == static_cast<int>(current)) {
            option = row.word;
        }
    }
    switch (state) {
    case kValueTooLong:
        return "the value of " + option + " is too long";
    case kGivenTwice:
        return option + " is given twice";
    case kNotOneWord:
        return option +
               " takes one word of printable characters without blanks, quotes or backslashes, not \"" +
               word + "\"";
    case kTooManyArguments:
        return option + " takes at most " + std::to_string(kToolArgumentSlots) + " words, not also \"" +
               word + "\"";
    default: {
        const std::uint32_t max = current == ToolOption::Prio   ? kMaxPriority
                                  : current == ToolOption::Port ? kMaxPort
                                                                : kMaxContext;
        return option + " takes a number of 0 to " + std::to_string(max) + ", not \"" + word + "\"";
    }
    }
}

} // namespace

int ParseCommandLine(int argc, const char* const* argv, std::string* why) {
    int state = kExpectMode;
    std::string rejection; // why the last word was not taken
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        const int expected = state;
        switch (state) {
        case kExpectMode:
            state = ParseModeWord(word);
            break;
        case kExpectOption:
            state = ParseOptionWord(word);
            break;
        case kExpectValue:
            state = IsRtp() ? StoreRtpOptionValue(word) : StoreOptionValue(word);
            break;
        default:
            if (why) {
                *why = rejection;
            }
            return 0;
        }
        if (state < 0) {
            rejection = Rejection(expected, state, word);
        }
    }
    // A rejected last word or a missing value is not detected here; a value that is refused is.
    if (state < kRejected) {
        if (why) {
            *why = rejection;
        }
        return 0;
    }
    return 1;
}

int ParseModeWord(const char* word) {
    for (const WordRow& row : kModeWords) {
        const auto mode = static_cast<ToolMode>(row.value);
        if (IsRtp() && (mode == ToolMode::Load || mode == ToolMode::Unload)) {
            continue;
        }
        if (std::strcmp(word, row.word) == 0) {
            g_toolOptions.mode = mode;
            return kExpectOption;
        }
    }
    return kRejected;
}

int ParseOptionWord(const char* word) {
    g_toolOptions.currentOption = ToolOption::None;
    for (const WordRow& row : kOptionWords) {
        if (std::strcmp(word, row.word) == 0) {
            g_toolOptions.currentOption = static_cast<ToolOption>(row.value);
            return kExpectValue;
        }
    }
    return kRejected;
}

int StoreOptionValue(const char* word) {
    return StoreValue(word, false);
}

int StoreRtpOptionValue(const char* word) {
    return StoreValue(word, true);
}

void StoreExecutableBaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        slash = std::strrchr(path, '\\');
    }
    if (slash != nullptr) {
        g_toolOptions.executableBaseName = slash + 1;
    }
}

bool AppendQuoted(const char* word, std::string& field, std::size_t width) {
    const bool quote = std::strchr(word, ' ') != nullptr;
    const std::size_t length = std::strlen(word) + (quote ? 2 : 0);
    if (field.size() + length >= width) {
        return false;
    }
    if (quote) {
        field.append(1, '"').append(word).append(1, '"');
    } else {
        field.append(word);
    }
    return true;
}

void PrintUsage() {
    PrintLines(kTaskUsage, std::size(kTaskUsage));
    std::fputs(kStateNote, stderr);
}

void PrintRtpUsage() {
    PrintLines(kRtpUsage, std::size(kRtpUsage));
    std::fputs(kStateNote, stderr);
}

int LeadingNumber(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
        ++p;
    }
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        return static_cast<int>(-value);
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

std::optional<std::uint32_t> DecimalNumber(std::string_view text, std::uint32_t max) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char digit : text) {
        value = value * 10 + static_cast<std::uint64_t>(digit - '0');
        if (value > max) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

int EnvironmentMilliseconds(const char* name, int fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0' || std::strspn(value, "0123456789") != std::strlen(value)) {
        return fallback;
    }
    const int milliseconds = LeadingNumber(value);
    return milliseconds > 0 ? milliseconds : fallback;
}
