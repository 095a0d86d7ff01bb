#include "core/HostCollections.h"

#include "core/Helpers.h"
#include "core/ModelIndexes.h"
#include "core/RunContext.h"
#include "core/RunningHost.h"
#include "resources/ResourceIds.h"

#include <algorithm>
#include <cctype>
#include <span>
#include <string_view>
#include <unordered_map>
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

// Whether a word joins the next with a hyphen: "sub-packages", "add-ins".
bool TakesHyphen(const CString& word) {
    return word == "sub" || word == "add";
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
            words += TakesHyphen(words) ? '-' : ' ';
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

// Runs the question; false when the object does not answer it ("Member not found."). Any other
// host error reaches the caller.
template <class Question>
bool Answers(Question question) {
    try {
        question();
        return true;
    } catch (COleException* error) {
        if (error->m_sc != DISP_E_MEMBERNOTFOUND)
            throw;
        error->Delete();
        return false;
    }
}

// Asks the element an operation of the table that takes no argument, as the operation's proxy
// asks it: a kept answer where the run keeps one, so that the proxy's own call later finds it.
template <class R>
R AskOperation(LPDISPATCH element, const HostOperation& operation) {
    COleDispatchDriver driver(element, FALSE);
    return hostcall::Answer<R, true>(driver, operation.dispid, [&] {
        return operation.call == HostCallKind::kGET ? hostcall::Get<R>(driver, operation.dispid)
                                                    : hostcall::Method<R>(driver, operation.dispid, nullptr);
    });
}

// Whether the element answers the operation (one of the table without arguments).
bool AnswersOperation(LPDISPATCH element, const HostOperation& operation) {
    return Answers([&] {
        switch (operation.result) {
        case HostResultKind::kSTRING:
            AskOperation<CString>(element, operation);
            break;
        case HostResultKind::kOBJECT:
            HostRef(AskOperation<LPDISPATCH>(element, operation));
            break;
        case HostResultKind::kBOOL:
            AskOperation<BOOL>(element, operation);
            break;
        case HostResultKind::kSHORT:
            AskOperation<short>(element, operation);
            break;
        case HostResultKind::kVOID:
            break;
        }
    });
}

// The operations the lists of the table name for their elements (null for a list of type names).
constexpr const HostOperation* kProbes[] = {
#define HOST_PROXY(Proxy)
#define HOST_OP(Proxy, Operation, Call, Dispid, Args, Result)
#define HOST_PROXY_END(Proxy)
#define HOST_LIST(Proxy, Operation, CollectionProxy, Kinds) hostlists::ProbeOf(Kinds),
#include "hostmodel/HostOperations.def"
#undef HOST_LIST
#undef HOST_PROXY_END
#undef HOST_OP
#undef HOST_PROXY
};

// An element as the run tells it: its kind and name, as far as it answers them.
struct Description {
    CString kind;
    CString name;
    bool kindKnown = false;
    bool named = false;
};

// A model element by its type name and name. One that answers no type name (a point, a property
// setting, a document, an add-in) by the kind of its proxy ("PropertyProxy": a "Property") whose
// operation of a list of the table it answers, and by that proxy's name where it has one.
Description Describe(LPDISPATCH element) {
    Description description;
    description.kindKnown =
        Answers([&] { description.kind = Ask<ModelElementProxy>(element, &ModelElementProxy::GetTypeName); });
    if (description.kindKnown) {
        description.named =
            Answers([&] { description.name = Ask<ModelElementProxy>(element, &ModelElementProxy::GetName); });
        return description;
    }
    const auto* const probes = std::begin(kProbes);
    for (const auto* each = probes; each != std::end(kProbes); ++each) {
        const HostOperation* probe = *each;
        if (probe == nullptr || std::find(probes, each, probe) != each || !AnswersOperation(element, *probe))
            continue; // no probe, one asked before, or not this element's
        std::string_view kind = probe->proxy;
        kind.remove_suffix(std::string_view("Proxy").size());
        description.kind = CString(kind.data(), static_cast<int>(kind.size()));
        description.kindKnown = true;
        if (const HostOperation* name = FindHostOperation(probe->proxy, "GetName"))
            description.named = Answers([&] { description.name = AskOperation<CString>(element, *name); });
        break;
    }
    return description;
}

// Whether the element's type name is one of the kinds, or, for a kind written "Name+", IsClass
// says it is one. An element that answers neither question (a point, a property setting, a view
// asked IsClass) is of none of them.
bool IsOfKindsNamed(LPDISPATCH element, std::string_view kinds) {
    ModelElementProxy proxy;
    proxy.AttachDispatch(element, FALSE);
    bool holds = false;
    Answers([&] {
        const CString typeName = proxy.GetTypeName();
        bool withSubKinds = false;
        ForEachKind(kinds, [&](std::string_view kind, bool subKinds) {
            holds = holds || std::string_view(typeName) == kind;
            withSubKinds = withSubKinds || subKinds;
        });
        if (!holds && withSubKinds) {
            ForEachKind(kinds, [&](std::string_view kind, bool subKinds) {
                holds = holds || (subKinds && proxy.IsClass(CString(kind.data(), static_cast<int>(kind.size()))));
            });
        }
    });
    return holds;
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

bool IsOfKinds(LPDISPATCH element, const HostListKinds& kinds) {
    return kinds.probe ? AnswersOperation(element, *kinds.probe) : IsOfKindsNamed(element, kinds.kinds);
}

namespace {

// The operation that Kinds names ("EnumValueProxy::GetValue"), or null for Kinds of type names.
const HostOperation* ProbeNamed(std::string_view kinds) {
    const std::size_t colons = kinds.find("::");
    return colons == std::string_view::npos ? nullptr
                                            : FindHostOperation(kinds.substr(0, colons), kinds.substr(colons + 2));
}

// The row of a reference for the object asked: the one that names its type among its owners, else
// the one for all owners; null when none is (the answer is then taken as it comes).
const HostReference* RowFor(LPDISPATCH asked, std::span<const HostReference> rows) {
    if (rows.size() == 1 && rows.front().owners.empty())
        return &rows.front();
    CString typeName;
    Answers([&] { typeName = Ask<ModelElementProxy>(asked, &ModelElementProxy::GetTypeName); });
    const HostReference* forAll = nullptr;
    for (const HostReference& row : rows) {
        if (row.owners.empty())
            forAll = &row;
        bool named = false;
        ForEachKind(row.owners, [&](std::string_view owner, bool) { named = named || owner == typeName.View(); });
        if (named)
            return &row;
    }
    return forAll;
}

// The element that refers to another: "uses", a LogicalPackageDependency; as far as it answers its
// name and kind.
CString ReferringPhrase(LPDISPATCH asked) {
    Description owner = Describe(asked);
    if (owner.named)
        Answers([&] { owner.name = OwnerName(asked); });
    CString phrase;
    if (owner.named)
        phrase.Format(LoadResString(TakesAn(owner.kind) ? IDS_NAMED_OF_KIND_AN : IDS_NAMED_OF_KIND),
                      static_cast<LPCTSTR>(owner.name), static_cast<LPCTSTR>(owner.kind));
    else if (owner.kindKnown)
        phrase.Format(LoadResString(TakesAn(owner.kind) ? IDS_OF_KIND_AN : IDS_OF_KIND),
                      static_cast<LPCTSTR>(owner.kind));
    else
        phrase = LoadResString(IDS_AN_ELEMENT);
    return phrase;
}

// Tells the run, the first time it meets it there, that the element the asked object refers to by
// the row's operation is of another kind.
void TellWrongReference(LPDISPATCH asked, const HostReference& row, LPDISPATCH answer) {
    RunContext* run = GetMainDialog();
    if (run == nullptr)
        return;
    run->PassOverWrongKind({asked, row.name.data(), answer}, [&] {
        const CString words = ListWords(row.name);
        const CString referring = ReferringPhrase(asked);
        const Description element = Describe(answer);
        CString text;
        if (element.named)
            text.Format(LoadResString(TakesAn(element.kind) ? IDS_WRONG_KIND_REFERENCE_AN : IDS_WRONG_KIND_REFERENCE),
                        static_cast<LPCTSTR>(element.name), static_cast<LPCTSTR>(element.kind),
                        static_cast<LPCTSTR>(words), static_cast<LPCTSTR>(referring));
        else if (element.kindKnown)
            text.Format(LoadResString(TakesAn(element.kind) ? IDS_WRONG_KIND_REFERENCE_NO_NAME_AN
                                                            : IDS_WRONG_KIND_REFERENCE_NO_NAME),
                        static_cast<LPCTSTR>(element.kind), static_cast<LPCTSTR>(words),
                        static_cast<LPCTSTR>(referring));
        else
            text.Format(LoadResString(IDS_OTHER_KIND_REFERENCE), static_cast<LPCTSTR>(words),
                        static_cast<LPCTSTR>(referring));
        return text;
    });
}

// The check of every object a proxy's operation with HOST_REF rows gives (hostcall::ReferenceCheck).
LPDISPATCH CheckReferenceKind(LPDISPATCH asked, std::span<const HostReference> rows, LPDISPATCH answer) {
    HostRef held(answer);
    const HostReference* row = RowFor(asked, rows);
    if (row == nullptr || IsOfKinds(answer, row->kinds))
        return held.Detach();
    TellWrongReference(asked, *row, answer);
    return nullptr;
}

} // namespace

bool IsOfKinds(LPDISPATCH element, std::string_view kinds) {
    // Each row's Kinds is a text of the table: its operation is looked for once.
    static std::unordered_map<const char*, const HostOperation*> probes;
    const auto [at, fresh] = probes.try_emplace(kinds.data(), nullptr);
    if (fresh)
        at->second = ProbeNamed(kinds);
    return at->second ? AnswersOperation(element, *at->second) : IsOfKindsNamed(element, kinds);
}

void CheckReferencesOfKinds() {
    hostcall::SetReferenceCheck(&CheckReferenceKind);
}

LPDISPATCH NextNamedHeld(const HostList& list, short after, const CString& name) {
    const short count = list.Count();
    for (int index = after + 1; index <= count; ++index) {
        HostRef element(list.At(static_cast<short>(index)));
        CString elementName;
        if (element && Answers([&] { elementName = Ask<ModelElementProxy>(element.get(), &ModelElementProxy::GetName); }) &&
            elementName == name && list.Holds(element.get()))
            return element.Detach();
    }
    return nullptr;
}

LPDISPATCH EnclosingState(LPDISPATCH vertex) {
    HostRef parent(Ask<StateVertexProxy>(vertex, &StateVertexProxy::GetParentState));
    return parent && IsOfKinds(parent.get(), hostlists::Row<&StateProxy::GetSubstates>::kKinds) ? parent.Detach()
                                                                                               : nullptr;
}

bool HostList::Holds(LPDISPATCH element) const {
    if (m_kinds == nullptr)
        return true;
    if (IsOfKinds(element, *m_kinds))
        return true;
    TellWrongKind(element);
    return false;
}

void HostList::TellWrongKind(LPDISPATCH listed) const {
    RunContext* run = GetMainDialog();
    if (run == nullptr)
        return;
    run->PassOverWrongKind({m_owner, m_kinds->list.data(), listed}, [&] {
        // The list, and whose it is as far as the owner answers its name.
        CString owner;
        const bool ownerNamed = m_owner != nullptr && Answers([&] { owner = OwnerName(m_owner); });
        CString list;
        if (ownerNamed)
            list.Format(LoadResString(IDS_LIST_OF), static_cast<LPCTSTR>(ListWords(m_kinds->list)),
                        static_cast<LPCTSTR>(owner));
        else
            list.Format(LoadResString(IDS_LIST_OF_NO_NAME), static_cast<LPCTSTR>(ListWords(m_kinds->list)));
        // The element by its name and kind, as far as it answers them.
        const Description element = Describe(listed);
        CString text;
        if (element.named)
            text.Format(LoadResString(TakesAn(element.kind) ? IDS_WRONG_KIND_LEFT_OUT_AN : IDS_WRONG_KIND_LEFT_OUT),
                        static_cast<LPCTSTR>(element.name), static_cast<LPCTSTR>(element.kind),
                        static_cast<LPCTSTR>(list));
        else if (element.kindKnown)
            text.Format(LoadResString(TakesAn(element.kind) ? IDS_WRONG_KIND_NO_NAME_LEFT_OUT_AN
                                                            : IDS_WRONG_KIND_NO_NAME_LEFT_OUT),
                        static_cast<LPCTSTR>(element.kind), static_cast<LPCTSTR>(list));
        else
            text.Format(LoadResString(IDS_OTHER_KIND_LEFT_OUT), static_cast<LPCTSTR>(list));
        return text;
    });
}
