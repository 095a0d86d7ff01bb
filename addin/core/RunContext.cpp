/*
 * Keeps the memory of one publish run and makes the free functions act on whichever run is
 * current. All of that memory sits in one RunState, which BeginRun replaces whole, so it must come
 * before the calls whose results the new run is to keep. Full paths of files are cut down to site
 * paths before they are recorded, and links are recorded with the place they were made from. Names
 * go through one table of taken forms: a composed name is tried first, and only a clash leads to a
 * generated one, which is then remembered for its element.
 */
#include "core/RunContext.h"

#include "core/ElementPublisher.h"
#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/PageFile.h"
#include "resources/ResourceIds.h"
#include "win/files.h"
#include "win/locale.h"

namespace {
// Borrowed, never deleted here; null until a run is constructed, so the free functions test it
// first.
RunContext* g_run = nullptr;
}

RunContext::RunContext() : m_state(std::make_unique<RunState>()) {
    g_run = this;
    CheckReferencesOfKinds();
}

RunContext::~RunContext() {
    // An older run may be destroyed after a newer one took its place; the newer one must then stay
    // current.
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

void NoteFileWritten(const CString& path) {
    if (g_run != nullptr)
        g_run->NoteFileWritten(path, false);
}

void NoteFileCopied(const CString& path) {
    if (g_run != nullptr)
        g_run->NoteFileWritten(path, true);
}

void NoteFileWithdrawn(const CString& path) {
    if (g_run != nullptr)
        g_run->NoteFileWithdrawn(path);
}

void RunContext::BeginRun(const RunNames& startNames) {
    // The new state copies the names before the old state is destroyed, so startNames may even lie
    // in the old one. References got earlier from Documents, Site, Files or PageFiles dangle after
    // this.
    m_state = std::make_unique<RunState>(startNames);
}

void RunContext::NoteFileWritten(const CString& path, bool copied) {
    CString written = path;
    NormalizePath(written, FALSE);
    const CString folder = GetOutputFolder();
    // An empty folder would match every path, and a path equal to the folder names no file in it.
    // With folder "C:/site/", "C:/site/a/b.htm" goes on as "a/b.htm".
    if (folder.IsEmpty() || written.GetLength() <= folder.GetLength() ||
        written.Left(folder.GetLength()) != folder)
        return;
    written = written.Mid(folder.GetLength());
    if (copied)
        m_state->files.NoteCopied(written);
    else
        m_state->files.NoteWritten(written);
}

void RunContext::NoteFileWithdrawn(const CString& path) {
    const CString folder = GetOutputFolder();
    CString withdrawn = path;
    NormalizePath(withdrawn, FALSE);
    if (!folder.IsEmpty() && withdrawn.GetLength() > folder.GetLength() &&
        withdrawn.Left(folder.GetLength()) == folder)
        m_state->files.Withdraw(withdrawn.Mid(folder.GetLength()));
}

void RunContext::WithdrawFilesGone() {
    const CString folder = GetOutputFolder();
    // Gathered first and withdrawn after the walk, so the record does not change while it is being
    // walked.
    std::vector<CString> gone;
    m_state->files.ForEachWritten([&](std::string_view sitePath) {
        if (!FileExists(folder + CString(sitePath)))
            gone.emplace_back(sitePath);
    });
    for (const CString& sitePath : gone)
        m_state->files.Withdraw(sitePath);
}

void RunContext::NoteLinked(const CString& sitePath) {
    WrittenFiles::Place* from = m_state->files.NoteLinked(sitePath);
    if (from == nullptr)
        return;
    // The place is the file the writers write into now (its whole path; its site path is made only
    // for a page that is told). A writer may make a link before it opens the page it goes into:
    // the element the run is at stands for the place then.
    if (const CString* path = CPageFile::InnermostOpenPath()) {
        *from = {*path, true};
    } else if (m_state->kindAtWork != 0) {
        from->text.Format(LoadResString(IDS_LINKED_FROM_ELEMENT),
                          static_cast<LPCTSTR>(LoadResString(m_state->kindAtWork)),
                          static_cast<LPCTSTR>(m_state->nameAtWork));
    }
}

CString RunContext::PlaceText(const WrittenFiles::Place& place) const {
    if (!place.isFile)
        return place.text.IsEmpty() ? LoadResString(IDS_LINKED_FROM_UNKNOWN) : place.text;
    CString file = place.text;
    NormalizePath(file, FALSE);
    // A file outside the output folder keeps its whole path in the text.
    const CString folder = GetOutputFolder();
    CString text;
    text.Format(
        LoadResString(IDS_LINKED_FROM_FILE),
        static_cast<LPCTSTR>(file.Left(folder.GetLength()) == folder ? file.Mid(folder.GetLength()) : file));
    return text;
}

void RunContext::MakeRealFolderOnce(const CString& folder) {
    if (m_state->realFolders.contains(folder))
        return;
    if (MakeRealFolder(folder))
        m_state->realFolders.insert(folder);
}

BOOL RunContext::SetStatusForElement(UINT kindWordId, LPCTSTR name, BOOL step) {
    // Noted before SetStatus and whatever it returns, because NoteLinked falls back on this
    // element when no page is open.
    m_state->kindAtWork = kindWordId;
    m_state->nameAtWork = name;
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
    // Folding comes before mapping: "A/B" gives "a/b" and "a_b", while "Ab" gives "ab" twice.
    const CString folded = CaseFolded(name);
    return {folded, ElementPublisher::PathCharsOf(folded)};
}

// The owner of a composed name: its element's host object. 0 is the table's mark of a name the
// run made, so the value is made odd.
std::uint64_t ElementOwner(LPDISPATCH element) {
    // An object at 0x1000 becomes 0x2001, and even a null one becomes 1, never 0.
    return (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(element)) << 1) | 1;
}
} // namespace

bool RunContext::OwnsSitePaths(const CString& name, std::uint64_t owner) {
    const auto [lower, mapped] = SitePathForms(name);
    // Both forms are visited even after one proves foreign, so a false result can still leave the
    // other form taken for this owner. If one element holds "a_b" and another asks for "A/B", the
    // second gets false but now owns "a/b".
    bool owns = true;
    for (const CString* form : {&lower, &mapped}) {
        const std::uint64_t key = TakenNames::Hash(*form);
        if (const std::uint64_t* taken = m_state->names.taken.Find(key))
            owns = owns && *taken == owner;
        else
            m_state->names.taken.Take(key, owner);
        if (mapped == lower)
            break;
    }
    return owns;
}

bool RunContext::SitePathsFree(const CString& name) const {
    // Names are looked up by hash, so two that share one merely make a free name read as taken,
    // and the caller tries its next count.
    const auto [lower, mapped] = SitePathForms(name);
    return m_state->names.taken.Find(TakenNames::Hash(lower)) == nullptr &&
           m_state->names.taken.Find(TakenNames::Hash(mapped)) == nullptr;
}

void RunContext::TakeSitePaths(const CString& name) {
    const auto [lower, mapped] = SitePathForms(name);
    m_state->names.taken.Take(TakenNames::Hash(lower), TakenNames::Generated);
    m_state->names.taken.Take(TakenNames::Hash(mapped), TakenNames::Generated);
}

CString RunContext::MakeTwinName(const CString& base, const CString& description) {
    CString stem;
    stem.Format("%s~%08x", static_cast<LPCTSTR>(base), static_cast<unsigned>(TextHash(description)));
    // Stems whose site paths read alike try the same names: they share one series.
    int& count = m_state->names.taken.LastCount(SitePathForms(stem).second);
    CString name;
    // The count carries on from the last call of the series, so names already given are not tried
    // again. From a count of 0 the first try is the bare stem, the second ends in "-2".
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
    // The composed name stays foreign on later calls too, so without this lookup each call would
    // make the element another twin.
    const auto key = std::make_pair(element, composed);
    if (const auto found = m_state->names.elementTwins.find(key); found != m_state->names.elementTwins.end())
        return found->second;

    const CString name = MakeTwinName(composed, distinguishing());
    m_state->names.elementTwins.emplace(key, name);
    return name;
}

CString RunContext::UnnamedElementName(LPDISPATCH element, const CString& composed) {
    const auto key = std::make_pair(element, composed);
    if (const auto found = m_state->names.unnamed.find(key); found != m_state->names.unnamed.end())
        return found->second;
    // Composed names that differ only in case share a count: "Op" takes "Op~1", then "op" for
    // another element takes "op~2".
    int& count = m_state->names.unnamedCount[CaseFolded(composed)];
    CString name;
    do {
        name.Format("%s~%d", static_cast<LPCTSTR>(composed), ++count);
    } while (!SitePathsFree(name));
    TakeSitePaths(name);
    m_state->names.unnamed.emplace(key, name);
    return name;
}

void RunContext::PassOverHostError(CException* error) {
    // Counted outside the virtual call, so an override cannot miss it; the error is gone once that
    // call returns.
    ++m_state->hostErrorsPassedOver;
    TellPassedOverError(error);
}

void RunContext::PassOverTooDeep(const CString& elementName, UINT kindWordId) {
    if (m_state->tooDeepTold)
        return;
    m_state->tooDeepTold = true;
    CString kind = LoadResString(kindWordId);
    kind.MakeLower();
    CString text;
    text.Format(LoadResString(IDS_NESTED_TOO_DEEP), static_cast<LPCTSTR>(elementName),
                static_cast<LPCTSTR>(kind), kMaxModelNesting);
    TellModelError(text);
}

void RunContext::PassOverWrongKind(const Listing& listing, const std::function<CString()>& text) {
    // The list's name is compared by its address, not its text, so a caller must pass the same
    // pointer each time for a repeat to be recognised.
    if (m_state->wrongKindsTold.insert(listing).second)
        PassOverModelError(text());
}

void RunContext::TellModelError(const CString&) {}

void RunContext::TellPassedOverError(CException* error) {
    error->Delete();
}
