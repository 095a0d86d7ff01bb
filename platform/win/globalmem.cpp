/*
 * Keeps blocks of bytes in one process-wide list of slots and hands out numbers computed from slot
 * positions. GlobalAlloc fills a slot, GlobalFree empties it for reuse, and the other calls turn
 * the handle back into its slot through Find, so a bad or freed handle ends in a failure value.
 * The list has no lock of its own, so callers on several threads must take turns.
 */
#include "win/globalmem.h"

#include "win/internal.h"
#include "win/sysresources.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

struct Block {
    bool used = false;
    bool discarded = false;
    UINT locks = 0;
    std::vector<BYTE> bytes;
};

// Slot i stands behind the handle (i + 1) * 16: handles stay small numbers, and a number that is
// not a multiple of 16 is no handle. Never destroyed: blocks may be held to the end of the process.
std::vector<Block>& Blocks() {
    static auto* const blocks = new std::vector<Block>;
    return *blocks;
}

constexpr std::uintptr_t kHandleStep = 16;

// Handle 48 gives index 2, the third slot. The pointer is good only until GlobalAlloc next grows
// the list, which moves the slots.
Block* Find(HGLOBAL handle) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value == 0 || value % kHandleStep != 0)
        return nullptr;
    const std::size_t index = value / kHandleStep - 1;
    std::vector<Block>& blocks = Blocks();
    return index < blocks.size() && blocks[index].used ? &blocks[index] : nullptr;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t size) {
    if (ResourceCallFails(ResourceCall::GlobalAlloc))
        return nullptr;
    std::vector<Block>& blocks = Blocks();
    std::size_t index = 0;
    // The lowest free slot is taken first, so the number of a freed handle comes back for a later
    // block.
    while (index < blocks.size() && blocks[index].used)
        ++index;
    try {
        if (index == blocks.size())
            blocks.emplace_back();
        Block& block = blocks[index];
        block.bytes.assign(size, 0); // zeroed whether asked or not
        block.discarded = size == 0 && (flags & GMEM_MOVEABLE) != 0;
        block.locks = 0;
        // Set last: if assign throws, the slot stays free and the next call can take it.
        block.used = true;
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
    return reinterpret_cast<HGLOBAL>((index + 1) * kHandleStep);
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    Block* block = Find(handle);
    if (!block)
        return handle;
    *block = Block{};
    return nullptr;
}

void* GlobalLock(HGLOBAL handle) {
    Block* block = Find(handle);
    if (!block || block->discarded)
        return nullptr;
    ++block->locks;
    // A block of no bytes still has an address of its own.
    return block->bytes.empty() ? static_cast<void*>(block) : block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL handle) {
    Block* block = Find(handle);
    if (!block || block->locks == 0)
        return FALSE;
    // FALSE comes back for the last lock released as well as for a bad handle or an unlocked
    // block.
    return --block->locks > 0;
}

std::size_t GlobalSize(HGLOBAL handle) {
    Block* block = Find(handle);
    return block ? block->bytes.size() : 0;
}

UINT GlobalFlags(HGLOBAL handle) {
    Block* block = Find(handle);
    if (!block)
        return GMEM_INVALID_HANDLE;
    return (block->locks & GMEM_LOCKCOUNT) | (block->discarded ? GMEM_DISCARDED : 0);
}

LONG GlobalHandleToLong(HGLOBAL handle) {
    return static_cast<LONG>(reinterpret_cast<std::uintptr_t>(handle));
}

HGLOBAL GlobalHandleFromLong(LONG value) {
    // Going through 32 unsigned bits stops sign extension: -16 becomes 0xFFFFFFF0, not a 64-bit
    // value with its upper half set.
    return reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(value)));
}

namespace win_internal {

std::size_t LiveGlobalBlocks() {
    std::size_t count = 0;
    for (const Block& block : Blocks())
        count += block.used ? 1 : 0;
    return count;
}

} // namespace win_internal
