// Where in the model the host failed: hostsim names the package of a failure the add-in reports.
#pragma once

#include "SimHost.h"

#include <cstddef>
#include <optional>
#include <string>

// The name the model gives an object (its GetName), empty when it gives none.
std::string ModelNameOf(const simhost::HostObject& object);

// The path in the package tree ("Logical View/Control") of the package that holds the object of the
// host's last failed call from index seen on, or the package that failed itself; nothing when no
// call failed or the object lies in no package. seen moves on past every call looked at.
std::optional<std::string> PackageOfLastFailure(const simhost::Host& host, std::size_t& seen);
