// Reading the host's collections and references. A list is read through the operation of its owner
// that gives it (ReadList) and walked by the one walk here (ForEachElement), which hands its caller
// only the elements of the kinds the operations table says the list holds: the HOST_LIST row beside
// the operation in hostmodel/HostOperations.def. An element of another kind is told to the run, the
// first time the run meets it in that list, by its name and kind (as far as it answers them), the
// list and the list's owner; it counts as an error of the run and is passed over, and the walk
// goes on. An object that one element refers to is checked the same way against the HOST_REF rows
// of the operation that gives it (CheckReferencesOfKinds).
#pragma once

#include "core/HostObjects.h"
#include "hostmodel/HostOperationTable.h"
#include "hostmodel/HostProxies.h"

#include <string_view>
#include <type_traits>

// What a list of the table holds: its HOST_LIST row.
struct HostListKinds {
    std::string_view list;  // the operation that gives it, "InteractionProxy::GetInstances"
    std::string_view kinds; // the row's Kinds
    // The operation every element of the list answers, for a row whose Kinds names one; else null.
    const HostOperation* probe;
    // The element at a 1-based index, read with the row's collection proxy (a counted reference).
    LPDISPATCH (*getAt)(LPDISPATCH collection, short index);
};

namespace hostlists {

// The operation a row's Kinds names ("PointProxy::GetX"), or null for a row of type names. Only a
// kept operation of the table that takes no argument will do: the writers ask it of each element
// anyway, so asking it first costs no call of its own.
consteval const HostOperation* ProbeOf(std::string_view kinds) {
    const std::size_t at = hostops::ProbeIndexOfKinds(kinds);
    if (at == std::size(hostops::kTable))
        return nullptr;
    if (!hostcall::IsKeptOperation(hostops::kTable[at].operation))
        throw "a list's Kinds names no kept operation";
    return &hostops::kTable[at];
}

template <class Collection>
LPDISPATCH GetAt(LPDISPATCH collection, short index) {
    Collection items;
    items.AttachDispatch(collection, FALSE);
    return items.GetAt(index);
}

// The row of a list by its operation: Row<&InteractionProxy::GetInstances>.
template <auto Operation>
struct Row;

#define HOST_PROXY(Proxy)
#define HOST_OP(Proxy, Operation, Call, Dispid, Args, Result)
#define HOST_PROXY_END(Proxy)
#define HOST_LIST(Proxy, Operation, CollectionProxy, Kinds)                                                  \
    template <>                                                                                          \
    struct Row<&Proxy::Operation> {                                                                      \
        using Collection = CollectionProxy;                                                              \
        static constexpr HostListKinds kKinds = {#Proxy "::" #Operation, Kinds, ProbeOf(Kinds),              \
                                                 &GetAt<CollectionProxy>};                                   \
    };
#include "hostmodel/HostOperations.def"
#undef HOST_LIST
#undef HOST_PROXY_END
#undef HOST_OP
#undef HOST_PROXY

// The proxy class of an operation.
template <class Operation>
struct ProxyOf;
template <class Proxy, class Result, class... Args>
struct ProxyOf<Result (Proxy::*)(Args...)> {
    using type = Proxy;
};

} // namespace hostlists

// A collection of the host as one operation of the table gave it, with the kinds of element it holds
// and its owner (the object the operation was asked of). It holds a reference to the collection and
// to the owner until it goes.
class HostList {
public:
    // No list: no elements.
    HostList() = default;
    // Takes over the reference to a collection that the row's operation gave on the owner.
    HostList(LPDISPATCH collection, LPDISPATCH owner, const HostListKinds& kinds);
    HostList(HostList&& other) noexcept;
    HostList& operator=(HostList&& other) noexcept;
    HostList(const HostList&) = delete;
    HostList& operator=(const HostList&) = delete;
    ~HostList();

    // The collection, for the reads that do not walk it.
    LPDISPATCH get() const { return m_collection; }
    explicit operator bool() const { return m_collection != nullptr; }
    // The number of elements, of every kind; 0 for no list.
    short Count() const;
    // The element at a 1-based index, of any kind (a counted reference).
    LPDISPATCH At(short index) const;
    // Whether the element is of one of the list's kinds: its type name is one of them, or, for a kind
    // written "Name+", it is one by IsClass; for a row that names an operation, it answers that
    // operation other than "Member not found.". An element of another kind is told to the run the
    // first time the run meets it in this list (RunContext::PassOverWrongKind). Any other host error
    // while its kind is asked reaches the caller as any host error does.
    bool Holds(LPDISPATCH element) const;
    // The run tells the list as the owner's rather than as the list of the object it was asked of,
    // where that object would not say whose list it is (an analysis model goes by its classifier).
    void TellAsListOf(LPDISPATCH owner);

private:
    void Release();
    void TellWrongKind(LPDISPATCH listed) const;

    LPDISPATCH m_collection = nullptr;
    LPDISPATCH m_owner = nullptr;
    const HostListKinds* m_kinds = nullptr;
};

// The list that the operation (a member of a proxy with a HOST_LIST row) gives on the owner, asked
// with the arguments; no list for no owner.
template <auto Operation, class... Args>
HostList ReadList(LPDISPATCH owner, Args... args) {
    using Proxy = typename hostlists::ProxyOf<decltype(Operation)>::type;
    if (owner == nullptr)
        return HostList();
    Proxy proxy;
    proxy.AttachDispatch(owner, FALSE);
    return HostList((proxy.*Operation)(args...), owner, hostlists::Row<Operation>::kKinds);
}

// Calls each(element) for every element of the list that it holds (HostList::Holds), index 1 to its
// count, in list order; null elements are passed over. When each gives a value, the walk ends at the
// first false. Each element is released after its call.
template <class Each>
void ForEachElement(const HostList& list, Each each) {
    const short count = list.Count();
    for (int index = 1; index <= count; ++index) {
        const HostRef element(list.At(static_cast<short>(index)));
        if (!element || !list.Holds(element.get()))
            continue;
        if constexpr (std::is_void_v<std::invoke_result_t<Each&, LPDISPATCH>>) {
            each(element.get());
        } else if (!each(element.get())) {
            return;
        }
    }
}

// How many elements of its kinds the list holds; those of other kinds are told as a walk tells them.
inline int CountHeld(const HostList& list) {
    int count = 0;
    ForEachElement(list, [&](LPDISPATCH) { ++count; });
    return count;
}

// The first element after the index with the name that the list holds (its elements of other kinds
// of that name told); null for none. Elements that answer no name are passed over. A counted
// reference.
LPDISPATCH NextNamedHeld(const HostList& list, short after, const CString& name);

// Whether the element is of the kinds of a list (HostList::Holds), told to no one.
bool IsOfKinds(LPDISPATCH element, const HostListKinds& kinds);

// From here on, every object that an operation with HOST_REF rows gives is read as a list's element
// is: one of another kind than its row allows is told to the run, the first time the run meets it
// there, by its name and kind, the reference's words and the element that refers to it (by its name
// and kind); it counts as an error of the run, and the proxy gives null in its place, so that the
// writers go on without it.
void CheckReferencesOfKinds();

// The state that encloses a vertex of a state machine (a counted reference), or null for none. An
// enclosing element of another kind than a state machine's states (an analysis state) is none: the
// vertex is then the outermost the machine's writers reach.
LPDISPATCH EnclosingState(LPDISPATCH vertex);

// The first element of the list that the operation gives on the owner with the name (the list's
// FindFirst), when the list holds it; an element of another kind of that name is told (as a walk
// tells it) and passed over to the next of the name. Null when the list holds none. A counted
// reference.
template <auto Operation>
LPDISPATCH FindNamed(LPDISPATCH owner, const CString& name) {
    const HostList list = ReadList<Operation>(owner);
    if (!list)
        return nullptr;
    typename hostlists::Row<Operation>::Collection items;
    items.AttachDispatch(list.get(), FALSE);
    const short index = items.FindFirst(name);
    if (index <= 0)
        return nullptr;
    HostRef found(items.GetAt(index));
    if (found && list.Holds(found.get()))
        return found.Detach();
    return NextNamedHeld(list, index, name);
}

// Calls each(text) for every text of a string collection, index 1 to its count, in collection order.
template <class Each>
void ForEachString(LPDISPATCH collection, Each each) {
    StringCollectionProxy texts;
    texts.AttachDispatch(collection, FALSE);
    const short count = texts.Count();
    for (int index = 1; index <= count; ++index)
        each(texts.GetAt(static_cast<short>(index)));
}
