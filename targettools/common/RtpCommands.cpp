/*
 * Creates, continues and deletes RTPs through a connected DfwClient. Each operation sends one
 * command, reads its reply at once and judges it by the result class; a failure prints an error
 * line and is returned to the caller. The thread id that SpawnRtp returns identifies the new RTP
 * in later calls.
 */
#include "common/RtpCommands.h"

#include "common/TargetServer.h"

// The three values go in unquoted, so one that holds blanks must already be written as a single
// parameter.
std::string RtpSpawnCommand(const std::string& path, const std::string& priority,
                            const std::string& arguments) {
    return "-wrs-tos-object-create RTP rtpSpawn -- " + path + " " + priority +
           " 0x10000 0x11 0x0 0x0 0x0 0x0 false " + arguments + " \n";
}

std::optional<std::string> SpawnRtp(DfwClient& client, const std::string& command, bool creationDetail) {
    if (client.Send(command) != 0) {
        PrintToolLine("Error in sending RTP creation command");
        return std::nullopt;
    }
    // Kept in a variable because ResultRecord and Results return views into the reply's own text.
    DfwReply reply = client.ReadReply();
    if (!reply.Done()) {
        PrintToolLine("Error in creation of RTP");
        // The result record without its class ("^error,"); the prompt is not part of it.
        if (std::string_view record = reply.ResultRecord(); creationDetail && record.size() >= 7)
            PrintToolLine("Error: " + Excerpt(record.substr(7)));
        return std::nullopt;
    }
    std::optional<std::string> thread = ExtractThreadId(reply.Results());
    // The id is put into later commands, where a blank or quote would change their meaning.
    if (!thread || !IsPlainToken(*thread)) {
        PrintToolLine("Error in getting the thread id");
        return std::nullopt;
    }
    // A done reply is not enough: the thread is returned only once its RTP is listed.
    if (client.WaitForRtp(*thread) != 0) {
        PrintToolLine("Error in RTP context creation");
        return std::nullopt;
    }
    return thread;
}

bool DeleteRtp(DfwClient& client, const std::string& rtpId) {
    if (client.Send("-wrs-tos-object-delete -n " + rtpId + " rtpDelete --" + " \n") != 0) {
        PrintToolLine("Error in sending the RTP delete command");
        return false;
    }
    DfwReply reply = client.ReadReply();
    if (reply.Done())
        return true;
    PrintToolLine("Error in RTP deletion");
    if (std::optional<std::string> message = ExtractQuotedValue(reply.Results(), "message="))
        PrintToolLine("Error: " + Excerpt(*message));
    return false;
}

bool ContinueRtp(DfwClient& client) {
    if (client.Send("-exec-continue \n") != 0) {
        PrintToolLine("Error in sending command: exec-continue");
        return false;
    }
    // Success here is "^running", so a reply of "^done" counts as an error.
    if (!client.ReadReply().Running()) {
        PrintToolLine("Error in exec-continue");
        return false;
    }
    return true;
}

void PrintRtpStays(const std::string& rtpId) {
    PrintToolLine("Error: the RTP " + rtpId + " stays on the target");
}

bool DeleteFailedRtp(DfwClient& client, const std::string& mainThreadId, const std::string& threadId,
                     const std::optional<std::string>& rtpId) {
    // The delete command names the RTP by this id, so without it no deletion is attempted.
    if (!rtpId) {
        PrintToolLine("Error: the RTP of thread " + threadId + " stays on the target; its RTP id is unknown");
        return false;
    }
    // The main thread must be selected first; if that fails, no delete is sent. Either failure
    // ends in the line saying that the RTP stays.
    if (client.SelectThread(mainThreadId) != 0)
        PrintToolLine("Error in RTP deletion");
    else if (DeleteRtp(client, *rtpId))
        return true;
    PrintRtpStays(*rtpId);
    return false;
}
