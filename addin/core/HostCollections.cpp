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

// The words a list or a reference goes by, from the operation that gives it: "GetContainedMessages"
// lists the "contained messages", "GetSubPackages" the "sub-packages", "GetAllStates" and
// "GetRelationsOf" the "states" and "relations"; "GetDataClass" gives the "data class".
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

// Whether the host lacks the member that the question (a type name, a type test) asks: the model,
// which answers both, does not answer it either.
template <class Question>
bool HostLacks(Question question) {
    const LPDISPATCH model = RunningModel();
    return model != nullptr && !Answers([&] { question(model); });
}

// Whether the element's type name is one of the kinds, or, for a kind written "Name+", IsClass
// says it is one. An element that answers neither question (a point, a property setting, a view
// asked IsClass) is of none of them. Where the host lacks the type name (an older host), IsClass
// tells the kinds as far as it can (a sub-kind passes for its kind); where it lacks both, no kind
// can be told from another, and the element is taken as it comes.
bool IsOfKindsNamed(LPDISPATCH element, std::string_view kinds) {
    ModelElementProxy proxy;
    proxy.AttachDispatch(element, FALSE);
    // Whether IsClass says the element is one of the kinds (of every kind, or of those written
    // "Name+"), into holds; false where the element does not answer it.
    bool holds = false;
    const auto isClass = [&](bool everyKind) {
        return Answers([&] {
            ForEachKind(kinds, [&](std::string_view kind, bool subKinds) {
                if (!holds && (everyKind || subKinds))
                    holds = proxy.IsClass(CString(kind.data(), static_cast<int>(kind.size())));
            });
        });
    };
    const auto hostLacksIsClass = [] {
        return HostLacks([](LPDISPATCH model) { ModelElementProxy(model, FALSE).IsClass("Model"); });
    };
    CString typeName;
    if (!Answers([&] { typeName = proxy.GetTypeName(); }))
        return isClass(true) ? holds : hostLacksIsClass();
    bool withSubKinds = false;
    ForEachKind(kinds, [&](std::string_view kind, bool subKinds) {
        holds = holds || std::string_view(typeName) == kind;
        withSubKinds = withSubKinds || subKinds;
    });
    if (holds || !withSubKinds)
        return holds;
    return isClass(false) ? holds : hostLacksIsClass();
}

// Whether the element is of the Kinds of a row of the table: it answers the row's operation, or its
// type is one of the row's type names.
bool IsOfKinds(LPDISPATCH element, std::string_view kinds, const HostOperation* probe) {
    return probe ? AnswersOperation(element, *probe) : IsOfKindsNamed(element, kinds);
}

// Whether a kind's name is said with "an": it begins with a vowel sound.
bool TakesAn(const CString& kind) {
    if (kind.IsEmpty())
        return false;
    const char first = kind[0];
    return first == 'A' || first == 'E' || first == 'I' || first == 'O' ||
           (first == 'U' && kind.GetLength() > 1 && kind[1] == 'n');
}

// The texts that tell an element as far as it answers its name and kind: by both (its kind said with
// "a", or with "an"), by its kind alone (the same two), or by neither.
struct DescribingTexts {
    UINT named;
    UINT namedAn;
    UINT kindOnly;
    UINT kindOnlyAn;
    UINT neither;
};

// The text that fits the element, filled with its name and kind as far as it answers them, then
// with the further texts.
template <class... More>
CString DescribedText(const Description& element, const DescribingTexts& texts, const More&... more) {
    CString text;
    if (element.named)
        text.Format(LoadResString(TakesAn(element.kind) ? texts.namedAn : texts.named),
                    static_cast<LPCTSTR>(element.name), static_cast<LPCTSTR>(element.kind),
                    static_cast<LPCTSTR>(more)...);
    else if (element.kindKnown)
        text.Format(LoadResString(TakesAn(element.kind) ? texts.kindOnlyAn : texts.kindOnly),
                    static_cast<LPCTSTR>(element.kind), static_cast<LPCTSTR>(more)...);
    else
        text.Format(LoadResString(texts.neither), static_cast<LPCTSTR>(more)...);
    return text;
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
    return IsOfKinds(element, kinds.kinds, kinds.probe);
}

namespace {

// The row of a reference for the object asked: the one that names its type among its owners, else
// the one for all owners; null when none is (the answer is then taken as it comes). Where the host
// lacks the type name, the type test tells the owner's kind.
const HostReference* RowFor(LPDISPATCH asked, std::span<const HostReference> rows) {
    if (rows.size() == 1 && rows.front().owners.empty())
        return &rows.front();
    ModelElementProxy proxy;
    proxy.AttachDispatch(asked, FALSE);
    CString typeName;
    const bool typed = Answers([&] { typeName = proxy.GetTypeName(); });
    const HostReference* forAll = nullptr;
    for (const HostReference& row : rows) {
        if (row.owners.empty())
            forAll = &row;
        bool named = false;
        ForEachKind(row.owners, [&](std::string_view owner, bool) {
            const CString kind(owner.data(), static_cast<int>(owner.size()));
            if (named)
                return;
            if (typed)
                named = typeName == kind;
            else
                Answers([&] { named = proxy.IsClass(kind); });
        });
        if (named)
            return &row;
    }
    return forAll;
}

// Tells the run, the first time it meets it there, that the element the asked object refers to by
// the row's operation is of another kind: the element, the reference's words and the element that
// refers to it ("uses", a LogicalPackageDependency), each as far as it answers its name and kind.
void TellWrongReference(LPDISPATCH asked, const HostReference& row, LPDISPATCH answer) {
    RunContext* run = GetMainDialog();
    if (run == nullptr)
        return;
    run->PassOverWrongKind({asked, row.name.data(), answer}, [&] {
        Description owner = Describe(asked);
        if (owner.named)
            Answers([&] { owner.name = OwnerName(asked); });
        const CString referring = DescribedText(
            owner, {IDS_NAMED_OF_KIND, IDS_NAMED_OF_KIND_AN, IDS_OF_KIND, IDS_OF_KIND_AN, IDS_AN_ELEMENT});
        return DescribedText(Describe(answer),
                             {IDS_WRONG_KIND_REFERENCE, IDS_WRONG_KIND_REFERENCE_AN,
                              IDS_WRONG_KIND_REFERENCE_NO_NAME, IDS_WRONG_KIND_REFERENCE_NO_NAME_AN,
                              IDS_OTHER_KIND_REFERENCE},
                             ListWords(row.name), referring);
    });
}

// The check of every object a proxy's operation with HOST_REF rows gives (hostcall::ReferenceCheck).
LPDISPATCH CheckReferenceKind(LPDISPATCH asked, std::span<const HostReference> rows, LPDISPATCH answer) {
    HostRef held(answer);
    const HostReference* row = RowFor(asked, rows);
    if (row == nullptr || IsOfKinds(answer, row->kinds, row->probe))
        return held.Detach();
    TellWrongReference(asked, *row, answer);
    return nullptr;
}

} // namespace

void CheckReferencesOfKinds() {
    hostcall::SetReferenceCheck(&CheckReferenceKind);
}

LPDISPATCH NextNamedHeld(const HostList& list, short after, const CString& name) {
    const short count = list.Count();
    for (int index = after + 1; index <= count; ++index) {
        HostRef element(list.At(static_cast<short>(index)));
        CString elementName;
        const bool named = element && Answers([&] {
                               elementName =
                                   Ask<ModelElementProxy>(element.get(), &ModelElementProxy::GetName);
                           });
        if (named && elementName == name && list.Holds(element.get()))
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
        return DescribedText(Describe(listed),
                             {IDS_WRONG_KIND_LEFT_OUT, IDS_WRONG_KIND_LEFT_OUT_AN,
                              IDS_WRONG_KIND_NO_NAME_LEFT_OUT, IDS_WRONG_KIND_NO_NAME_LEFT_OUT_AN,
                              IDS_OTHER_KIND_LEFT_OUT},
                             list);
    });
}
