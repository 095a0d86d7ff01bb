// How the simulated host keeps a large model in few allocations: its objects in blocks that never
// move, the objects' values in runs of one arena, and its id table by open addressing over the
// objects' numbers. A model of a million objects then costs a few hundred allocations, not millions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace simhost {

// Raw room of a type's size and alignment; left uninitialized, so that room not yet used costs no
// memory until it is touched.
template <class T>
struct alignas(T) RoomFor {
    std::byte bytes[sizeof(T)];
};

// Objects made one after another, in blocks of a fixed count: none moves, each is found by its
// number (the order it was made in), and they go in the order they came.
template <class T, std::size_t kBlock = 1024>
class Blocks {
public:
    Blocks() = default;
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;
    ~Blocks() {
        for (std::size_t i = 0; i < size_; ++i)
            (*this)[i].~T();
    }

    template <class... Args>
    T& Emplace(Args&&... args) {
        if (size_ == blocks_.size() * kBlock)
            blocks_.emplace_back(new RoomFor<T>[kBlock]);
        T* made = new (&blocks_.back()[size_ % kBlock]) T(std::forward<Args>(args)...);
        ++size_;
        return *made;
    }
    T& operator[](std::size_t number) const {
        return *std::launder(reinterpret_cast<T*>(&blocks_[number / kBlock][number % kBlock]));
    }
    std::size_t Size() const { return size_; }

private:
    std::vector<std::unique_ptr<RoomFor<T>[]>> blocks_;
    std::size_t size_ = 0;
};

// Room for runs of values, handed out from large blocks; the holder of a run makes and ends the
// values in it. Room is never given back before the arena goes: a run that grows moves to new room.
template <class T, std::size_t kBlock = 4096>
class Arena {
public:
    T* Allocate(std::size_t count) {
        if (count > left_) {
            const std::size_t size = std::max(count, kBlock);
            blocks_.emplace_back(new RoomFor<T>[size]);
            next_ = blocks_.back().get();
            left_ = size;
        }
        T* run = reinterpret_cast<T*>(next_);
        next_ += count;
        left_ -= count;
        return run;
    }

private:
    std::vector<std::unique_ptr<RoomFor<T>[]>> blocks_;
    RoomFor<T>* next_ = nullptr;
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
        if (count > Capacity(slots_.size()))
            Rebuild(count);
    }
    T* Find(std::string_view id) const {
        if (slots_.empty())
            return nullptr;
        const std::size_t hash = Hash(id);
        for (std::size_t at = hash & Mask();; at = (at + 1) & Mask()) {
            const Slot slot = slots_[at];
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
        std::uint32_t tag = 0;
        std::uint32_t number = 0; // the object's number + 1; 0: an empty slot
    };

    static std::size_t Hash(std::string_view id) { return std::hash<std::string_view>{}(id); }
    static std::uint32_t Tag(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
    // The ids a table of that many slots holds: three quarters of them.
    static std::size_t Capacity(std::size_t slots) { return slots / 4 * 3; }
    std::size_t Mask() const { return slots_.size() - 1; }

    void Put(std::size_t number) {
        const std::size_t hash = Hash(objects_[number].Id());
        std::size_t at = hash & Mask();
        while (slots_[at].number != 0)
            at = (at + 1) & Mask();
        slots_[at] = {Tag(hash), static_cast<std::uint32_t>(number + 1)};
    }
    void Rebuild(std::size_t count) {
        std::size_t size = 64;
        while (Capacity(size) < count)
            size *= 2;
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
        for (const Slot& slot : old)
            if (slot.number != 0)
                Put(slot.number - 1);
    }

    const Blocks<T>& objects_;
    std::vector<Slot> slots_; // a power of two of them, or none
    std::size_t count_ = 0;
};

} // namespace simhost
