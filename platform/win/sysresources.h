// The system resources of the drawing and memory stand-ins, for tests: how many are held, to see
// that nothing is left behind, and a hook that makes a chosen call fail as when the system runs
// out of them.
#pragma once

#include <cstddef>

#pragma GCC visibility push(default)

struct SystemResourceCounts {
    std::size_t deviceContexts = 0;
    std::size_t gdiObjects = 0; // not counting stock objects
    std::size_t metafiles = 0;
    std::size_t globalBlocks = 0;
    friend bool operator==(const SystemResourceCounts&, const SystemResourceCounts&) = default;
};
SystemResourceCounts CurrentSystemResources();

enum class ResourceCall {
    CreateMetaFile,   // CreateMetaFileA gives null
    CloseMetaFile,    // CloseMetaFile ends the recording and gives null
    MetaFileBitsSize, // GetMetaFileBitsEx without a buffer gives 0
    MetaFileBitsCopy, // GetMetaFileBitsEx with a buffer gives 0
    GlobalAlloc,      // GlobalAlloc gives null
};
// The nth call of that kind from now on (1: the next) fails; 0 takes the fault back.
void FailResourceCall(ResourceCall call, int nth = 1);
void ClearResourceFaults();
// For the stand-ins: whether this call is the one to fail.
bool ResourceCallFails(ResourceCall call);

#pragma GCC visibility pop
