// The publish run of the main dialog (the Publish button) and the run's services to the
// publishers: status, progress steps, the continue flag and the lookup of the tree's publishers.
#include "core/MainDialog.h"

#include "core/ElementPublisher.h"
#include "core/FrameFiles.h"
#include "core/Helpers.h"
#include "core/ImageConverterDialog.h"
#include "core/PageFile.h"
#include "core/ProgressDialog.h"
#include "core/UnwrittenPages.h"
#include "core/VHYXOInterface.h"
#include "hostmodel/KeptAnswers.h"
#include "resources/ResourceIds.h"

#include "win/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// The system's text of a missing member: a package failing with it means an older host.
constexpr char kMemberNotFound[] = "Member not found.";
constexpr UINT kMaxErrorMessage = 256;

BOOL EndsWithNoCase(const CString& text, LPCTSTR ending) {
    const CString tail(ending);
    return text.GetLength() >= tail.GetLength() && text.Right(tail.GetLength()).CompareNoCase(tail) == 0;
}

// Whether the folder holds any entry besides "." and "..".
BOOL FolderHoldsEntries(const CString& folder) {
    CFileFind find;
    for (BOOL more = find.FindFile(folder + "*.*"); more;) {
        more = find.FindNextFile();
        if (!find.IsDots())
            return TRUE;
    }
    return FALSE;
}

// The system's reason why a folder could not be made; a file in its place is no folder.
LPCTSTR ReasonNotCreated(int error) {
    return std::strerror(error == EEXIST ? ENOTDIR : error);
}

ElementPublisher* PublisherOf(const CTreeCtrl& tree, HTREEITEM item) {
    return reinterpret_cast<ElementPublisher*>(tree.GetItemData(item));
}

} // namespace

// ---- Services for the publishers ----

BOOL CMainDialog::SetStatus(LPCTSTR text, BOOL step) {
    if (m_running && step)
        ++m_progressPosition;
    if (m_progressDialog == nullptr) {
        if (m_running && text != nullptr)
            m_statusText = text;
        return m_running;
    }
    m_running = m_progressDialog->UpdateStatus(text, step);
    m_statusText = m_progressDialog->GetStatusText();
    m_elapsedText = m_progressDialog->GetElapsedText();
    if (m_hWnd)
        SetDlgItemText(IDC_ELAPSED, m_elapsedText);
    return m_running;
}

void CMainDialog::StopPublishing() {
    m_running = FALSE;
    if (m_progressDialog)
        m_progressDialog->Stop();
}

ElementPublisher* CMainDialog::FindPublisher(LPCTSTR uniqueName) const {
    void* publisher = nullptr;
    return m_publisherMap.Lookup(uniqueName, publisher) ? static_cast<ElementPublisher*>(publisher) : nullptr;
}

// ---- The run ----

void CMainDialog::OnOK() {
    // Nothing of an earlier run reaches this one: it starts from the names of the tree alone.
    BeginRun(m_namesOfTree);
    {
        [[maybe_unused]] CWaitCursor wait;
        UpdateData(TRUE);
        SaveSettings();
    }
    if (!ValidatePublish())
        return;
    // The site's folder is held while the run writes: every file and folder below it is reached from
    // it, no symbolic link followed.
    const HeldSiteFolder site(m_outputFolder);
    if (const int reason = site.Failure()) {
        CString text;
        text.Format(LoadResString(IDS_FOLDER_NOT_OPENED),
                    static_cast<LPCTSTR>(m_outputFolder.Left(m_outputFolder.GetLength() - 1)),
                    std::strerror(reason));
        MessageBox(m_hWnd, text, LoadResString(IDS_PUBLISHING_HTML), MB_OK | MB_ICONWARNING);
        return;
    }

    EnableWindow(FALSE);
    CProgressDialog progress;
    m_progressDialog = &progress;
    m_running = TRUE;
    m_progressPosition = 0;
    progress.Create(IDD_PROGRESS, this);
    CImageConverterDialog converter;
    // The model does not change while the run reads it.
    KeptAnswersScope keptAnswers;

    BOOL wentToItsEnd = FALSE;
    try {
        if (PrepareRun()) {
            if (m_diagramType != 0) {
                SetStatus(LoadResString(IDS_INITIALIZING_IMAGE_CONVERTER), FALSE);
                if (converter.Create(this))
                    m_imageConverter = &converter;
            }
            progress.SetFocus();
            VHYXOInterface* addIn = GetAddInInterface();
            const LPDISPATCH model = addIn ? addIn->GetModel()->m_lpDispatch : nullptr;
            if (ContinuePublishing() && model != nullptr)
                PublishGuarded(*MakePublisher(PublisherKind::Model, model));
            if (!m_packagesTooDeep.IsEmpty())
                PassOverTooDeep(m_packagesTooDeep, IDS_PACKAGES);
            for (const CString& text : m_packagesListedAgain)
                PassOverModelError(text);
            TellComingUpErrors();
            for (const auto& [listing, text] : m_wrongKindsComingUp)
                RunContext::PassOverWrongKind(listing, [&] { return text; });
            PublishTree(m_packageTree.GetRootItem());
            WriteFrameFiles();
            wentToItsEnd = ContinuePublishing();
        }
    } catch (CException* e) {
        // A host error outside the guarded calls: reported, and the run ends here.
        e->ReportError();
        e->Delete();
    }
    CPageFile::CloseOpenBlocks();
    // The contents files take the places of the earlier run's only when the run went to its end: a
    // run that stopped leaves the earlier site's as they were.
    CPageFile::CommitExtendedFiles(wentToItsEnd);
    // However the run ended, what it wrote leads to no page it did not write: a run that stopped
    // takes out its links to the pages it had not reached yet as well, and to those no longer where
    // it wrote them, without a word of its own.
    if (!wentToItsEnd)
        WithdrawFilesGone();
    TakeOutLinksToUnwrittenPages(*this, wentToItsEnd);

    converter.DestroyWindow();
    m_imageConverter = nullptr;
    progress.DestroyWindow();
    m_progressDialog = nullptr;
    EnableWindow(TRUE);
    // The fields go into the controls first, so that the root file name as the run took it stays.
    m_elapsedText = progress.GetElapsedText();
    UpdateData(FALSE);
    OnRootFileNameUpdate();
    SetFocus();
}

BOOL CMainDialog::ValidatePublish() {
    const CString caption = LoadResString(IDS_MAIN_DIALOG_CAPTION);
    const auto warn = [&](UINT textId) {
        MessageBox(m_hWnd, LoadResString(textId), caption, MB_OK | MB_ICONWARNING);
        return FALSE;
    };
    if (TrimmedCopy(m_rootFileName).IsEmpty())
        return warn(IDS_NO_ROOT_FILE_NAME);
    if (!EndsWithNoCase(m_rootFileName, ".htm") && !EndsWithNoCase(m_rootFileName, ".html"))
        return warn(IDS_ROOT_FILE_EXTENSION);
    CPtrList selected;
    m_packageTree.GetSelectedItems(selected);
    if (selected.IsEmpty())
        return warn(IDS_NOTHING_SELECTED);

    NormalizePath(m_rootFileName, FALSE);
    if (m_rootFileName.Find('/') < 0) {
        // A bare file name lies in the current folder.
        const std::string current = CurrentFolder();
        if (!current.empty())
            m_rootFileName = CString(current.c_str()) + "/" + m_rootFileName;
    }
    // "." and ".." levels are read as the system reads them, so that the folders made below are
    // the site's own and those missing above it, never a level that a ".." leaves again.
    m_rootFileName = WithoutDotLevels(static_cast<LPCTSTR>(m_rootFileName)).c_str();
    m_outputFolder = m_rootFileName.Left(m_rootFileName.ReverseFind('/') + 1);
    // The root page may not take the name of a file or folder the site writes itself (the viewer's
    // root page, which takes its place, excepted).
    const CString rootName = m_rootFileName.Mid(m_outputFolder.GetLength());
    CString lowerRootName = rootName;
    lowerRootName.MakeLower();
    if (lowerRootName != "index.html" && lowerRootName != "index.htm" && lowerRootName != "root.html" &&
        Site().IsTopNameTaken(rootName)) {
        CString text;
        text.Format(LoadResString(IDS_ROOT_FILE_TAKEN), static_cast<LPCTSTR>(rootName));
        MessageBox(m_hWnd, text, caption, MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    Site().ReserveTopName(rootName);

    const CString question = LoadResString(IDS_PUBLISHING_HTML);
    if (FolderHoldsEntries(m_outputFolder) &&
        MessageBox(m_hWnd, LoadResString(IDS_FILES_FOUND), question, MB_YESNO) != IDYES)
        return FALSE;

    for (int slash = m_rootFileName.Find('/'); slash >= 0; slash = m_rootFileName.Find('/', slash + 1)) {
        if (FolderExists(m_rootFileName.Left(slash + 1)))
            continue;
        CString text;
        text.Format(LoadResString(IDS_CREATE_FOLDER),
                    static_cast<LPCTSTR>(m_outputFolder.Left(m_outputFolder.GetLength() - 1)));
        if (MessageBox(m_hWnd, text, question, MB_YESNO) != IDYES)
            return FALSE;
        for (; slash >= 0; slash = m_rootFileName.Find('/', slash + 1)) {
            const CString level = m_rootFileName.Left(slash + 1);
            if (CreateFolder(level))
                continue;
            const int reason = errno;
            if (FolderExists(level))
                continue;
            // A folder that cannot be made stops the run here, before a page could fail in it.
            text.Format(LoadResString(IDS_FOLDER_NOT_CREATED), static_cast<LPCTSTR>(level.Left(slash)),
                        ReasonNotCreated(reason));
            MessageBox(m_hWnd, text, question, MB_OK | MB_ICONWARNING);
            return FALSE;
        }
        break;
    }
    return TRUE;
}

BOOL CMainDialog::PrepareRun() {
    [[maybe_unused]] CWaitCursor wait;
    CPtrList selected;
    m_packageTree.GetSelectedItems(selected);
    m_publisherMap.RemoveAll();

    long long total = 0;
    for (POSITION pos = selected.GetHeadPosition(); pos;) {
        ElementPublisher* publisher =
            PublisherOf(m_packageTree, static_cast<HTREEITEM>(selected.GetNext(pos)));
        if (publisher == nullptr)
            continue;
        ReportExceptions([&] { total += publisher->GetStepCount(); });
    }
    // Two steps of the run's own: the folders and the mapping of the tree.
    if (m_progressDialog)
        m_progressDialog->SetStepCount(static_cast<int>(std::clamp<long long>(total + 2, 0, INT_MAX)));

    if (SetStatus(LoadResString(IDS_CREATING_DIRECTORIES), TRUE)) {
        // The records and pages name icons in the viewer's folder: a run that cannot make it, or
        // cannot put the icons there, writes none.
        m_viewerFiles.Empty();
        if (!MakeViewerFolder(m_outputFolder))
            StopPublishing();
        else if (!(m_viewerFiles = ViewerFilesFolder()).IsEmpty() &&
                 !CopyViewerIcons(m_viewerFiles, m_outputFolder))
            StopPublishing();
        for (POSITION pos = selected.GetHeadPosition(); pos && m_running;) {
            if (ElementPublisher* publisher =
                    PublisherOf(m_packageTree, static_cast<HTREEITEM>(selected.GetNext(pos))))
                publisher->CreateFolders();
        }
        if (SetStatus(nullptr, TRUE))
            BuildKeyMap(m_packageTree.GetRootItem());
    }
    return ContinuePublishing();
}

void CMainDialog::BuildKeyMap(HTREEITEM item) {
    for (; item != nullptr; item = m_packageTree.GetNextSiblingItem(item)) {
        if (m_packageTree.ItemHasChildren(item))
            BuildKeyMap(m_packageTree.GetChildItem(item));
        if (ElementPublisher* publisher = PublisherOf(m_packageTree, item)) {
            publisher->SetPublishState(m_packageTree.GetItemSelection(item));
            m_publisherMap.SetAt(publisher->GetUniqueName(), publisher);
        }
    }
}

void CMainDialog::PublishTree(HTREEITEM item) {
    for (; item != nullptr && ContinuePublishing(); item = m_packageTree.GetNextSiblingItem(item)) {
        if (m_packageTree.GetItemSelection(item) == Unselected)
            continue;
        if (m_packageTree.ItemHasChildren(item))
            PublishTree(m_packageTree.GetChildItem(item));
        ElementPublisher* publisher = PublisherOf(m_packageTree, item);
        const auto unloaded = m_unloadedPackages.find(item);
        if (publisher == nullptr && unloaded != m_unloadedPackages.end()) {
            // An unloaded package is at most partly chosen: it writes its record alone.
            publisher = unloaded->second.get();
            publisher->SetPublishState(UnselectedPartly);
        }
        if (publisher == nullptr || !ContinuePublishing())
            continue;
        PublishGuarded(*publisher);
    }
}

void CMainDialog::PublishGuarded(ElementPublisher& publisher) {
    const int passedOver = HostErrorsPassedOver();
    m_passedOverTold = FALSE;
    bool cut = false;
    try {
        publisher.Publish();
    } catch (CException* e) {
        ReportPublishError(e);
        cut = true;
    }
    // Whichever way the publisher ended, every contents block it opened is closed; one cut short
    // leaves no record that links a file it never wrote, and nor does one that went on past a host
    // error.
    CPageFile::CloseOpenBlocks();
    if (cut || HostErrorsPassedOver() != passedOver || !ContinuePublishing())
        CPageFile::DropLinksToUnwrittenFiles();
    else
        CPageFile::ForgetAddedRecords();
}

CString CMainDialog::ErrorMessage(CException* error) {
    char message[kMaxErrorMessage] = "";
    error->GetErrorMessage(message, kMaxErrorMessage);
    return message;
}

bool CMainDialog::IsMemberMissing(const CString& message) {
    return message.Find(kMemberNotFound) >= 0;
}

void CMainDialog::WarnOfOldHost() {
    if (TakeOldHostWarning())
        MessageBox(m_hWnd, LoadResString(IDS_OLD_HOST), LoadResString(IDS_PUBLISHING_HTML),
                   MB_OK | MB_ICONWARNING);
}

void CMainDialog::ReportPublishError(CException* error) {
    if (IsMemberMissing(ErrorMessage(error)))
        WarnOfOldHost();
    else
        error->ReportError();
    error->Delete();
}

void CMainDialog::TellPassedOverError(CException* error) {
    if (m_passedOverTold) {
        error->Delete();
        return;
    }
    m_passedOverTold = TRUE;
    if (m_comingUp)
        KeepComingUpError(error);
    ReportPublishError(error);
}

void CMainDialog::TellComingUpErrors() {
    // The error touched a package that this run publishes when the nearest of the package and the
    // packages above it that the user can choose is chosen; an error of no package, or of packages
    // none of which can be chosen, touched every run.
    const auto published = [&](HTREEITEM item) {
        for (; item != nullptr; item = m_packageTree.GetParentItem(item)) {
            if (PublisherOf(m_packageTree, item))
                return m_packageTree.GetItemSelection(item) != Unselected;
        }
        return true;
    };
    for (const ComingUpError& error : m_comingUpErrors) {
        if (!published(error.touched))
            continue;
        if (error.memberMissing) {
            WarnOfOldHost();
            continue;
        }
        CString text;
        if (error.touched != nullptr)
            text.Format(LoadResString(IDS_HOST_FAILED_AT_PACKAGE),
                        static_cast<LPCTSTR>(m_packageTree.GetItemText(error.touched)),
                        static_cast<LPCTSTR>(error.message));
        else
            text.Format(LoadResString(IDS_HOST_FAILED_COMING_UP), static_cast<LPCTSTR>(error.message));
        TellModelError(text);
    }
}

void CMainDialog::TellModelError(const CString& text) {
    MessageBox(m_hWnd, text, LoadResString(IDS_PUBLISHING_HTML), MB_OK | MB_ICONWARNING);
}

void CMainDialog::WriteFrameFiles() {
    WriteRootPage(m_rootFileName);
    if (!m_viewerFiles.IsEmpty()) // else there is no install folder to copy the viewer from
        CopyFramePages(m_viewerFiles, m_outputFolder);
}
