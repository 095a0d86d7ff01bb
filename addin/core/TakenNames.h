// The names a publish run has taken for its site paths, in the form a file system that ignores
// case sees them (every letter's case folded), each with the exact name that took it. A run meets
// a name for every element it publishes or links, so the table keeps 64-bit hashes of the names,
// not their texts: 16 bytes a name, in one block that doubles as it fills.
#pragma once

#include "afx/afx.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class TakenNames {
public:
    // Whom a name belongs to: the hash of the exact name that took it, or Generated for a name the
    // run made itself (which no name met later can own).
    static constexpr std::uint64_t Generated = 0;

    // The hash of a text as this table keeps it (never Generated).
    static std::uint64_t Hash(const CString& text);

    // The owner of the folded name with this hash, or nullptr when it is not taken.
    const std::uint64_t* Find(std::uint64_t lowerHash) const;
    // Takes the folded name for its owner (a name taken already keeps its first owner).
    void Take(std::uint64_t lowerHash, std::uint64_t owner);

    std::size_t Size() const { return m_count; }

    // The last count that a series of names took, by the series' stem (0 before its first): a
    // series tries its stem with counts 1, 2, ... in turn and takes the first name that is free. A
    // name taken stays taken, so the series goes on past its last count instead of trying every
    // count again.
    int& LastCount(const CString& stem) { return m_lastCounts[stem]; }

private:
    struct Slot {
        std::uint64_t lower = 0; // 0: free
        std::uint64_t owner = 0;
    };
    std::size_t SlotOf(std::uint64_t lowerHash) const;
    void Grow();

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
    std::unordered_map<CString, int> m_lastCounts;
};
