// How the simulated host keeps a large model in few allocations: its objects in blocks that never
// move, the objects' values in runs of one arena, and its id table by open addressing over the
// objects' numbers. A model of a million objects then costs a few dozen allocations, not millions.
//
// Large room comes straight from the system, and the largest in huge pages: the memory of a model
// is touched page by page as it is made, and on a virtual machine every page's first touch is a
// costly fault; a huge page takes one fault where small ones take 512.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#pragma GCC visibility push(default)

namespace simhost {

// Uninitialized room of at least `bytes`, aligned for any type; throws std::bad_alloc. Room not yet
// touched costs no memory.
void* TakeRoom(std::size_t bytes);
// Gives back room that TakeRoom gave for the same count of bytes.
void GiveRoom(void* room, std::size_t bytes) noexcept;

// A standard allocator over TakeRoom, for the large vectors of loading.
template <class T>
struct RoomAllocator {
    using value_type = T;
    RoomAllocator() = default;
    template <class U>
    RoomAllocator(const RoomAllocator<U>&) {}
    T* allocate(std::size_t count) { return static_cast<T*>(TakeRoom(count * sizeof(T))); }
    void deallocate(T* room, std::size_t count) noexcept { GiveRoom(room, count * sizeof(T)); }
    bool operator==(const RoomAllocator&) const = default;
};

// Room for `count` values of T, taken and given back whole; the holder makes and ends the values.
template <class T>
class RoomOf {
public:
    RoomOf() = default;
    explicit RoomOf(std::size_t count) : room_(static_cast<T*>(TakeRoom(count * sizeof(T)))), count_(count) {}
    RoomOf(RoomOf&& other) noexcept
        : room_(std::exchange(other.room_, nullptr)), count_(std::exchange(other.count_, 0)) {}
    RoomOf& operator=(RoomOf&& other) noexcept {
        std::swap(room_, other.room_);
        std::swap(count_, other.count_);
        return *this;
    }
    ~RoomOf() {
        if (room_)
            GiveRoom(room_, count_ * sizeof(T));
    }
    T* Data() const { return room_; }
    std::size_t Count() const { return count_; }

private:
    T* room_ = nullptr;
    std::size_t count_ = 0;
};

// Objects made one after another, in blocks that double in size: none moves, each is found by its
// number (the order it was made in), and they go in the order they came.
template <class T, std::size_t kFirst = 64>
class Blocks {
    static_assert(std::has_single_bit(kFirst));

public:
    Blocks() = default;
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;
    ~Blocks() {
        for (std::size_t i = 0; i < size_; ++i)
            (*this)[i].~T();
    }

    // Room for this many objects in the first block, before any is made.
    void Reserve(std::size_t count) {
        if (blocks_.empty())
            first_ = std::max(first_, std::bit_ceil(count));
    }
    template <class... Args>
    T& Emplace(Args&&... args) {
        const auto [block, at] = Place(size_);
        if (block == blocks_.size())
            blocks_.emplace_back(first_ << block);
        T* made = new (blocks_[block].Data() + at) T(std::forward<Args>(args)...);
        ++size_;
        return *made;
    }
    T& operator[](std::size_t number) const {
        const auto [block, at] = Place(number);
        return *std::launder(blocks_[block].Data() + at);
    }
    std::size_t Size() const { return size_; }

private:
    // Block k holds first_ << k objects, from the number first_ * (2^k - 1) on.
    std::pair<std::size_t, std::size_t> Place(std::size_t number) const {
        const std::size_t place = number + first_;
        const std::size_t block = std::bit_width(place) - std::bit_width(first_);
        return {block, place - (first_ << block)};
    }

    std::vector<RoomOf<T>> blocks_;
    std::size_t first_ = kFirst; // a power of two
    std::size_t size_ = 0;
};

// Room for runs of values, handed out from blocks that double in size; the holder of a run makes
// and ends the values in it. Room is never given back before the arena goes: a run that grows
// moves to new room.
template <class T, std::size_t kFirst = 1024>
class Arena {
public:
    // Room for this many values in runs to come, in one block.
    void Reserve(std::size_t count) {
        if (count > left_)
            Grow(count);
    }
    T* Allocate(std::size_t count) {
        if (count > left_)
            Grow(std::max(count, kFirst << std::min<std::size_t>(blocks_.size(), 20)));
        T* run = next_;
        next_ += count;
        left_ -= count;
        return run;
    }

private:
    void Grow(std::size_t count) {
        next_ = blocks_.emplace_back(count).Data();
        left_ = count;
    }

    std::vector<RoomOf<T>> blocks_;
    T* next_ = nullptr;
    std::size_t left_ = 0;
};

// The objects of a Blocks by their ids (T::Id()): a table of open addressing whose slots hold part
// of the id's hash and the object's number, so that a lookup reads an object only where the hash
// matches, and the table takes eight bytes a slot.
template <class T>
class IdTable {
public:
    explicit IdTable(const Blocks<T>& objects) : objects_(objects) {}

    // Room for this many ids in all, so that adding them does not rebuild the table.
    void Reserve(std::size_t count) {
        if (count > Capacity(slots_.Count()))
            Rebuild(count);
    }
    T* Find(std::string_view id) const {
        if (slots_.Count() == 0)
            return nullptr;
        const std::size_t hash = Hash(id);
        for (std::size_t at = hash & Mask();; at = (at + 1) & Mask()) {
            const Slot slot = slots_.Data()[at];
            if (slot.number == 0)
                return nullptr;
            if (slot.tag == Tag(hash)) {
                T& object = objects_[slot.number - 1];
                if (std::string_view(object.Id()) == id)
                    return &object;
            }
        }
    }
    // Adds the object of that number, whose id the table does not hold yet.
    void Add(std::size_t number) {
        Reserve(count_ + 1);
        Put(number);
        ++count_;
    }
    std::size_t Size() const { return count_; }

private:
    struct Slot {
        std::uint32_t tag;
        std::uint32_t number; // the object's number + 1; 0: an empty slot
    };

    static std::size_t Hash(std::string_view id) { return std::hash<std::string_view>{}(id); }
    static std::uint32_t Tag(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
    // The ids a table of that many slots holds: three quarters of them.
    static std::size_t Capacity(std::size_t slots) { return slots / 4 * 3; }
    std::size_t Mask() const { return slots_.Count() - 1; }

    void Put(std::size_t number) {
        const std::size_t hash = Hash(objects_[number].Id());
        std::size_t at = hash & Mask();
        while (slots_.Data()[at].number != 0)
            at = (at + 1) & Mask();
        slots_.Data()[at] = {Tag(hash), static_cast<std::uint32_t>(number + 1)};
    }
    void Rebuild(std::size_t count) {
        std::size_t size = 64;
        while (Capacity(size) < count)
            size *= 2;
        RoomOf<Slot> old = std::exchange(slots_, RoomOf<Slot>(size));
        std::memset(static_cast<void*>(slots_.Data()), 0, size * sizeof(Slot));
        for (std::size_t i = 0; i < old.Count(); ++i)
            if (old.Data()[i].number != 0)
                Put(old.Data()[i].number - 1);
    }

    const Blocks<T>& objects_;
    RoomOf<Slot> slots_; // a power of two of them, or none
    std::size_t count_ = 0;
};

} // namespace simhost

#pragma GCC visibility pop
