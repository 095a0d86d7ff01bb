// Inside the Win32 stand-in: what one part reports to another.
#pragma once

#include <cstddef>

namespace win_internal {

std::size_t LiveDeviceContexts();
std::size_t LiveGdiObjects();
std::size_t LiveMetafiles();
std::size_t LiveGlobalBlocks();

} // namespace win_internal
