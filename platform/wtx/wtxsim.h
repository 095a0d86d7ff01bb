// Control of the simulated target server behind wtx.h, for tests and tools.
//
// The server's whole state (target servers with their targets, object files on the host, the
// registry, injected failures) is one JSON document; README.md describes it. Without the
// environment variable WTXSIM_STATE the state lives in the process and tests set it with Reset.
// With WTXSIM_STATE naming a file, wtxInitialize reads the state from that file and every call
// that changes it writes it back, so that separate runs of a tool see each other's work.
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
