// External documents of elements and diagrams: URLs are linked as they are; files are copied into
// the site below "documents/", mirroring their drive and path, and linked there.
#include "core/ElementPublisher.h"

#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/PageFile.h"
#include "resources/ResourceIds.h"
#include "win/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kDocumentsFolder[] = "documents/";
constexpr char kIconFolder[] = "webviewer/";
constexpr char kUrlIcon[] = "url.gif";
constexpr char kFileIcon[] = "doc.gif";

// The external documents of an element or a diagram (a counted reference, or null).
LPDISPATCH ExternalDocumentsOf(LPDISPATCH element) {
    ModelElementProxy proxy;
    proxy.AttachDispatch(element, FALSE);
    if (element != nullptr && proxy.IsClass("Diagram"))
        return Ask<DiagramProxy>(element, &DiagramProxy::GetExternalDocuments);
    return proxy.GetExternalDocuments();
}

// Whether a path holds the component "..", with either separator.
bool LeavesItsFolder(const CString& path) {
    CString normal = path;
    NormalizePath(normal, FALSE);
    for (int start = 0; start <= normal.GetLength();) {
        int end = normal.Find('/', start);
        if (end < 0)
            end = normal.GetLength();
        if (normal.Mid(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

// The copy target of a file document's path; empty for a path that would leave its folder.
CString TargetOfPath(const CString& path) {
    const int drive = path.Find(':');
    CString target;
    if (drive >= 0) {
        target = kDocumentsFolder + path.Left(drive) + path.Mid(drive + 1);
    } else {
        // Relative, network and drive-less absolute paths stay below the documents folder as well.
        CString rest = path;
        rest.TrimLeft("/\\");
        target = kDocumentsFolder + rest;
    }
    target.MakeLower();
    return LeavesItsFolder(target) ? CString() : target;
}

// Copies the file at source to the site path target unless something is there already.
void CopyToTarget(const ElementPublisher& publisher, const CString& source, const CString& target) {
    if (target.IsEmpty())
        return;
    const CString copy = publisher.FullOutputPath(target);
    // Nothing, not even a dangling link, is ever replaced; a failed copy is reported.
    if (PathExists(copy))
        return;
    if (CopyFileTo(source, copy))
        return;
    const int reason = errno;
    // A document that is missing or unreadable is told as such, not as a file the site could not take.
    if (std::FILE* readable = std::fopen(source, "rb")) {
        std::fclose(readable);
        ReportFileNotWritten(copy, reason);
    } else {
        CString text;
        text.Format(LoadResString(IDS_DOCUMENT_NOT_READ), static_cast<LPCTSTR>(source), std::strerror(errno));
        ShowWarningText(IDS_PUBLISHING_HTML, text);
    }
}

// What a document shows (unescaped) and where it links, seen from the base folder.
struct DocumentLink {
    CString label;
    CString href;
    BOOL isUrl;
};

// Calls each(DocumentLink) for every external document of an element or diagram, in collection
// order; a file is copied before its call.
template <class Each>
void ForEachDocument(const ElementPublisher& publisher, LPDISPATCH element, const CString& baseFolder,
                     Each each) {
    const HostRef documents(element ? ExternalDocumentsOf(element) : nullptr);
    ForEachElement<ExternalDocumentCollectionProxy>(documents.get(), [&](LPDISPATCH document) {
        ExternalDocumentProxy proxy;
        proxy.AttachDispatch(document, FALSE);
        if (proxy.IsUrl()) {
            // A URL of a scheme that may run code (javascript:) is shown, not linked.
            const CString url = proxy.GetUrl();
            each(DocumentLink{url, html::IsLinkable(url) ? url : CString(), TRUE});
            return;
        }
        const CString path = proxy.GetPath();
        const CString target = TargetOfPath(path);
        CopyToTarget(publisher, path, target);
        // A path that would leave the documents folder is linked where it is.
        each(DocumentLink{ElementPublisher::FileNameOfPath(path),
                          target.IsEmpty() ? path : ElementPublisher::SiteLink(target, baseFolder), FALSE});
    });
}

} // namespace

CString ElementPublisher::FileNameOfPath(const CString& path) {
    CString normal = path;
    NormalizePath(normal, FALSE);
    return normal.Mid(normal.ReverseFind('/') + 1);
}

CString ElementPublisher::ExternalDocumentTarget(LPDISPATCH document) {
    return TargetOfPath(Ask<ExternalDocumentProxy>(document, &ExternalDocumentProxy::GetPath));
}

void ElementPublisher::CopyExternalDocument(LPDISPATCH document) const {
    const CString path = Ask<ExternalDocumentProxy>(document, &ExternalDocumentProxy::GetPath);
    CopyToTarget(*this, path, TargetOfPath(path));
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
