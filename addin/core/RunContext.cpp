#include "core/RunContext.h"

#include "core/ElementPublisher.h"
#include "core/Helpers.h"
#include "core/PageFile.h"
#include "resources/ResourceIds.h"
#include "win/files.h"
#include "win/locale.h"

namespace {
RunContext* g_run = nullptr;
}

RunContext::RunContext() {
    g_run = this;
    CPageFile::StartRun();
}

RunContext::~RunContext() {
    if (g_run == this)
        g_run = nullptr;
}

RunContext* GetMainDialog() {
    return g_run;
}

void PassOverHostError(CException* error) {
    if (g_run != nullptr)
        g_run->PassOverHostError(error);
    else
        error->Delete();
}

void RunContext::MakeRealFolderOnce(const CString& folder) {
    if (m_realFolders.contains(folder))
        return;
    if (MakeRealFolder(folder))
        m_realFolders.insert(folder);
}

BOOL RunContext::SetStatusForElement(UINT kindWordId, LPCTSTR name, BOOL step) {
    CString text;
    text.Format(LoadResString(IDS_PUBLISHING_ELEMENT), static_cast<LPCTSTR>(LoadResString(kindWordId)), name);
    return SetStatus(text, step);
}

namespace {
// The name with every letter's case folded, as a file system that ignores case sees it.
CString CaseFolded(const CString& name) {
    return CString(std::string_view(FoldedCase(name.View())));
}

// The name's site path forms that the name table keeps: case folded, and case folded with
// separators and control characters as '_' (the same text when the name holds none).
std::pair<CString, CString> SitePathForms(const CString& name) {
    const CString folded = CaseFolded(name);
    return {folded, ElementPublisher::PathCharsOf(folded)};
}

// The owner of a composed name: its element's host object. 0 is the table's mark of a name the
// run made, so the value is made odd.
std::uint64_t ElementOwner(LPDISPATCH element) {
    return (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(element)) << 1) | 1;
}
} // namespace

bool RunContext::OwnsSitePaths(const CString& name, std::uint64_t owner) {
    const auto [lower, mapped] = SitePathForms(name);
    bool owns = true;
    for (const CString* form : {&lower, &mapped}) {
        const std::uint64_t key = TakenNames::Hash(*form);
        if (const std::uint64_t* taken = m_taken.Find(key))
            owns = owns && *taken == owner;
        else
            m_taken.Take(key, owner);
        if (mapped == lower)
            break;
    }
    return owns;
}

bool RunContext::SitePathsFree(const CString& name) const {
    const auto [lower, mapped] = SitePathForms(name);
    return m_taken.Find(TakenNames::Hash(lower)) == nullptr &&
           m_taken.Find(TakenNames::Hash(mapped)) == nullptr;
}

void RunContext::TakeSitePaths(const CString& name) {
    const auto [lower, mapped] = SitePathForms(name);
    m_taken.Take(TakenNames::Hash(lower), TakenNames::Generated);
    m_taken.Take(TakenNames::Hash(mapped), TakenNames::Generated);
}

CString RunContext::MakeTwinName(const CString& base, const CString& description) {
    CString stem;
    stem.Format("%s~%08x", static_cast<LPCTSTR>(base), static_cast<unsigned>(TextHash(description)));
    // Stems whose site paths read alike try the same names: they share one series.
    int& count = m_taken.LastCount(SitePathForms(stem).second);
    CString name;
    do {
        name = stem;
        if (++count > 1)
            name.AppendFormat("-%d", count);
    } while (!SitePathsFree(name));
    TakeSitePaths(name);
    return name;
}

CString RunContext::ElementDistinctName(LPDISPATCH element, const CString& composed,
                                        const std::function<CString()>& distinguishing) {
    if (OwnsSitePaths(composed, ElementOwner(element)))
        return composed;
    const auto key = std::make_pair(element, composed);
    if (const auto found = m_elementTwins.find(key); found != m_elementTwins.end())
        return found->second;

    const CString name = MakeTwinName(composed, distinguishing());
    m_elementTwins.emplace(key, name);
    return name;
}

CString RunContext::UnnamedElementName(LPDISPATCH element, const CString& composed) {
    const auto key = std::make_pair(element, composed);
    if (const auto found = m_unnamed.find(key); found != m_unnamed.end())
        return found->second;
    int& count = m_unnamedCount[CaseFolded(composed)];
    CString name;
    do {
        name.Format("%s~%d", static_cast<LPCTSTR>(composed), ++count);
    } while (!SitePathsFree(name));
    TakeSitePaths(name);
    m_unnamed.emplace(key, name);
    return name;
}

void RunContext::PassOverHostError(CException* error) {
    ++m_hostErrorsPassedOver;
    TellPassedOverError(error);
}

void RunContext::PassOverTooDeep(const CString& elementName, UINT kindWordId) {
    if (m_tooDeepTold)
        return;
    m_tooDeepTold = true;
    CString kind = LoadResString(kindWordId);
    kind.MakeLower();
    CString text;
    text.Format(LoadResString(IDS_NESTED_TOO_DEEP), static_cast<LPCTSTR>(elementName),
                static_cast<LPCTSTR>(kind), kMaxModelNesting);
    TellModelError(text);
}

void RunContext::PassOverWrongKind(const Listing& listing, const std::function<CString()>& text) {
    if (m_wrongKindsTold.insert(listing).second)
        PassOverModelError(text());
}

void RunContext::TellModelError(const CString&) {}

void RunContext::TellPassedOverError(CException* error) {
    error->Delete();
}
