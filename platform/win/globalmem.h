// Global memory: blocks of bytes reached by a handle, as the clipboard passes them around. A
// handle is a small number (it fits in 32 bits, so a control can take it as a long); the bytes are
// reached by locking it.
#pragma once

#include "win/windef.h"

#include <cstddef>

#pragma GCC visibility push(default)

using HGLOBAL = HANDLE;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// GlobalFlags: the lock count in the low byte, and these.
constexpr UINT GMEM_LOCKCOUNT = 0x00FF;
constexpr UINT GMEM_DISCARDED = 0x4000;
constexpr UINT GMEM_INVALID_HANDLE = 0x8000;

// A new block of size bytes (zeroed with GMEM_ZEROINIT); null when there is no memory. A
// moveable block of 0 bytes is a discarded block: it cannot be locked.
HGLOBAL GlobalAlloc(UINT flags, std::size_t size);
// Frees the block; gives null, or the handle when it names no block.
HGLOBAL GlobalFree(HGLOBAL block);
// The bytes of the block, and one more lock; null for a discarded block or a bad handle.
void* GlobalLock(HGLOBAL block);
// One lock less; TRUE while the block stays locked.
BOOL GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
UINT GlobalFlags(HGLOBAL block);

// A handle as a 32-bit number and back, for the controls that take it as a long.
LONG GlobalHandleToLong(HGLOBAL block);
HGLOBAL GlobalHandleFromLong(LONG value);

#pragma GCC visibility pop
