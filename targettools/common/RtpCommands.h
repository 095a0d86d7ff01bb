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

// Sends the continue command to the selected thread: true when the server answers that it runs,
// else false after printing why.
bool ContinueRtp(DfwClient& client);

// Says that the RTP stays on the target, with its id, once nothing here can delete it any more.
void PrintRtpStays(const std::string& rtpId);

// Deletes an RTP that was created by a start that then failed, from the main thread, so that none
// is left behind unreported: true when deleted. Else, after printing why, says that the RTP stays on
// the target with its id, or with its thread's id when its own is not known.
bool DeleteFailedRtp(DfwClient& client, const std::string& mainThreadId, const std::string& threadId,
                     const std::optional<std::string>& rtpId);
