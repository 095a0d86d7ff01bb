// The add-in's one publisher factory: every publisher kind by its PublisherKind and by the host type
// name of its elements (core/PublisherFactory.h).
#pragma once

#include "core/PublisherFactory.h"

// Makes this factory the one that MakePublisher and MakePublisherOfType use. The add-in does so
// when it is loaded; a test program that makes publishers does so before its tests.
void InstallPublisherKinds();
