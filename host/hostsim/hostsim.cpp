// hostsim: the host's side of the add-in, from the command line.
//
//   hostsim register [LIBRARY]     registers the add-in's automation class (DllRegisterServer)
//   hostsim unregister [LIBRARY]   removes it (DllUnregisterServer); says so when nothing was registered,
//                                  and names the other library when the class was registered for one
//   hostsim show MODEL.json        creates "VHYPlexivo.VHYXOInterface" through the class registry and
//                                  its class factory and calls ShowDialog with the host application
//                                  of the model
//   hostsim publish MODEL.json --root PATH.html [--detail basic|intermediate|full]
//           [--diagrams none|bmp|png|jpeg] [--inherited|--no-inherited] [--package NAME]... [--yes]
//           [--twice] [--fail-call N [--fail-kind missing|error]]
//                                  ShowDialog, with a user at the main dialog who publishes the
//                                  model (PublishDriver.h), and a summary of the run (RunSummary.h);
//                                  --twice presses Publish again when the first run has ended,
//                                  and the exit status is the second run's
//   hostsim [COMMAND] --help       the usage, on standard output
//
// LIBRARY defaults to the add-in beside hostsim. Errors are plain messages; the exit status is 2 for
// a command line that does not fit, 1 for a failure (a publish run that did not start, ended before
// its last publisher or wrote no root page among them), 3 for a publish run that went to its end and
// wrote its site but met errors on the way (every box the add-in showed and every question it asked
// during the run): "published with errors".
// The host keeps the add-ins' settings in the file named by VHY_HOST_SETTINGS (default:
// "veskelhy/settings.json" under $XDG_CONFIG_HOME or $HOME/.config), and reports the add-in as
// installed in the folder it is loaded from. When ShowDialog has returned and the add-in's object is
// gone, the host's audit must be clean (no reference still held, no write to the model, no index
// out of range); otherwise hostsim names what it found and exits non-zero.
#include "AddInSession.h"
#include "PublishDriver.h"
#include "SimHost.h"
#include "win/registry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

constexpr int kUsageError = 2;

// The commands, each with its usage (after "hostsim "), a line for the overview and its help.
struct Command {
    std::string_view name;
    const char* usage;
    const char* summary;
    const char* help;
};

constexpr Command kCommands[] = {
    {"register", "register [LIBRARY]", "register the add-in (LIBRARY: veskelhyplexivo.so beside hostsim)",
     "Registers the add-in's automation class in the class registry: the add-in's own\n"
     "DllRegisterServer. LIBRARY is the add-in, by default veskelhyplexivo.so beside hostsim.\n"},
    {"unregister", "unregister [LIBRARY]", "remove the add-in's registration",
     "Removes the add-in's automation class from the class registry: the add-in's own\n"
     "DllUnregisterServer. LIBRARY is the add-in, by default veskelhyplexivo.so beside hostsim.\n"
     "When the registry held nothing for it, says so; when it held the class for another library,\n"
     "names that library.\n"},
    {"show", "show MODEL.json", "open the add-in's main dialog on the model; with nobody at it, it closes",
     "Loads the model file, creates the add-in's object through the class registry and calls its\n"
     "ShowDialog with the host application; with nobody at the main dialog, it closes again. The host's\n"
     "audit of the add-in's calls must then be clean.\n"},
    {"publish",
     "publish MODEL.json --root PATH.html [--detail basic|intermediate|full]\n"
     "               [--diagrams none|bmp|png|jpeg] [--inherited|--no-inherited] [--package NAME]...\n"
     "               [--yes] [--twice] [--fail-call N [--fail-kind missing|error]]",
     "publish the model into a web site, as a user at the main dialog would",
     "Publishes the model as a user at the add-in's main dialog would: types the root page's path,\n"
     "sets the options given, ticks the packages named, presses Publish and answers the questions.\n"
     "\n"
     "  --root PATH.html   the site's root page; the site is written into its folder\n"
     "  --detail LEVEL     the level of detail: basic, intermediate or full\n"
     "  --diagrams FORMAT  the diagrams' pictures: none, bmp, png or jpeg\n"
     "  --inherited        list inherited members (the box \"Include inherited items\" ticked)\n"
     "  --no-inherited     do not list them (the box cleared)\n"
     "  --package NAME     publish this package: its path in the package tree (\"Logical View/Control\")\n"
     "                     or its name alone when no other package has it; give it once per package\n"
     "                     (without it, the packages as the tree comes up: all of them)\n"
     "  --yes              answer every question with Yes; without it each answer is a line on\n"
     "                     standard input (y for Yes), and a question left without answer is a No\n"
     "  --twice            press Publish a second time in the same dialog once the first run has\n"
     "                     ended, answer its questions as the first's (--yes, or standard input),\n"
     "                     then Close; each run ends with its summary, and the exit status is the\n"
     "                     second run's\n"
     "  --fail-call N      for fault sweeps: the host's Nth call fails, whatever it asks (0: none\n"
     "                     fails); the run ends with a line that names the call and the count of calls\n"
     "  --fail-kind KIND   how that call fails: missing (the member is not found) or error (a host\n"
     "                     error with its description; the default)\n"
     "\n"
     "Settings not given stay as the host keeps them for the add-in (VHY_HOST_SETTINGS). Progress goes\n"
     "to standard output (a bar on a terminal), questions and messages to standard error; the run ends\n"
     "with a summary of the files written and the root page.\n"},
};

const char kIntroduction[] =
    "hostsim plays the modeling tool (the host) for the publishing add-in: it registers the add-in,\n"
    "opens the add-in's main dialog on a model file, and publishes a model as a user at that dialog\n"
    "would.\n";

const char kEnvironment[] =
    "Environment:\n"
    "  VHY_CLASS_REGISTRY  the class registry file\n"
    "                      (default: veskelhy/classes.json under $XDG_CONFIG_HOME or ~/.config)\n"
    "  VHY_HOST_SETTINGS   the host's store of the add-ins' settings\n"
    "                      (default: veskelhy/settings.json under $XDG_CONFIG_HOME or ~/.config)\n"
    "\n"
    "Exit status: 0 done without an error; 1 failed (for publish: the run did not start, stopped\n"
    "before its end or wrote no root page); 2 a command line that does not fit; 3 published with\n"
    "errors (the run went to its end, and reported errors on the way).\n";

std::string Usage() {
    std::string usage;
    for (const Command& command : kCommands)
        usage += std::string(usage.empty() ? "usage: " : "       ") + "hostsim " + command.usage + "\n";
    return usage + "       hostsim [COMMAND] --help\n";
}

std::string Usage(const Command& command) {
    return std::string("usage: hostsim ") + command.usage + "\n";
}

std::string Help() {
    std::string help = std::string(kIntroduction) + "\n" + Usage() + "\nCommands:\n";
    for (const Command& command : kCommands)
        help += "  " + std::string(command.name) + std::string(12 - command.name.size(), ' ') +
                command.summary + "\n";
    return help + "Each command tells more with --help.\n\n" + kEnvironment;
}

const Command* FindCommand(std::string_view name) {
    for (const Command& command : kCommands)
        if (command.name == name)
            return &command;
    return nullptr;
}

bool IsHelp(std::string_view word) {
    return word == "-h" || word == "--help";
}

// A command line that does not fit: says why, then how it would.
int UsageError(const std::string& reason, const std::string& usage) {
    std::cerr << "hostsim: " << reason << '\n' << usage;
    return kUsageError;
}

// What became of the call that was to fail on purpose (publish --fail-call).
std::string FaultReport(const simhost::Host& host, std::size_t nth, bool missing) {
    const std::string calls = std::to_string(host.CallCount());
    if (nth == 0)
        return "the run made " + calls + " host calls";
    const auto& failed = host.FailedCall();
    if (!failed)
        return "host call " + std::to_string(nth) + " was not made: the run made " + calls + " host calls";
    const std::string operation =
        failed->op ? std::string(failed->op->operation) : "DISPID " + std::to_string(failed->dispid);
    return "host call " + std::to_string(nth) + " of " + calls + " failed on purpose as " +
           (missing ? "a missing member" : "a host error") + ": " + operation + " on " +
           failed->object->Id() + " (" + failed->object->Type().name + ")";
}

// Publishes as a user would; gives the exit code.
int Publish(const std::vector<std::string>& arguments) {
    std::string error;
    const auto options = ParsePublishOptions(arguments, error);
    if (!options)
        return UsageError(error, Usage(*FindCommand("publish")));
    PublishDriver user(*options, stdout, stderr, stdin);
    // --fail-call: the host fails the call; what became of it is told once the add-in has returned.
    SessionHooks hooks;
    if (const std::optional<std::size_t> nth = options->failCall) {
        const bool missing = options->failMissing;
        hooks.loaded = [nth, missing](simhost::Host& host) {
            simhost::Failure failure;
            failure.kind = missing ? simhost::Failure::Kind::kMissing : simhost::Failure::Kind::kReported;
            failure.description =
                "The host could not answer (call " + std::to_string(*nth) + ", failed on purpose).";
            failure.source = "hostsim";
            host.FailCall(*nth, std::move(failure));
        };
        hooks.shown = [nth, missing](simhost::Host& host) {
            std::cerr << "hostsim: " << FaultReport(host, *nth, missing) << '\n';
        };
    }
    ShowAddIn(options->model, &user, hooks);
    const RunResult& result = user.Result();
    if (result.started)
        std::cout << Summary(result) << std::flush;
    if (const std::string problem = ProblemOf(result); !problem.empty())
        std::cerr << "hostsim: " << problem << '\n';
    return ExitCode(result);
}

// The command's arguments: LIBRARY for register and unregister, MODEL.json for show; options are
// none of theirs.
int RunSimpleCommand(const Command& command, const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument.starts_with("-"))
            return UsageError("unknown option \"" + argument + "\" of " + std::string(command.name),
                              Usage(command));
    }
    const bool show = command.name == "show";
    if (show ? arguments.size() != 1 : arguments.size() > 1) {
        return UsageError(std::string(command.name) +
                              (show ? " takes one model file" : " takes one library at most"),
                          Usage(command));
    }
    if (show) {
        ShowAddIn(arguments.front());
    } else {
        const std::string library = arguments.empty() ? DefaultAddIn() : arguments.front();
        const bool registering = command.name == "register";
        const auto before = ReadClassRegistry();
        RegisterAddIn(library, registering);
        const auto after = ReadClassRegistry();
        if (registering) {
            std::cout << "registered " << library << '\n';
        } else if (before && after && *before == *after) {
            std::cout << "nothing was registered for " << library << '\n';
        } else {
            // The registration removed is the class's, whichever library it named.
            std::string removed = library;
            for (const ClassRegistration& entry : before.value_or(std::vector<ClassRegistration>{}))
                if (!after || std::find(after->begin(), after->end(), entry) == after->end())
                    removed = entry.server;
            std::cout << "unregistered " << removed
                      << (removed == library ? "" : " (registered in place of " + library + ")") << '\n';
        }
    }
    return 0;
}

int Run(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return UsageError("give a command", Usage());
    if (IsHelp(arguments.front())) {
        std::cout << Help();
        return 0;
    }
    const Command* command = FindCommand(arguments.front());
    if (command == nullptr) {
        const bool option = arguments.front().starts_with("-");
        return UsageError(std::string(option ? "unknown option" : "unknown command") + " \"" +
                              arguments.front() + "\"",
                          Usage());
    }
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (std::any_of(rest.begin(), rest.end(), IsHelp)) {
        std::cout << Usage(*command) << '\n' << command->help;
        return 0;
    }
    return command->name == "publish" ? Publish(rest) : RunSimpleCommand(*command, rest);
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const AddInFailure& e) {
        std::cerr << "hostsim: " << e.what() << '\n';
    } catch (const simhost::ModelError& e) {
        std::cerr << "hostsim: " << e.what() << '\n';
    }
    return 1;
}
