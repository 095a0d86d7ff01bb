// Control of the simulated target server behind wtx.h, for tests and tools.
//
// The server's whole state (target servers with their targets, object files on the host, the
// registry, injected failures) is one JSON document; README.md describes it. Without the
// environment variable WTXSIM_STATE the state lives in the process and tests set it with Reset;
// until they do, wtxInitialize fails and its message says to set WTXSIM_STATE.
// With WTXSIM_STATE naming a file (when the process's first session opens), every call reads the
// state from that file and writes it back under a lock on the file, so that separate runs of the
// tools, at the same time too, see each other's work and lose none of it. Sessions on several
// threads of a process take turns at the state; each thread reads the error of its own last call.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace wtxsim {

// A state document that cannot be used; what() names the key at fault.
struct StateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Replaces the in-process state; throws StateError on a malformed document.
void Reset(const nlohmann::json& state);

// The current state, in the document form.
nlohmann::json State();

// Open sessions (wtxInitialize without wtxTerminate) and results not yet freed.
std::size_t OpenSessions();
std::size_t OpenResults();

} // namespace wtxsim
