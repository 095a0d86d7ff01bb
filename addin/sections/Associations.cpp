// Associations and their ends: their pages in "looseends/", which the classifiers at both ends
// write, the cells that name an end in the association tables, and the links to association pages.
#include "core/ElementPublisher.h"

#include "core/Helpers.h"
#include "core/HostObjects.h"
#include "core/PageFile.h"
#include "core/UniqueNames.h"
#include "hostmodel/HostProxies.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

#include <memory>

namespace {

using sections::DetailLevel;
using sections::EnumText;
using sections::EscapedYesNo;
using sections::kIconFolder;
using sections::PublisherOfKind;

// Whether the classifier at one of the association's two ends is published; FALSE when an end is
// missing.
BOOL HasPublishedEnd(AssociationProxy& association) {
    // The ends are tried in turn. If the classifier at end 1 is published, the answer is TRUE and
    // end 2 is not read, so a missing second end goes unnoticed here. Both callers therefore test
    // HasBothEnds first.
    for (LPDISPATCH (AssociationProxy::*endOf)() : {&AssociationProxy::GetEnd1, &AssociationProxy::GetEnd2}) {
        const HostRef end((association.*endOf)());
        if (!end)
            return FALSE;
        const HostRef classifier(Ask<AssociationEndProxy>(end.get(), &AssociationEndProxy::GetClass));
        const std::unique_ptr<ElementPublisher> publisher =
            PublisherOfKind(classifier.get(), sections::kClassifierKinds);
        // No publisher for the classifier counts as not published, and the other end still gets
        // its turn.
        if (publisher && publisher->IsPublished())
            return TRUE;
    }
    return FALSE;
}

// The associations and roles of a class, capsule or protocol, or of a use case, each read through
// its own interface (counted references).
struct ClassifierAssociations {
    explicit ClassifierAssociations(LPDISPATCH element)
        : useCase(Ask<ModelElementProxy>(element, &ModelElementProxy::GetTypeName) == "UseCase"),
          associations(useCase ? ReadList<&UseCaseProxy::GetAssociations>(element)
                               : ReadList<&ClassifierProxy::GetAssociations>(element)) {
        // Filled in the body because RolesOf needs useCase to be set already.
        roles.Reset(RolesOf(element));
    }
    // The association ends attached to the element, read anew.
    LPDISPATCH RolesOf(LPDISPATCH element) const {
        // Both callers put the result straight into a HostRef, which then holds the counted
        // reference.
        return useCase ? Ask<UseCaseProxy>(element, &UseCaseProxy::GetRoles)
                       : Ask<ClassifierProxy>(element, &ClassifierProxy::GetRoles);
    }
    // Must stay declared before associations: members are initialised in the order of declaration,
    // and the initialiser of associations reads this flag to choose the interface.
    bool useCase;
    HostList associations;
    HostRef roles; // the association ends attached to the element
};

// Whether an association of the element has both ends and one of them among the element's roles.
BOOL IsAttached(AssociationProxy& association, RoleCollectionProxy& roles) {
    if (!HasBothEnds(association))
        return FALSE;
    const HostRef end1(association.GetEnd1());
    const HostRef end2(association.GetEnd2());
    // The ends are tested again because the two getters are separate calls to the host, and Exists
    // should not be asked about a null end.
    return end1 && end2 && (roles.Exists(end1.get()) || roles.Exists(end2.get()));
}

// The link to the classifier at an end, "Not Defined" for no end or no classifier.
CString EndClassifierLink(const ElementPublisher& self, LPDISPATCH end, LPCTSTR baseFolder) {
    // A missing end is not asked for its class; the null classifier that results gives the "Not
    // Defined" text.
    const HostRef classifier(end ? Ask<AssociationEndProxy>(end, &AssociationEndProxy::GetClass) : nullptr);
    return self.ClassifierLink(classifier.get(), baseFolder);
}

// The visibility icon of an end as an image tag, from the base folder.
CString EndIconTag(LPDISPATCH end, const CString& baseFolder) {
    const HostRef exportControl(Ask<AssociationEndProxy>(end, &AssociationEndProxy::GetExportControl));
    return ElementPublisher::IconImageTag(ElementPublisher::SiteLink(
        kIconFolder + ElementPublisher::RoleVisibilityIcon(exportControl.get()), baseFolder));
}

} // namespace

// Gives only the name of the icon file; EndIconTag puts the icon folder in front and makes the
// link relative to the page.
CString ElementPublisher::RoleVisibilityIcon(LPDISPATCH exportControl) {
    return sections::VisibilityIcon(exportControl, sections::kRoleIcons);
}

// Both the writer of the page and the links to it take the path from here, so they agree.
// Association and end pages share one folder, and the different prefixes "ass" and "assocend" tell
// them apart.
CString ElementPublisher::AssociationPagePath(LPDISPATCH association) {
    return PagePathOf(sections::LooseEndsFolder(), "ass", association);
}

CString ElementPublisher::AssociationEndPagePath(LPDISPATCH end) {
    return PagePathOf(sections::LooseEndsFolder(), "assocend", end);
}

BOOL ElementPublisher::IsAssociationPublished(LPDISPATCH association) {
    if (association == nullptr)
        return FALSE;
    AssociationProxy proxy;
    // With FALSE the proxy only borrows the pointer and does not release it when it goes out of
    // scope; the reference stays the caller's. The other proxies attached in this way follow the
    // same rule.
    proxy.AttachDispatch(association, FALSE);
    return HasBothEnds(proxy) && HasPublishedEnd(proxy);
}

// Gives one of three results: a link when both ends exist and a classifier at one of them is
// published, the bare name when neither is, and "Not Defined" for a null association, a missing
// end or an unpublished association without a name. The base folder is ignored, and the page link
// is made with a null one.
CString ElementPublisher::BaseAssociationLink(LPDISPATCH association, LPCTSTR /*baseFolder*/) const {
    const CString notDefined = LoadEscapedString(IDS_NOT_DEFINED);
    if (association == nullptr)
        return notDefined;
    AssociationProxy proxy;
    proxy.AttachDispatch(association, FALSE);
    if (!HasBothEnds(proxy))
        return notDefined;
    if (HasPublishedEnd(proxy))
        return ElementPageLink(association, AssociationPagePath(association), nullptr);
    const CString name = proxy.GetName();
    return name.IsEmpty() ? notDefined : EscapeAndNbsp(name);
}

// ---- Association pages ----

void ElementPublisher::PublishAssociations(LPDISPATCH element) const {
    // At Basic no list leads to an association's page: the class diagrams that draw it write it.
    if (element == nullptr || DetailLevel(m_run) == 0)
        return;
    const ClassifierAssociations of(element);
    if (!of.associations || !of.roles)
        return;
    // The callback returns true to go on to the next association, also after skipping one, and
    // false to stop when the status could not be posted.
    ForEachElement(of.associations, [&](LPDISPATCH association) {
        // The roles are read again for every association.
        const HostRef current(of.RolesOf(element));
        RoleCollectionProxy roles;
        roles.AttachDispatch(current.get(), FALSE);
        AssociationProxy proxy;
        proxy.AttachDispatch(association, FALSE);
        // The test of current must come first: roles may have been attached to null, and the short
        // circuit keeps IsAttached from calling through it.
        if (!current || !IsAttached(proxy, roles))
            return true;
        if (!sections::PostElementStatus(m_run, IDS_ASSOCIATION, proxy.GetName()))
            return false;
        // An association between two published classifiers comes here once from each of them, with
        // the same page path both times.
        WriteAssociationPage(association);
        return true;
    });
}

void ElementPublisher::WriteAssociationPage(LPDISPATCH association) const {
    if (association == nullptr)
        return;
    sections::WritePage(*this, AssociationPagePath(association),
                        [&](CPageFile& file) { WriteAssociationBody(file, association); });
}

// The detail level decides how much is written. Basic (0) gives the heading and documentation,
// Intermediate (1) adds external documents and the pages of the two ends, and Full (2) also adds
// the table of properties.
void ElementPublisher::WriteAssociationBody(CPageFile& file, LPDISPATCH association) const {
    if (association == nullptr)
        return;
    AssociationProxy proxy;
    proxy.AttachDispatch(association, FALSE);
    const HostRef end1(proxy.GetEnd1());
    const HostRef end2(proxy.GetEnd2());
    // A missing end counts as not aggregate, so the host is not asked about it.
    auto isAggregate = [](const HostRef& end) {
        return end && Ask<AssociationEndProxy>(end.get(), &AssociationEndProxy::GetAggregate);
    };
    // One aggregate end is enough for the heading to say aggregation instead of association.
    const UINT kindWord = isAggregate(end1) || isAggregate(end2) ? IDS_AGGREGATION : IDS_ASSOCIATION;
    WriteLine(file, HeadingParagraph(
                        TitleText(NameOrNotNamed(proxy.GetName()), proxy.GetStereotype(), " ", kindWord)));
    WriteLine(file, DocumentationBlock(proxy.GetDocumentation()));
    const int detail = DetailLevel(m_run);
    if (detail > 0)
        WriteExternalDocumentsSection(file, association);
    if (detail > 1) {
        // Links in the table are relative to the folder of the page being written, so the base
        // comes from the file and not from this publisher's own folder.
        const CString base = CurrentPageFolder(file);
        const HostRef associationClass(proxy.GetAssociationClass());
        WriteLine(
            file,
            WrapTable(
                FourCellRow(LoadEscapedString(IDS_DERIVED), EscapedYesNo(proxy.GetDerived()),
                            LoadEscapedString(IDS_ASSOCIATION_CLASS),
                            ClassifierLink(associationClass.get(), base)) +
                FourCellRow(LoadEscapedString(IDS_ELEMENT_1), EndClassifierLink(*this, end1.get(), base),
                            LoadEscapedString(IDS_ELEMENT_2), EndClassifierLink(*this, end2.get(), base)) +
                FourCellRow(LoadEscapedString(IDS_ASSOCIATION_END_1), AssociationEndCell(end1.get(), base),
                            LoadEscapedString(IDS_ASSOCIATION_END_2), AssociationEndCell(end2.get(), base))));
    }
    // The end pages are needed from Intermediate on although the table above appears only at Full,
    // because AssociationEndCell links to them from level 1 in other tables too. The two
    // conditions have to change together. Both pages are written from inside the callback that
    // fills the association's page.
    if (detail > 0) {
        WriteAssociationEndPage(end1.get());
        WriteAssociationEndPage(end2.get());
    }
}

// ---- Association-end pages ----

void ElementPublisher::WriteAssociationEndPage(LPDISPATCH end) const {
    // An association with only one end still gets the page of that end.
    if (end == nullptr)
        return;
    sections::WritePage(*this, AssociationEndPagePath(end),
                        [&](CPageFile& file) { WriteAssociationEndBody(file, end); });
}

void ElementPublisher::WriteAssociationEndBody(CPageFile& file, LPDISPATCH end) const {
    if (end == nullptr)
        return;
    // The page lies in the loose ends' folder, and links from there.
    const CString folder = sections::LooseEndsFolder();
    AssociationEndProxy proxy;
    proxy.AttachDispatch(end, FALSE);
    // The heading reads as the visibility icon, the end's name, the connecting words and a link to
    // the classifier at this end.
    WriteLine(file, HeadingParagraph(EndIconTag(end, folder) + NameOrNotNamed(proxy.GetName()) +
                                     LoadEscapedString(IDS_ASSOCIATION_END_FOR_ELEMENT) +
                                     EndClassifierLink(*this, end, folder)));
    WriteLine(file, DocumentationBlock(proxy.GetDocumentation()));
    const int detail = DetailLevel(m_run);
    if (detail > 0)
        WriteExternalDocumentsSection(file, end);
    if (detail > 1) {
        const HostRef association(proxy.GetAssociation());
        const HostRef exportControl(proxy.GetExportControl());
        const HostRef containment(proxy.GetContainment());
        // Without an association no page path is worked out from a null pointer; the link function
        // gets null and an empty path instead.
        const CString associationLink =
            association ? ElementPageLink(association.get(), AssociationPagePath(association.get()), folder)
                        : ElementPageLink(nullptr, CString(), folder);
        // Seven properties fill three rows of two pairs, and the last, navigability, stands alone
        // in a row of its own.
        WriteLine(
            file,
            WrapTable(
                FourCellRow(LoadEscapedString(IDS_ASSOCIATION), associationLink,
                            LoadEscapedString(IDS_VISIBILITY), EscapeAndNbsp(EnumText(exportControl.get()))) +
                FourCellRow(LoadEscapedString(IDS_CONTAINMENT), EscapeAndNbsp(EnumText(containment.get())),
                            LoadEscapedString(IDS_MULTIPLICITY), EscapeAndNbsp(proxy.GetCardinality())) +
                FourCellRow(LoadEscapedString(IDS_AGGREGATE), EscapedYesNo(proxy.GetAggregate()),
                            LoadEscapedString(IDS_STATIC), EscapedYesNo(proxy.GetStatic())) +
                LabelValueRow(LoadEscapedString(IDS_NAVIGABLE), EscapedYesNo(proxy.GetNavigable()))));
    }
}

CString ElementPublisher::AssociationEndCell(LPDISPATCH end, LPCTSTR baseFolder) const {
    if (end == nullptr)
        return LoadEscapedString(IDS_NOT_DEFINED);
    // A null base folder means the publisher's own folder. The icon and the link must use the same
    // base, or one of them would point to the wrong place.
    const CString base = baseFolder ? CString(baseFolder) : m_folder;
    const CString name = NameOrNotNamed(Ask<AssociationEndProxy>(end, &AssociationEndProxy::GetName));
    // The end's page is written with its association's, from Intermediate on.
    const HostRef association(Ask<AssociationEndProxy>(end, &AssociationEndProxy::GetAssociation));
    // Links only when the end's page is due to be written: from Intermediate on, and with a
    // published classifier at one of the ends. At Basic even a published association gives just
    // the icon and the plain name, since WriteAssociationBody writes no end pages at level 0.
    if (DetailLevel(m_run) > 0 && IsAssociationPublished(association.get()))
        return EndIconTag(end, base) +
               TargetedLink(name, SiteLink(AssociationEndPagePath(end), base), sections::kContentsFrame);
    return EndIconTag(end, base) + name;
}
