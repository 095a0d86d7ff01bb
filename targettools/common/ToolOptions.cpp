#include "common/ToolOptions.h"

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
constexpr int kValueTooLong = -2;
constexpr int kNotANumber = -3;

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
    if (options.argumentCount < kToolArgumentSlots) {
        std::string argument;
        if (!AppendQuoted(word, argument)) {
            return kValueTooLong;
        }
        options.argumentLength += static_cast<int>(argument.size()) + 1;
        options.arguments.push_back(std::move(argument));
    }
    // Words beyond the slots are counted but not kept: taskpilot refuses to start with them, procpilot
    // passes the stored ones.
    if (options.argumentCount < INT_MAX) {
        ++options.argumentCount;
    }
    return kExpectValue;
}

int StoreExecutable(const char* word) {
    ToolOptions& options = g_toolOptions;
    std::string path = options.executablePath;
    if (!AppendQuoted(word, path)) {
        return kValueTooLong;
    }
    StoreExecutableBaseName(word);
    options.executablePath = std::move(path);
    return kExpectOption;
}

// A context id as printed: one or more decimal digits, nothing else, of at most 2^32 - 1.
std::optional<std::int64_t> ContextNumber(const char* text) {
    if (*text == '\0' || std::strspn(text, "0123456789") != std::strlen(text)) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (; *text != '\0'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > std::int64_t{UINT32_MAX}) {
            return std::nullopt;
        }
    }
    return value;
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
            return StoreText(word, options.priorityText, kToolPriorityWidth);
        }
        options.priority = LeadingNumber(word);
        return kExpectOption;
    case ToolOption::Cpu:
        return StoreText(word, options.cpu, kToolPathWidth);
    case ToolOption::Server:
        return StoreText(word, options.server, kToolPathWidth);
    case ToolOption::Context:
        if (rtp) {
            return StoreText(word, options.contextText, kToolContextWidth);
        }
        // A context that is not a decimal number is refused: its leading number alone would make
        // "abc" context 0, and a number beyond the ids would name another task.
        if (std::optional<std::int64_t> context = ContextNumber(word)) {
            options.context = *context;
            return kExpectOption;
        }
        return kNotANumber;
    case ToolOption::Port:
        options.port = LeadingNumber(word);
        return kExpectOption;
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
        std::printf("Error: %s\n", e.what());
        std::fflush(stdout);
    }
    return 0;
}

namespace {

// Why a word was not taken: it was expected as the mode or an option, or it is the current
// option's value that does not fit.
std::string Rejection(int expected, int state, const char* word) {
    if (state == kRejected) {
        return std::string(expected == kExpectMode ? "unknown mode \"" : "unknown option \"") + word + "\"";
    }
    const char* option = "";
    for (const WordRow& row : kOptionWords) {
        if (row.value == static_cast<int>(g_toolOptions.currentOption)) {
            option = row.word;
        }
    }
    return state == kValueTooLong
               ? std::string("the value of ") + option + " is too long"
               : std::string(option) + " takes a number of 0 to 4294967295, not \"" + word + "\"";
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
    // A rejected last word or a missing value is not detected here; a value that did not fit, and
    // a context that is not a number, are.
    if (state == kValueTooLong || state == kNotANumber) {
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
}

void PrintRtpUsage() {
    PrintLines(kRtpUsage, std::size(kRtpUsage));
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

int EnvironmentMilliseconds(const char* name, int fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0' || std::strspn(value, "0123456789") != std::strlen(value)) {
        return fallback;
    }
    const int milliseconds = LeadingNumber(value);
    return milliseconds > 0 ? milliseconds : fallback;
}
