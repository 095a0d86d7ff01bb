#include "core/HostCollections.h"

#include "core/Helpers.h"
#include "core/ModelIndexes.h"
#include "core/RunContext.h"
#include "core/RunningHost.h"
#include "resources/ResourceIds.h"

#include <cctype>
#include <utility>

namespace {

// Calls each(name, withSubKinds) for every kind of a row's Kinds.
template <class Each>
void ForEachKind(std::string_view kinds, Each each) {
    while (!kinds.empty()) {
        const std::size_t blank = kinds.find(' ');
        std::string_view word = kinds.substr(0, blank);
        kinds = blank == std::string_view::npos ? std::string_view() : kinds.substr(blank + 1);
        if (word.empty())
            continue;
        const bool withSubKinds = word.back() == '+';
        if (withSubKinds)
            word.remove_suffix(1);
        each(word, withSubKinds);
    }
}

// The words a list goes by, from the operation that gives it: "GetContainedMessages" lists the
// "contained messages", "GetSubPackages" the "sub-packages", "GetAllStates" and "GetRelationsOf"
// the "states" and "relations".
CString ListWords(std::string_view list) {
    std::string_view operation = list.substr(list.rfind(':') + 1);
    for (const std::string_view word : {"Get", "All"}) {
        if (operation.substr(0, word.size()) == word && operation.size() > word.size() &&
            std::isupper(static_cast<unsigned char>(operation[word.size()])))
            operation.remove_prefix(word.size());
    }
    if (operation.ends_with("Of"))
        operation.remove_suffix(2);
    CString words;
    for (const char c : operation) {
        if (std::isupper(static_cast<unsigned char>(c)) && !words.IsEmpty())
            words += words == "sub" ? '-' : ' ';
        words += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return words;
}

// The name the run tells a list's owner by: its own, but a state machine goes by the name of the
// classifier whose machine it is.
CString OwnerName(LPDISPATCH owner) {
    if (Ask<ModelElementProxy>(owner, &ModelElementProxy::GetTypeName) == "StateMachine") {
        const HostRef classifier(ClassifierOfMachine(RunningModel(), owner));
        if (classifier)
            return Ask<ModelElementProxy>(classifier.get(), &ModelElementProxy::GetName);
    }
    return Ask<ModelElementProxy>(owner, &ModelElementProxy::GetName);
}

// Whether a kind's name is said with "an": it begins with a vowel sound.
bool TakesAn(const CString& kind) {
    if (kind.IsEmpty())
        return false;
    const char first = kind[0];
    return first == 'A' || first == 'E' || first == 'I' || first == 'O' ||
           (first == 'U' && kind.GetLength() > 1 && kind[1] == 'n');
}

} // namespace

HostList::HostList(LPDISPATCH collection, LPDISPATCH owner, const HostListKinds& kinds)
    : m_collection(collection), m_owner(owner), m_kinds(&kinds) {
    if (m_owner != nullptr)
        m_owner->AddRef();
}

HostList::HostList(HostList&& other) noexcept
    : m_collection(std::exchange(other.m_collection, nullptr)), m_owner(std::exchange(other.m_owner, nullptr)),
      m_kinds(other.m_kinds) {}

HostList& HostList::operator=(HostList&& other) noexcept {
    if (this != &other) {
        Release();
        m_collection = std::exchange(other.m_collection, nullptr);
        m_owner = std::exchange(other.m_owner, nullptr);
        m_kinds = other.m_kinds;
    }
    return *this;
}

HostList::~HostList() {
    Release();
}

void HostList::Release() {
    if (m_collection != nullptr)
        m_collection->Release();
    if (m_owner != nullptr)
        m_owner->Release();
    m_collection = m_owner = nullptr;
}

short HostList::Count() const {
    return m_collection ? Ask<CollectionProxy>(m_collection, &CollectionProxy::Count) : 0;
}

void HostList::TellAsListOf(LPDISPATCH owner) {
    if (owner != nullptr)
        owner->AddRef();
    if (m_owner != nullptr)
        m_owner->Release();
    m_owner = owner;
}

LPDISPATCH HostList::At(short index) const {
    return m_kinds->getAt(m_collection, index);
}

bool HostList::Holds(LPDISPATCH element) const {
    if (m_kinds == nullptr || m_kinds->kinds.empty())
        return true;
    ModelElementProxy proxy;
    proxy.AttachDispatch(element, FALSE);
    const CString typeName = proxy.GetTypeName();
    bool holds = false;
    bool withSubKinds = false;
    ForEachKind(m_kinds->kinds, [&](std::string_view kind, bool subKinds) {
        holds = holds || std::string_view(typeName) == kind;
        withSubKinds = withSubKinds || subKinds;
    });
    if (!holds && withSubKinds) {
        ForEachKind(m_kinds->kinds, [&](std::string_view kind, bool subKinds) {
            holds = holds || (subKinds && proxy.IsClass(CString(kind.data(), static_cast<int>(kind.size()))));
        });
    }
    if (!holds)
        TellWrongKind(element, typeName);
    return holds;
}

void HostList::TellWrongKind(LPDISPATCH element, const CString& typeName) const {
    RunContext* run = GetMainDialog();
    if (run == nullptr)
        return;
    run->PassOverWrongKind({m_owner, m_kinds->list.data(), element}, [&] {
        const CString owner = m_owner ? OwnerName(m_owner) : CString();
        CString text;
        text.Format(LoadResString(TakesAn(typeName) ? IDS_WRONG_KIND_LEFT_OUT_AN : IDS_WRONG_KIND_LEFT_OUT),
                    static_cast<LPCTSTR>(Ask<ModelElementProxy>(element, &ModelElementProxy::GetName)),
                    static_cast<LPCTSTR>(typeName), static_cast<LPCTSTR>(ListWords(m_kinds->list)),
                    static_cast<LPCTSTR>(owner));
        return text;
    });
}
