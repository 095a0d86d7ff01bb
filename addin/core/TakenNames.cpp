#include "core/TakenNames.h"

std::uint64_t TakenNames::Hash(const CString& text) {
    // FNV-1a, 64 bits; 0 marks a free slot and a generated name, so it is never a hash.
    std::uint64_t hash = 14695981039346656037ull;
    for (int i = 0; i < text.GetLength(); ++i)
        hash = (hash ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
    return hash != 0 ? hash : 1;
}

// The slot holding the hash, or the free slot where it would go (linear probing; the table is never
// more than half full).
std::size_t TakenNames::SlotOf(std::uint64_t lowerHash) const {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = static_cast<std::size_t>((lowerHash * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (m_slots[at].lower != 0 && m_slots[at].lower != lowerHash)
        at = (at + 1) & mask;
    return at;
}

const std::uint64_t* TakenNames::Find(std::uint64_t lowerHash) const {
    if (m_count == 0)
        return nullptr;
    const Slot& slot = m_slots[SlotOf(lowerHash)];
    return slot.lower != 0 ? &slot.owner : nullptr;
}

void TakenNames::Take(std::uint64_t lowerHash, std::uint64_t owner) {
    if ((m_count + 1) * 2 > m_slots.size())
        Grow();
    Slot& slot = m_slots[SlotOf(lowerHash)];
    if (slot.lower != 0)
        return;
    slot = {lowerHash, owner};
    ++m_count;
}

void TakenNames::Grow() {
    std::vector<Slot> old(m_slots.empty() ? 1024 : m_slots.size() * 2);
    old.swap(m_slots);
    for (const Slot& slot : old)
        if (slot.lower != 0)
            m_slots[SlotOf(slot.lower)] = slot;
}
