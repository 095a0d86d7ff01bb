#include "RtpControl.h"

#include "common/DfwClient.h"
#include "common/ExitRequest.h"
#include "common/RtpCommands.h"
#include "common/TargetServer.h"
#include "common/ToolOptions.h"

#include <algorithm>
#include <cctype>

namespace {

// The process's one client of the debugger-framework server, with the limits of the environment.
DfwClient& Client() {
    static DfwClient client(DfwTimeouts::FromEnvironment());
    return client;
}

// Connects and attaches the server to the -server target server; the main thread id goes to owner.
bool ConnectClient(DfwOwner& owner) {
    owner.serverName = g_toolOptions.server;
    owner.serverRequired = false;
    if (Client().Connect(owner) == 0)
        return true;
    Client().Close();
    return false;
}

// Lets the stopped RTP of the thread run, and selects the main thread again: false after printing
// why.
bool RunRtp(DfwClient& client, const std::string& thread, const std::string& mainThreadId) {
    if (client.SelectThread(thread) != 0) {
        PrintToolLine("Error in thread-select during RTP creation");
        return false;
    }
    if (!ContinueRtp(client))
        return false;
    if (client.SelectThread(mainThreadId) != 0) {
        PrintToolLine("Error in thread-select to mainthread");
        return false;
    }
    return true;
}

// The RTP creation and the steps after it; the client stays connected. The RTP is created stopped
// and its id learnt before it is let run: a start that fails after the creation deletes it, or says
// that it stays and gives its id.
void CreateAndRunRtp(DfwClient& client, const DfwOwner& owner) {
    std::optional<std::string> thread = SpawnRtp(client, RtpCreateCommand(), true);
    if (!thread)
        return;
    std::optional<std::string> rtp = client.GetRtpId(*thread);
    if (!rtp) {
        PrintToolLine("Error in getting the RTP id");
    } else if (RunRtp(client, *thread, owner.mainThreadId)) {
        PrintToolLine("::Ok:: -passback -context " + *rtp);
        return;
    }
    DeleteFailedRtp(client, owner.mainThreadId, *thread, rtp);
}

} // namespace

std::string ToForwardSlashes(const std::string& path) {
    std::string result = path;
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

std::string ToTargetPath(const std::string& path, const std::string& cpu) {
    std::string target = ToForwardSlashes(path);
    auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    std::string cpuLower(cpu.size(), '\0');
    std::transform(cpu.begin(), cpu.end(), cpuLower.begin(), lower);
    if (cpuLower == "simnt" && !target.empty()) {
        if (target.size() > 1 && target[1] == ':')
            target[1] = target[0];
        target[0] = '/';
    }
    return target;
}

std::string RtpCreateCommand() {
    std::string arguments;
    for (const std::string& argument : g_toolOptions.arguments) // each one parameter already
        arguments += " -a " + argument;
    return RtpSpawnCommand(ToTargetPath(g_toolOptions.executablePath, g_toolOptions.cpu),
                           g_toolOptions.priorityText, arguments);
}

void StartRtp() {
    DfwOwner owner;
    if (!ConnectClient(owner))
        return;
    CreateAndRunRtp(Client(), owner);
    Client().Close();
}

void KillRtp() {
    DfwOwner owner;
    if (!ConnectClient(owner))
        return;
    DfwClient& client = Client();
    if (ConnectControlPort() == 1)
        PrintToolLine(SendExitRequest() ? "::Ok::" : "Error in sending the exit request");
    else if (DeleteRtp(client, g_toolOptions.contextText))
        PrintToolLine("::Ok::");
    client.Close();
}

void RunRtpMode() {
    switch (g_toolOptions.mode) {
    case ToolMode::Reset:
        ResetTarget(g_toolOptions.server, TimeoutSetting::Default);
        break;
    case ToolMode::Execute:
        StartRtp();
        break;
    case ToolMode::Kill:
        KillRtp();
        break;
    default:
        PrintRtpUsage();
        break;
    }
}
