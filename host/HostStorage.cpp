#include "HostStorage.h"

#include <sys/mman.h>

#include <cstdint>

namespace simhost {

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Room from this size on is mapped on its own, and given back whole when it goes.
constexpr std::size_t kMapped = std::size_t{1} << 20;
// Room from this size on is in huge pages. Less would leave too much of a small model's last huge
// page untouched and held.
constexpr std::size_t kHuge = std::size_t{8} << 20;

std::size_t RoundUp(std::size_t bytes, std::size_t unit) {
    return (bytes + unit - 1) / unit * unit;
}

// What a mapping of that room spans.
std::size_t Mapped(std::size_t bytes) {
    return RoundUp(bytes, bytes >= kHuge ? kHugePage : kPage);
}

} // namespace

void* TakeRoom(std::size_t bytes) {
    if (bytes < kMapped)
        return ::operator new(bytes);
    const std::size_t size = Mapped(bytes);
    if (bytes < kHuge) {
        void* room = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (room == MAP_FAILED)
            throw std::bad_alloc();
        return room;
    }
    // Huge pages lie on their own boundaries: map a huge page more and trim the ends.
    void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = RoundUp(start, kHugePage);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const std::size_t tail = start + kHugePage - aligned; tail > 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* room = reinterpret_cast<void*>(aligned);
    madvise(room, size, MADV_HUGEPAGE); // only advice: without huge pages the room is as good
    return room;
}

void GiveRoom(void* room, std::size_t bytes) noexcept {
    if (bytes < kMapped)
        ::operator delete(room);
    else
        munmap(room, Mapped(bytes));
}

} // namespace simhost
