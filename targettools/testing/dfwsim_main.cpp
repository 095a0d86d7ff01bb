// dfwsim: runs the simulated debugger-framework server until it is interrupted, printing every
// command it receives.
//
//   dfwsim [--script FILE.json] [--address 127.0.0.x] [--port N]
//   dfwsim --help
//
// The script (see ScriptFromJson in DfwSim.h) adds rules in front of those of a server that does
// what a client asks. For procpilot or dbgpilot to find the server, give the simulated target
// server (WTXSIM_STATE) a registry entry of type "dfwserver" with the key
// "dfwserver.miport;PORT;hostip;127.0.0.1".
#include "testing/DfwSim.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

namespace {

const char kUsage[] = "Usage: dfwsim [--script FILE.json] [--address 127.0.0.x] [--port N]\n";

const char kHelp[] =
    "Runs a simulated debugger-framework server on a loopback address until it is interrupted,\n"
    "and prints every command it receives. It attaches, selects threads, creates RTPs (thread id 2,\n"
    "RTP id 0x2a5c0), continues them, inserts breakpoints and deletes the RTPs it created; the\n"
    "deletion of any other context is refused.\n"
    "\n"
    "  --script FILE.json  rules of its own in front of those (see ScriptFromJson in DfwSim.h)\n"
    "  --address ADDRESS   the loopback address to listen on (default 127.0.0.1)\n"
    "  --port N            the port to listen on; 0 (the default) takes a free one and says which\n"
    "\n"
    "For procpilot or dbgpilot to find the server, give the simulated target server (WTXSIM_STATE)\n"
    "a registry entry of type \"dfwserver\" with the key \"dfwserver.miport;PORT;hostip;127.0.0.1\".\n";

// Says why the command line does not fit, then how it would.
int Usage(const std::string& why) {
    std::cerr << "dfwsim: " << why << '\n' << kUsage;
    return 2;
}

// A port given as a whole decimal number up to 65535, else -1.
long PortNumber(const char* text) {
    char* end = nullptr;
    const long port = std::strtol(text, &end, 10);
    return *text != '\0' && *end == '\0' && port >= 0 && port <= 65535 ? port : -1;
}

} // namespace

int main(int argc, char** argv) {
    std::string scriptFile;
    std::string address = "127.0.0.1";
    long port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            std::cout << kUsage << '\n' << kHelp;
            return 0;
        }
        if (word != "--script" && word != "--address" && word != "--port")
            return Usage("unknown option \"" + word + "\"");
        if (i + 1 >= argc)
            return Usage(word + " needs a value");
        if (word == "--script")
            scriptFile = argv[++i];
        else if (word == "--address")
            address = argv[++i];
        else if ((port = PortNumber(argv[++i])) < 0)
            return Usage("the port is a number from 0 to 65535, not \"" + std::string(argv[i]) + "\"");
    }
    try {
        dfwsim::Script script = dfwsim::WorkingScript();
        if (!scriptFile.empty()) {
            std::ifstream in(scriptFile);
            if (!in)
                throw std::runtime_error("cannot read " + scriptFile);
            try {
                script = dfwsim::ScriptFromJson(nlohmann::json::parse(in));
            } catch (const std::exception& e) {
                throw std::runtime_error(scriptFile + ": " + e.what());
            }
        }
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr); // the server's thread inherits the mask
        dfwsim::Server server(std::move(script), address, static_cast<std::uint16_t>(port));
        server.OnCommand([](const std::string& command) { std::cout << "< " << command << std::flush; });
        std::cout << "dfwsim: listening on " << address << ":" << server.Port() << std::endl;
        int signal = 0;
        sigwait(&signals, &signal);
        server.Stop();
    } catch (const std::exception& e) {
        std::cerr << "dfwsim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
