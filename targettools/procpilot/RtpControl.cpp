#include "RtpControl.h"

#include "common/DfwClient.h"
#include "common/TargetServer.h"
#include "common/exitrequest.h"
#include "common/tooloptions.h"

#include <algorithm>
#include <cctype>

namespace {

// The process's one client of the debugger-framework server.
DfwClient& Client() {
    static DfwClient client;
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

bool BeginsWith(const std::string& text, std::string_view prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The RTP creation and the steps after it; the client stays connected.
void CreateAndRunRtp(DfwClient& client, const DfwOwner& owner) {
    if (client.Send(RtpCreateCommand()) != 0) {
        PrintToolLine("Error in sending RTP creation command");
        return;
    }
    std::string reply = client.ReadReply();
    if (!FindDone(reply)) {
        PrintToolLine("Error in creation of RTP");
        if (reply.size() >= 12)
            PrintToolLine("Error: " + reply.substr(7, reply.size() - 12));
        return;
    }
    std::optional<std::string> thread = ExtractThreadId(reply);
    if (!thread) {
        PrintToolLine("Error in getting the thread id");
        return;
    }
    if (client.WaitForRtp(*thread) != 0) {
        PrintToolLine("Error in RTP context creation");
        return;
    }
    if (client.SelectThread(*thread) != 0) {
        PrintToolLine("Error in thread-select during RTP creation");
        return;
    }
    if (client.Send("-exec-continue \n") != 0) {
        PrintToolLine("Error in sending command: exec-continue");
        return;
    }
    if (!BeginsWith(client.ReadReply(), "^running")) {
        PrintToolLine("Error in exec-continue");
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
    std::string command = "-wrs-tos-object-create RTP rtpSpawn -- " +
                          ToTargetPath(g_toolOptions.executablePath, g_toolOptions.cpu) + " " +
                          g_toolOptions.priorityText + " 0x10000 0x11 0x0 0x0 0x0 0x0 false ";
    for (const std::string& argument : g_toolOptions.arguments)
        command += " -a " + argument;
    return command + " \n";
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
    if (ConnectControlPort() == 1) {
        PrintToolLine(SendExitRequest() ? "::Ok::" : "Error in sending the exit request");
    } else if (client.Send("-wrs-tos-object-delete -n " + g_toolOptions.contextText + " rtpDelete --" +
                           " \n") != 0) {
        PrintToolLine("Error in sending the RTP delete command");
    } else {
        std::string reply = client.ReadReply();
        if (FindDone(reply)) {
            PrintToolLine("::Ok::");
        } else {
            PrintToolLine("Error in RTP deletion");
            if (std::optional<std::string> message = ExtractQuotedValue(reply, "message="))
                PrintToolLine("Error: " + *message);
        }
    }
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
