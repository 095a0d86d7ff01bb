// The tests of this program make publishers as the add-in does, through the publishers' factory.
#include "publishers/PublisherKinds.h"

[[maybe_unused]] static const bool kPublisherKindsInstalled = (InstallPublisherKinds(), true);
