#include "hostmodel/KeptAnswers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One kept answer and what it answers; the objects (the one asked and the one answered, if any)
// are held by references of the cache's.
struct Slot {
    LPDISPATCH object = nullptr; // null: the slot is free
    DISPID dispid = 0;
    VARTYPE type = VT_EMPTY;
    std::string argument;
    CString text;
    LPDISPATCH answer = nullptr;
    long number = 0; // a BOOL or a short

    bool Answers(LPDISPATCH asked, DISPID id, VARTYPE kind, std::string_view with) const {
        return object == asked && dispid == id && type == kind && argument == with;
    }
    void Free() {
        if (object)
            object->Release();
        if (answer)
            answer->Release();
        object = answer = nullptr;
    }
};

// The answers in an open-addressed table of twice kLimit slots, each found from the slot its key
// gives by looking at the slots after it up to a free one. Answers are only added, so a question
// looks at a slot or two however many answers are kept; once kLimit are held the table is emptied
// and fills anew. Which answers are held depends on the order of the questions alone, never on
// where the objects lie in memory, so a run asks the host the same calls each time.
struct Kept {
    static constexpr int kBits = 15;
    static constexpr std::size_t kMask = (std::size_t{1} << kBits) - 1;
    std::vector<Slot> slots; // made when the first scope opens, given back when the last closes
    std::size_t held = 0;
    int scopes = 0;
    unsigned long opened = 0; // outermost scopes opened so far

    static std::size_t Index(LPDISPATCH object, DISPID dispid, VARTYPE type, std::string_view argument) {
        std::uint64_t key = reinterpret_cast<std::uintptr_t>(object) ^
                            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(dispid)) << 32 | type << 16);
        if (!argument.empty())
            key ^= std::hash<std::string_view>()(argument);
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
    }

    // The slot that holds the answer, or else the free slot where it goes.
    Slot& Place(LPDISPATCH object, DISPID dispid, VARTYPE type, std::string_view argument) {
        std::size_t i = Index(object, dispid, type, argument);
        while (slots[i].object && !slots[i].Answers(object, dispid, type, argument))
            i = (i + 1) & kMask;
        return slots[i];
    }

    // Lets go of every answer and of the texts' memory: a slot keeps no room from a longer
    // text it held before (assigning an empty string would keep the room).
    void Empty() {
        for (Slot& slot : slots) {
            slot.Free();
            std::destroy_at(&slot);
            std::construct_at(&slot);
        }
        held = 0;
    }

    void Release() {
        Empty();
        std::vector<Slot>().swap(slots);
    }
};

static_assert(std::size_t{1} << Kept::kBits == 2 * KeptAnswersScope::kLimit);

Kept& TheKept() {
    static Kept kept;
    return kept;
}

bool KeptType(VARTYPE type) {
    return type == VT_BSTR || type == VT_DISPATCH || type == VT_BOOL || type == VT_I2;
}

} // namespace

namespace hostcall {

bool KeepingAnswers() {
    return TheKept().scopes > 0;
}

unsigned long KeptScopeNumber() {
    const Kept& kept = TheKept();
    return kept.scopes > 0 ? kept.opened : 0;
}

bool FindKeptAnswer(LPDISPATCH object, DISPID dispid, VARTYPE type, std::string_view argument, void* result) {
    Kept& kept = TheKept();
    if (kept.scopes == 0 || object == nullptr)
        return false;
    const Slot& slot = kept.Place(object, dispid, type, argument);
    if (!slot.object)
        return false;
    switch (type) {
    case VT_BSTR:
        *static_cast<CString*>(result) = slot.text;
        break;
    case VT_DISPATCH:
        if (slot.answer)
            slot.answer->AddRef();
        *static_cast<LPDISPATCH*>(result) = slot.answer;
        break;
    case VT_BOOL:
        *static_cast<BOOL*>(result) = static_cast<BOOL>(slot.number);
        break;
    case VT_I2:
        *static_cast<short*>(result) = static_cast<short>(slot.number);
        break;
    default:
        return false;
    }
    return true;
}

void KeepAnswer(LPDISPATCH object, DISPID dispid, VARTYPE type, std::string_view argument, const void* result) {
    Kept& kept = TheKept();
    if (kept.scopes == 0 || object == nullptr || !KeptType(type))
        return;
    if (kept.held >= KeptAnswersScope::kLimit)
        kept.Empty();
    Slot& slot = kept.Place(object, dispid, type, argument);
    if (slot.object)
        slot.Free();
    else
        ++kept.held;
    slot.object = object;
    object->AddRef();
    slot.dispid = dispid;
    slot.type = type;
    slot.argument.assign(argument);
    switch (type) {
    case VT_BSTR:
        slot.text = *static_cast<const CString*>(result);
        break;
    case VT_DISPATCH:
        slot.answer = *static_cast<const LPDISPATCH*>(result);
        if (slot.answer)
            slot.answer->AddRef();
        break;
    case VT_BOOL:
        slot.number = *static_cast<const BOOL*>(result);
        break;
    default:
        slot.number = *static_cast<const short*>(result);
        break;
    }
}

namespace {
unsigned long g_failedCalls = 0;
} // namespace

unsigned long FailedCalls() {
    return g_failedCalls;
}

void CountFailedCall() {
    ++g_failedCalls;
}

bool FindKeptText(LPDISPATCH element, DISPID kind, std::string_view key, CString& text) {
    return FindKeptAnswer(element, kind, VT_BSTR, key, &text);
}

void KeepText(LPDISPATCH element, DISPID kind, std::string_view key, const CString& text) {
    KeepAnswer(element, kind, VT_BSTR, key, &text);
}

} // namespace hostcall

KeptAnswersScope::KeptAnswersScope() {
    Kept& kept = TheKept();
    if (kept.scopes++ == 0) {
        kept.slots.resize(2 * kLimit);
        ++kept.opened;
    }
}

KeptAnswersScope::~KeptAnswersScope() {
    Kept& kept = TheKept();
    if (--kept.scopes == 0)
        kept.Release();
}

std::size_t KeptAnswersScope::HeldCount() {
    return TheKept().held;
}

std::size_t KeptAnswersScope::HeldRoom() {
    // Short texts live in the string itself: only room beyond that is counted.
    const std::size_t inside = std::string().capacity();
    const auto beyond = [inside](std::size_t capacity) { return capacity > inside ? capacity : 0; };
    std::size_t room = 0;
    for (const Slot& slot : TheKept().slots)
        room += beyond(slot.argument.capacity()) + beyond(static_cast<std::size_t>(slot.text.GetAllocLength()));
    return room;
}
