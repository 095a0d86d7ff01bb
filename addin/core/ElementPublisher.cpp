/*
 * Works out where an element's pages lie in the site and opens the files there. The folder is
 * gathered with PrependFolder, and GetPageStem joins it with the page prefix and the unique name;
 * FullOutputPath turns such a site path into a path on disk and makes its folders. The run, where
 * there is one, supplies the output folder and the site map that names folders and stems; without
 * one the natural names are used.
 */
#include "core/ElementPublisher.h"

#include "core/Helpers.h"
#include "core/PageFile.h"
#include "core/RunContext.h"
#include "core/SiteMap.h"
#include "hostmodel/HostProxies.h"
#include "resources/ResourceIds.h"
#include "win/files.h"


namespace {
// Whether a site path would lead out of the site's folder or nowhere: an absolute path, or a level
// that is empty, "." or "..".
bool LeavesTheSite(const CString& site) {
    if (site.IsEmpty() || site[0] == '/')
        return true;
    int start = 0;
    for (int slash = site.Find('/');; slash = site.Find('/', start)) {
        const CString level = site.Mid(start, (slash < 0 ? site.GetLength() : slash) - start);
        // An empty level is refused between slashes, as in "a//b", but allowed at the end, so the
        // folder "a/b/" passes.
        if ((level.IsEmpty() && slash >= 0) || level == "." || level == "..")
            return true;
        if (slash < 0)
            return false;
        start = slash + 1;
    }
}

CString OutputFolderOf(const RunContext* run) {
    return run ? run->GetOutputFolder() : CString();
}

// A folder that cannot be made shows up as a page file that cannot be written. A symbolic link in
// a folder's place is replaced by the folder: nothing is written outside the output folder.
void CreateMissingFolder(RunContext* run, const CString& folder) {
    if (run)
        run->MakeRealFolderOnce(folder);
    else
        MakeRealFolder(folder);
}
} // namespace

ElementPublisher::ElementPublisher(LPDISPATCH element) : m_element(element), m_run(GetMainDialog()) {
    // The destructor gives this reference back, so the element stays alive as long as its
    // publisher; it must not be null.
    m_element->AddRef();
}

ElementPublisher::~ElementPublisher() {
    m_element->Release();
}

void ElementPublisher::CreateFolders() const {
    const CString output = OutputFolderOf(m_run);
    for (int slash = m_folder.Find('/'); slash >= 0; slash = m_folder.Find('/', slash + 1))
        CreateMissingFolder(m_run, output + m_folder.Left(slash + 1));
}

CString ElementPublisher::FullOutputPath(const CString& path) const {
    const CString output = OutputFolderOf(m_run);
    CString site = path;
    NormalizePath(site, FALSE);
    // Site paths and full paths are both taken: under "C:/Out/", "C:/Out/Pkg/A.htm" and
    // "Pkg/A.htm" both become "C:/Out/pkg/a.htm". The prefix is cut off before lowering, so the
    // output folder keeps its case.
    if (site.GetLength() >= output.GetLength() && site.Left(output.GetLength()) == output)
        site = site.Mid(output.GetLength());
    site.MakeLower();
    if (LeavesTheSite(site)) {
        // Nothing is joined outside the site's folder: the writer's file is not written.
        if (m_run) {
            CString text;
            text.Format(LoadResString(IDS_PATH_LEAVES_SITE), static_cast<LPCTSTR>(site));
            m_run->PassOverModelError(text);
        }
        return CString();
    }
    for (int slash = site.Find('/'); slash >= 0; slash = site.Find('/', slash + 1))
        CreateMissingFolder(m_run, output + site.Left(slash + 1));
    return output + site;
}

BOOL ElementPublisher::OpenPageFile(CPageFile& file, const CString& path, BOOL append) const {
    // With append, modeNoTruncate keeps what the file already holds and modeCreate makes it if it
    // is missing; without append the old content is dropped.
    const UINT flags = append ? CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite
                              : CFile::modeCreate | CFile::modeWrite;
    const CString full = FullOutputPath(path);
    if (full.IsEmpty())
        return FALSE;
    const BOOL opened = file.Open(full, flags, nullptr);
    if (append && opened)
        file.SetAppend();
    return opened;
}

void ElementPublisher::PrependFolder(const CString& text) {
    CString level = text;
    NormalizePath(level, TRUE);
    level.MakeLower();
    // The folder has to end in a slash, since names are joined to it directly. Calls go from the
    // inner level outwards: "Sub" and then "Top" give "top/sub/".
    if (level.IsEmpty() || level[level.GetLength() - 1] != '/')
        level += "/";
    m_folder = level + m_folder;
}

CString ElementPublisher::GetParentFolder() const {
    if (m_run)
        return m_run->Site().ParentFolderOf(m_folder);
    return SiteMap::NaturalParentFolder(m_folder);
}

CString ElementPublisher::RelativePath(const CString& target, const CString& base) {
    CString to = target;
    CString from = base;
    to.MakeLower();
    from.MakeLower();
    NormalizePath(to, FALSE);
    if (to == from)
        return CString();
    int common = 0;
    // The common part is cut at a slash, not at the last equal letter. From "a/c/d/y.htm" to
    // "a/b/x.htm" it is "a/", the two slashes left in the base give "../../", and the result is
    // "../../b/x.htm".
    for (int i = 0; i < to.GetLength() && i < from.GetLength() && to[i] == from[i]; ++i) {
        if (to[i] == '/')
            common = i + 1;
    }
    CString result;
    for (int i = common; i < from.GetLength(); ++i) {
        if (from[i] == '/')
            result += "../";
    }
    return result + to.Mid(common);
}

CString ElementPublisher::PathCharsOf(const CString& text) {
    return SiteMap::PathCharsOf(text);
}

CString ElementPublisher::PathNameOf(const CString& text) {
    return SiteMap::SafeLevel(text);
}

CString ElementPublisher::SiteFolder(const CString& parent, const CString& prefix, const CString& name,
                                     const CString& identity) {
    RunContext* run = GetMainDialog();
    return run ? run->Site().Folder(parent, prefix, name, identity) : SiteMap::NaturalFolder(parent, prefix, name);
}

CString ElementPublisher::SiteStem(const CString& folder, const CString& prefix, const CString& name,
                                   const CString& more, LPDISPATCH element) {
    RunContext* run = GetMainDialog();
    return run ? run->Site().Stem(folder, prefix, name, more, element)
               : SiteMap::NaturalStem(folder, prefix, name, more);
}

CString ElementPublisher::PagePathOf(const CString& folder, LPCTSTR prefix, LPDISPATCH element,
                                     LPCTSTR extension) {
    return SiteStem(folder, prefix, UniqueNameOf(element), CString(), element) + extension;
}

CString ElementPublisher::GetPageStem() const {
    // A fixed base bypasses the site map; with neither base set, the stem is just the folder.
    if (!m_fixedFileBase.IsEmpty() || !m_hasFileBase)
        return m_folder + m_fixedFileBase;
    // A publisher of the package tree lives through several runs: each run's map names the stem.
    const RunContext* run = GetMainDialog();
    const unsigned long runNumber = run ? run->RunNumber() : 0;
    // Only a change of folder or run renews a kept stem, so ReadNames and SetFileBase belong
    // before the first call.
    if (m_pageStem.IsEmpty() || m_pageStemFolder != m_folder || m_pageStemRun != runNumber) {
        m_pageStem = SiteStem(m_folder, m_filePrefix, m_uniqueName, CString(), m_element);
        m_pageStemFolder = m_folder;
        m_pageStemRun = runNumber;
    }
    return m_pageStem;
}

void ElementPublisher::ReadNames() {
    ModelElementProxy element;
    // FALSE leaves the reference with the publisher; otherwise the proxy would release it when it
    // goes out of scope.
    element.AttachDispatch(m_element, FALSE);
    m_name = element.GetName();
    m_uniqueName = UniqueNameOf(m_element);
}

void ElementPublisher::SetFileBase(LPCTSTR prefix) {
    m_filePrefix = prefix;
    m_hasFileBase = true;
}

void ElementPublisher::TakePlaceOf(const ElementPublisher& owner) {
    // The owner's whole folder goes in front of the levels gathered so far, so a second call would
    // put it there twice.
    PrependFolder(owner.GetFolder());
    m_publishState = owner.GetPublishState();
}
