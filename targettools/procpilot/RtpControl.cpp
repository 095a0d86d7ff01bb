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

// The RTP creation and the steps after it; the client stays connected.
void CreateAndRunRtp(DfwClient& client, const DfwOwner& owner) {
    std::optional<std::string> thread = SpawnRtp(client, RtpCreateCommand(), true);
    if (!thread)
        return;
    if (client.SelectThread(*thread) != 0) {
        PrintToolLine("Error in thread-select during RTP creation");
        return;
    }
    const bool sent = client.Send("-exec-continue \n") == 0;
    if (!sent || !client.ReadReply().Running()) {
        PrintToolLine(sent ? "Error in exec-continue" : "Error in sending command: exec-continue");
        // The RTP was created stopped and is not running: it goes rather than stay behind unreported.
        DeleteUnstartedRtp(client, owner.mainThreadId, client.GetRtpId(*thread).value_or(""));
        return;
    }
    if (client.SelectThread(owner.mainThreadId) != 0) {
        PrintToolLine("Error in thread-select to mainthread");
        return;
    }
    if (std::optional<std::string> rtp = client.GetRtpId(*thread))
        PrintToolLine("::Ok:: -passback -context " + *rtp);
    else
        PrintToolLine("Error in getting the RTP id");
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
    for (const std::string& argument : g_toolOptions.arguments)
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
