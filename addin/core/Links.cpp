// Links between the site's pages: link and icon markup, page stems and folders, links to the pages
// of classifiers and packages when they are written, the link tables and the linking of type names.
#include "core/ElementPublisher.h"

#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/PageFile.h"
#include "core/PublisherFactory.h"
#include "core/RunContext.h"
#include "core/RunningHost.h"
#include "hostmodel/HostProxies.h"
#include "resources/ResourceIds.h"

#include <memory>

namespace {

// TargetedLink puts this into the target attribute without escaping, so it must stay free of
// quotes and markup characters.
constexpr char kContentsFrame[] = "contents_frame";

// The type names of the classifier kinds that have pages.
constexpr const char* kClassifierTypes[] = {"Class", "Capsule", "Protocol", "UseCase"};

CString LowerCase(const CString& text) {
    CString lower = text;
    lower.MakeLower();
    return lower;
}

// Whether the host object is of the named type or one of its subtypes.
BOOL IsKindOf(LPDISPATCH object, LPCTSTR typeName) {
    ModelElementProxy element;
    // FALSE keeps the proxy from releasing the pointer when it goes out of scope, since the
    // reference belongs to the caller.
    element.AttachDispatch(object, FALSE);
    return element.IsClass(typeName);
}

// A link's text (escaped markup), or "Not Named" for an empty one.
CString LinkText(const CString& text) {
    // Non-empty text is returned untouched, so callers must escape it first; a raw name would put
    // its own markup into the page.
    return text.IsEmpty() ? html::LoadEscapedString(IDS_NOT_NAMED) : text;
}

} // namespace

CString ElementPublisher::SiteLink(const CString& target, const CString& base) {
    // The run's site map hears of every page linked, as the link reads it.
    RunContext* run = GetMainDialog();
    // The length test leaves out a target that is nothing but the extension. With no run in
    // progress the link is still built, only nothing is noted.
    if (run != nullptr && target.GetLength() > 4 && LowerCase(target.Right(4)) == sitefile::kPage) {
        // Lower case and normalized separators give one spelling per page, so links that differ
        // only in these are noted as the same page. The href below is still built from the target
        // as it was given.
        CString page = LowerCase(target);
        NormalizePath(page, FALSE);
        run->NoteLinked(page);
    }
    return html::SiteHref(RelativePath(target, base));
}

CString ElementPublisher::TargetedLink(const CString& text, const CString& href, const CString& target) {
    CString path = html::SiteCase(href);
    // Only an href without a scheme is treated as a file path; one that starts with a scheme such
    // as http: must not go through path normalization.
    if (html::UrlScheme(path).IsEmpty())
        NormalizePath(path, FALSE);
    return "<a href=\"" + EscapeAttribute(path) + "\" target=\"" + target + "\">" + LinkText(text) + "</a>";
}

// Unlike TargetedLink, this names no frame and does not normalize the path, so the href must come
// with the separators it should have.
CString ElementPublisher::PlainLink(const CString& text, const CString& href) {
    return "<a href=\"" + EscapeAttribute(html::SiteCase(href)) + "\">" + LinkText(text) + "</a>";
}

CString ElementPublisher::ElementPageLink(LPDISPATCH element, const CString& pagePath,
                                          LPCTSTR baseFolder) const {
    if (element == nullptr)
        return LoadEscapedString(IDS_NOT_ASSIGNED);
    return NamedPageLink(Ask<ModelElementProxy>(element, &ModelElementProxy::GetName), pagePath, baseFolder);
}

CString ElementPublisher::NamedPageLink(const CString& name, const CString& pagePath,
                                        LPCTSTR baseFolder) const {
    // A null base means this publisher's own folder. An empty string is not null and is passed on
    // as an empty base, so the two are not interchangeable.
    const CString href = SiteLink(pagePath, baseFolder ? CString(baseFolder) : m_folder);
    return TargetedLink(EscapeAndNbsp(name), href, kContentsFrame);
}

CString ElementPublisher::IconImageTag(const CString& iconPath) {
    return "<IMG SRC=\"" + EscapeAttribute(LowerCase(iconPath)) + "\"BORDER=0>";
}

CString ElementPublisher::HeadingLabelText(const CString& label, const CString& firstName,
                                           const CString& secondName) {
    CString text = label + ": " + firstName;
    if (!secondName.IsEmpty())
        text += " / " + secondName;
    return text;
}

CString ElementPublisher::CurrentPageFolder(const CPageFile& file) const {
    CString path = file.GetFilePath();
    NormalizePath(path, FALSE);
    // The trailing slash is kept. Without any slash ReverseFind gives -1, so Left(0) yields an
    // empty folder.
    const CString folder = path.Left(path.ReverseFind('/') + 1);
    const int outputLength = m_run ? m_run->GetOutputFolder().GetLength() : 0;
    // The output folder is cut off by length alone, without comparing the text, so the file must
    // lie below it. With output folder "c:/out/" (7 characters), "c:/out/pkg/a.htm" gives
    // "c:/out/pkg/" and then "pkg/". A folder shorter than that gives an empty string, and without
    // a run the whole folder is returned.
    return folder.Mid(outputLength < folder.GetLength() ? outputLength : folder.GetLength());
}

CString ElementPublisher::DocumentationLink(LPDISPATCH element, const CString& href) {
    if (element == nullptr)
        return CString();
    // A diagram is asked for its documentation through its own proxy, any other element through
    // the general one.
    const CString documentation = IsKindOf(element, "Diagram")
                                      ? Ask<DiagramProxy>(element, &DiagramProxy::GetDocumentation)
                                      : Ask<ModelElementProxy>(element, &ModelElementProxy::GetDocumentation);
    // Documentation of nothing but white space counts as none, and the empty result tells the
    // caller to leave the link out.
    return TrimmedCopy(documentation).IsEmpty() ? CString() : href;
}

CString ElementPublisher::ClassifierLink(LPDISPATCH element, LPCTSTR baseFolder) const {
    if (element == nullptr)
        return LoadEscapedString(IDS_NOT_DEFINED);
    const CString typeName = Ask<ModelElementProxy>(element, &ModelElementProxy::GetTypeName);
    for (const char* classifierType : kClassifierTypes) {
        // The type name must match exactly, unlike in IsKindOf: an element of any other type falls
        // through to its plain name below.
        if (typeName == classifierType) {
            // The publisher is made only to learn whether the element has a page, its name and its
            // page stem; it is destroyed on return and writes nothing here.
            const std::unique_ptr<ElementPublisher> publisher = MakePublisherOfType(typeName, element);
            // The publisher has read the name already.
            return publisher->IsPublished()
                       ? NamedPageLink(publisher->GetName(), publisher->GetPageStem() + sitefile::kPage, baseFolder)
                       : EscapeHtml(publisher->GetName());
        }
    }
    return EscapeHtml(Ask<ModelElementProxy>(element, &ModelElementProxy::GetName));
}

void ElementPublisher::WritePackageLinkTable(CPageFile& file, const HostList& packages,
                                             const CString& title) const {
    CStringList items;
    ForEachElement(packages, [&](LPDISPATCH package) {
        const std::unique_ptr<ElementPublisher> publisher =
            MakePublisher(PublisherKind::LogicalPackage, package);
        // An unpublished package keeps its row as plain escaped text, so the table still lists it.
        // The null base makes the links relative to this publisher's folder, not to that of the
        // package.
        items.AddTail(publisher->IsPublished()
                          ? ElementPageLink(package, publisher->GetPageStem() + sitefile::kPage, nullptr)
                          : EscapeHtml(Ask<LogicalPackageProxy>(package, &LogicalPackageProxy::GetName)));
    });
    WriteListTable(file, items, title);
}

namespace {
// Writes the list table of links to the classifiers of a collection that keep() accepts.
template <class Keep>
void WriteClassifierLinks(const ElementPublisher& publisher, CPageFile& file, const HostList& classifiers,
                          const CString& title, Keep keep) {
    CStringList items;
    ForEachElement(classifiers, [&](LPDISPATCH classifier) {
        // The test runs before ClassifierLink, so a rejected classifier costs no publisher.
        // Accepted ones keep the collection's order.
        if (keep(classifier))
            items.AddTail(publisher.ClassifierLink(classifier, nullptr));
    });
    ElementPublisher::WriteListTable(file, items, title);
}
} // namespace

void ElementPublisher::WriteClassifierLinkTable(CPageFile& file, const HostList& classifiers,
                                                const CString& title) const {
    WriteClassifierLinks(*this, file, classifiers, title, [](LPDISPATCH) { return true; });
}

void ElementPublisher::WriteInterfaceLinkTable(CPageFile& file, const HostList& classifiers,
                                               const CString& title) const {
    WriteClassifierLinks(*this, file, classifiers, title, [](LPDISPATCH classifier) {
        // The type is tested first because the stereotype is read through ClassProxy, which suits
        // only a class; && stops before that for other kinds. Both comparisons are case-sensitive.
        return Ask<ModelElementProxy>(classifier, &ModelElementProxy::GetTypeName) == "Class" &&
               Ask<ClassProxy>(classifier, &ClassProxy::GetStereotypeName) == "Interface";
    });
}

CString ElementPublisher::StripTypeDecorations(const CString& typeText) {
    CString name = typeText;
    // Remove takes out every occurrence, inner ones too: "Order **" becomes "Order", and "unsigned
    // int" becomes "unsignedint".
    for (const char decoration : {' ', '&', '*'})
        name.Remove(decoration);
    return name;
}

CString ElementPublisher::LinkTypeText(const CString& typeText, LPCTSTR baseFolder) const {
    return LinkTypeTextIn(RunningModel(), typeText, baseFolder);
}

// Looks the bare name up in the given model and turns just that part of the text into a link,
// keeping what stands around it. Text that names no class, capsule or protocol comes back escaped
// and unlinked.
CString ElementPublisher::LinkTypeTextIn(LPDISPATCH model, const CString& typeText,
                                         LPCTSTR baseFolder) const {
    const CString name = StripTypeDecorations(typeText);
    // Classes are searched first, then capsules, then protocols, and a later list is read only
    // when the earlier ones had no match. A name used in two of them therefore links to the
    // earlier kind.
    HostRef found(FindNamed<&ModelProxy::GetAllClasses>(model, name));
    if (!found)
        found.Reset(FindNamed<&ModelProxy::GetAllCapsules>(model, name));
    if (!found)
        found.Reset(FindNamed<&ModelProxy::GetAllProtocols>(model, name));
    // The stripped name need not occur in the original text: "A B" is looked up as "AB", which
    // Find cannot locate. That case and a failed lookup both give -1 and end as plain text.
    const int at = found ? typeText.Find(name) : -1;
    if (at < 0)
        return EscapeAndNbsp(typeText);
    // For "Order *" the name is "Order" at position 0: nothing precedes the link, and Mid(5) adds
    // " *" after it. The two outer parts are escaped here, while ClassifierLink returns finished
    // markup that must not be escaped again.
    return EscapeAndNbsp(typeText.Left(at)) + ClassifierLink(found.get(), baseFolder) +
           EscapeAndNbsp(typeText.Mid(at + name.GetLength()));
}
