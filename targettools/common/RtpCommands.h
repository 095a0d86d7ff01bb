// The real-time process (RTP) commands that procpilot and dbgpilot send through the
// debugger-framework client: spawning an executable and deleting an RTP. Their failures are printed
// on standard output.
#pragma once

#include "common/DfwClient.h"

#include <optional>
#include <string>

// The command that spawns an executable as an RTP with the priority and the argument text (each
// argument after " -a ").
std::string RtpSpawnCommand(const std::string& path, const std::string& priority,
                            const std::string& arguments);

// Sends a spawn command and waits until the new RTP is listed: the id of its thread, or nothing after
// printing why. With creationDetail, a refusal also prints the reply without its first 7 and last 5
// characters.
std::optional<std::string> SpawnRtp(DfwClient& client, const std::string& command, bool creationDetail);

// Deletes the RTP: true when the server confirms it, else false after printing why.
bool DeleteRtp(DfwClient& client, const std::string& rtpId);

// Deletes an RTP that was created but could not be let run, from the main thread, so that none is
// left behind unreported: true when deleted, else false after printing "Error in RTP deletion" (an
// unknown RTP id included) and the server's reason.
bool DeleteUnstartedRtp(DfwClient& client, const std::string& mainThreadId, const std::string& rtpId);
