// External documents of elements and diagrams: URLs are linked as they are; files are copied into
// the site below "documents/", by their path in the model's folder or else by their whole real
// path, and linked there.
#include "core/ElementPublisher.h"

#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/PageFile.h"
#include "core/RunContext.h"
#include "core/RunningHost.h"
#include "resources/ResourceIds.h"
#include "win/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <stdlib.h> // realpath

namespace {

constexpr char kDocumentsFolder[] = "documents/";
constexpr char kIconFolder[] = "webviewer/";
constexpr char kUrlIcon[] = "url.gif";
constexpr char kFileIcon[] = "doc.gif";
// The most bytes read of a document whose size reads 0; one that holds more is told, not copied.
constexpr std::size_t kMaxUnsizedDocument = 16 << 20;

// The external documents of an element or a diagram; none for no element.
HostList ExternalDocumentsOf(LPDISPATCH element) {
    ModelElementProxy proxy;
    proxy.AttachDispatch(element, FALSE);
    if (element != nullptr && proxy.IsClass("Diagram"))
        return ReadList<&DiagramProxy::GetExternalDocuments>(element);
    return ReadList<&ModelElementProxy::GetExternalDocuments>(element);
}

// The folder of the running model's file, real path ending in '/': documents below it are stored
// by their path relative to it. Empty when the model names no absolute file or its folder is gone.
CString ModelFolder() {
    const LPDISPATCH model = RunningModel();
    if (model == nullptr)
        return CString();
    CString file;
    try {
        file = Ask<ModelProxy>(model, &ModelProxy::GetFileName);
    } catch (CException* error) {
        // Without the model's folder every document keeps the mirror of its real path.
        PassOverHostError(error);
        return CString();
    }
    NormalizePath(file, FALSE);
    if (file.IsEmpty() || file[0] != '/')
        return CString();
    const CString folder = file.Left(file.ReverseFind('/') + 1);
    char* real = ::realpath(folder, nullptr);
    if (real == nullptr)
        return CString();
    CString result(real);
    std::free(real);
    return result.Right(1) == "/" ? result : result + "/";
}

// The site path a copy of the file wants (lower case): below "documents/" by its path relative to
// the model's folder when it lies there, else by its whole real path.
CString WantedTarget(const CString& realPath, const CString& modelFolder) {
    const bool inModelFolder = !modelFolder.IsEmpty() && realPath.GetLength() > modelFolder.GetLength() &&
                               realPath.Left(modelFolder.GetLength()) == modelFolder;
    CString target =
        kDocumentsFolder + (inModelFolder ? realPath.Mid(modelFolder.GetLength()) : realPath.Mid(1));
    target.MakeLower();
    return target;
}

// Tells that a document could not be read, with its path and the reason.
void TellNotRead(const CString& path, const CString& reason) {
    CString text;
    text.Format(LoadResString(IDS_DOCUMENT_NOT_READ), static_cast<LPCTSTR>(path),
                static_cast<LPCTSTR>(reason));
    ShowWarningText(IDS_PUBLISHING_HTML, text);
}

// Copies the file at a document path ('/' separators, not empty) into the site once a run and gives
// the site path of its copy, or empty when it has none to link: only a regular file is read (a pipe
// is never waited on, a device never read without end), up to the size it had when it was opened.
CString PlaceNewDocument(const ElementPublisher& publisher, DocumentCopies& copies, const CString& path) {
    bool regular = false;
    long long size = 0;
    const int source = OpenToRead(path, regular, size);
    if (source < 0) {
        const int reason = errno;
        // A socket cannot be opened at all.
        TellNotRead(path, IsOtherThanRegularFile(path) ? LoadResString(IDS_NOT_REGULAR_FILE)
                                                       : CString(std::strerror(reason)));
        return CString();
    }
    struct Closed {
        int fd;
        ~Closed() { CloseFile(fd); }
    } const closed{source};
    if (!regular) {
        TellNotRead(path, LoadResString(IDS_NOT_REGULAR_FILE));
        return CString();
    }
    // A file that tells no size (one of /proc) may hold bytes all the same: they are read to their
    // end and copied, never an empty copy in their place.
    std::string unsized;
    if (size == 0 && !ReadUnsizedFile(source, unsized, kMaxUnsizedDocument)) {
        TellNotRead(path, std::strerror(errno));
        return CString();
    }
    char* resolved = ::realpath(path, nullptr);
    if (resolved == nullptr) {
        TellNotRead(path, std::strerror(errno));
        return CString();
    }
    const CString realPath(resolved);
    std::free(resolved);
    if (const CString* placed = copies.FindFile(realPath))
        return *placed;
    if (!copies.modelFolderKnown) {
        copies.modelFolder = ModelFolder();
        copies.modelFolderKnown = true;
    }
    const CString target = copies.TakeFor(realPath, WantedTarget(realPath, copies.modelFolder));
    const CString copy = publisher.FullOutputPath(target);
    // A copy made before is kept only where it is a copy of this file: a regular file of the same
    // bytes. Anything else there (the copy of another file, an older copy, a symbolic link) is
    // replaced whole, the new copy written beside it first; a link is never followed.
    if (!unsized.empty()) {
        const int failure = ReplaceFileWhole(copy, unsized.data(), unsized.size());
        if (failure == 0)
            return target;
        ReportFileNotWritten(copy, failure);
        return CString();
    }
    if (HoldsSameBytes(copy, source, size))
        return target;
    if (CopyOpenFileTo(source, size, copy))
        return target;
    ReportFileNotWritten(copy, errno);
    return CString();
}

// The site path of a file document's copy, copied when the run meets its path first; empty when it
// has none (no path, or a file that could not be read or copied: told once a run).
CString PlaceDocument(const ElementPublisher& publisher, const CString& givenPath) {
    CString path = givenPath;
    NormalizePath(path, FALSE);
    if (path.IsEmpty())
        return CString();
    RunContext* run = GetMainDialog();
    DocumentCopies alone;
    DocumentCopies& copies = run != nullptr ? run->Documents() : alone;
    if (const CString* placed = copies.FindPath(path))
        return *placed;
    const CString target = PlaceNewDocument(publisher, copies, path);
    copies.RememberPath(path, target);
    if (!target.IsEmpty() && run != nullptr)
        run->NoteFileWritten(run->GetOutputFolder() + target, true);
    return target;
}

// What a document shows (unescaped) and where it links, seen from the base folder.
struct DocumentLink {
    CString label;
    CString href;
    BOOL isUrl;
};

// The href of a document's copy from a folder of the site: the one place document links are made,
// for the page section and the contents records alike.
CString DocumentHref(const CString& target, const CString& baseFolder) {
    return ElementPublisher::SiteLink(target, baseFolder);
}

// Calls each(DocumentLink) for every external document of an element or diagram, in collection
// order; a file is copied before its call. A file document without a path is left out.
template <class Each>
void ForEachDocument(const ElementPublisher& publisher, LPDISPATCH element, const CString& baseFolder,
                     Each each) {
    ForEachElement(ExternalDocumentsOf(element), [&](LPDISPATCH document) {
        ExternalDocumentProxy proxy;
        proxy.AttachDispatch(document, FALSE);
        if (proxy.IsUrl()) {
            // A URL is linked as written when it names a safe scheme (a URL of a scheme that may run
            // code, javascript:, or of none, which would read as a path in the site, is shown).
            const CString url = proxy.GetUrl();
            const bool linked = html::IsLinkable(url) && !html::UrlScheme(url).IsEmpty();
            each(DocumentLink{url, linked ? url : CString(), TRUE});
            return;
        }
        const CString path = proxy.GetPath();
        if (TrimmedCopy(path).IsEmpty())
            return;
        const CString target = PlaceDocument(publisher, path);
        each(DocumentLink{ElementPublisher::FileNameOfPath(path),
                          target.IsEmpty() ? CString() : DocumentHref(target, baseFolder), FALSE});
    });
}

} // namespace

CString ElementPublisher::FileNameOfPath(const CString& path) {
    CString normal = path;
    NormalizePath(normal, FALSE);
    return normal.Mid(normal.ReverseFind('/') + 1);
}

CString ElementPublisher::ExternalDocumentTarget(LPDISPATCH document) const {
    return PlaceDocument(*this, Ask<ExternalDocumentProxy>(document, &ExternalDocumentProxy::GetPath));
}

void ElementPublisher::CopyExternalDocument(LPDISPATCH document) const {
    PlaceDocument(*this, Ask<ExternalDocumentProxy>(document, &ExternalDocumentProxy::GetPath));
}

void ElementPublisher::WriteExternalDocumentEntries(CPageFile& file, LPDISPATCH element,
                                                    const CString& baseFolder) const {
    ForEachDocument(*this, element, baseFolder, [&](const DocumentLink& document) {
        const CString icon =
            SiteLink(CString(kIconFolder) + (document.isUrl ? kUrlIcon : kFileIcon), baseFolder);
        WriteLine(file,
                  FormatContentsEntry(document.label, icon, document.href, CString(), FALSE, CString()));
    });
}

void ElementPublisher::WriteExternalDocumentsSection(CPageFile& file, LPDISPATCH element) const {
    // Links go from the page being written, which need not lie in the publisher's own folder (an
    // association's page lies in "looseends/").
    const CString base = file.GetFilePath().IsEmpty() ? m_folder : CurrentPageFolder(file);
    CStringList cells;
    ForEachDocument(*this, element, base, [&](const DocumentLink& document) {
        const CString label = EscapeAndNbsp(document.label);
        cells.AddTail(ValueCell(document.href.IsEmpty() ? label : PlainLink(label, document.href)));
    });
    if (cells.IsEmpty())
        return;
    WriteLine(file, SmallBoldText(LoadEscapedString(IDS_EXTERNAL_DOCUMENTS)));
    // Two links to a row; a single document keeps its row of one cell.
    WriteCellTable(file, cells, 2, FALSE);
}
