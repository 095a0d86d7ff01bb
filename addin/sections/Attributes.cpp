// Attribute pages: one page and one documentation file per attribute of a published class,
// capsule or protocol, in its owner's folder, with a record in that folder's contents file.
#include "core/ElementPublisher.h"

#include "core/Helpers.h"
#include "core/PageFile.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

#include <memory>

namespace {

using sections::DetailLevel;
using sections::EnumText;
using sections::EnumValue;
using sections::EscapedYesNo;
using sections::kIconFolder;

// The kinds whose attributes have pages.
constexpr std::initializer_list<const char*> kAttributeOwners = {"Class", "Capsule", "Protocol"};

// Whether the attribute's owner is a class, capsule or protocol whose pages are written.
bool HasPublishedOwner(LPDISPATCH attribute) {
    // The owner is read afresh for every attribute, so one list may mix attributes of published
    // and unpublished owners. HostRef holds the returned reference until the function ends.
    const HostRef owner(Ask<AttributeProxy>(attribute, &AttributeProxy::GetParentClass));
    const std::unique_ptr<ElementPublisher> publisher =
        sections::PublisherOfKind(owner.get(), kAttributeOwners);
    // The publisher may be null, as with an owner of some other kind, so it is tested before it is
    // asked.
    return publisher && publisher->IsPublished();
}

} // namespace

// A null attribute is allowed: the export control is then null as well, and VisibilityIcon
// receives that null.
CString ElementPublisher::AttributeVisibilityIcon(LPDISPATCH attribute) {
    const HostRef exportControl(attribute ? Ask<AttributeProxy>(attribute, &AttributeProxy::GetExportControl)
                                          : nullptr);
    return sections::VisibilityIcon(exportControl.get(), sections::kAttributeIcons);
}

void ElementPublisher::PublishAttributePages(const HostList& attributes, const CString& folder,
                                             BOOL withContents) const {
    // The two early returns differ on purpose. A failed status post returns false to end the walk,
    // while an unpublished owner returns true, so that only this attribute is skipped.
    ForEachElement(attributes, [&](LPDISPATCH attribute) {
        AttributeProxy proxy;
        // FALSE turns off auto-release: the proxy borrows the list's reference and must not
        // release it when it goes out of scope.
        proxy.AttachDispatch(attribute, FALSE);
        if (!sections::PostElementStatus(m_run, IDS_ATTRIBUTES, proxy.GetName()))
            return false;
        if (!HasPublishedOwner(attribute))
            return true;
        // The documentation file takes its path from the same folder, prefix and attribute as the
        // page, so the two differ only in their ending.
        WriteTextFile(proxy.GetDocumentation(), PagePathOf(folder, "att", attribute, sitefile::kText));
        WriteAttributePage(attribute, folder, withContents);
        return true;
    });
}

// This does not check that the owner is published. PublishAttributePages does so before the call,
// and another caller would have to do the same.
void ElementPublisher::WriteAttributePage(LPDISPATCH attribute, const CString& folder,
                                          BOOL withContents) const {
    if (attribute == nullptr)
        return;
    sections::WritePage(*this, PagePathOf(folder, "att", attribute),
                        [&](CPageFile& file) { WriteAttribute(file, attribute, folder, withContents); });
}

void ElementPublisher::WriteAttribute(CPageFile& file, LPDISPATCH attribute, const CString& folder,
                                      BOOL withContents) const {
    if (attribute == nullptr)
        return;
    AttributeProxy proxy;
    proxy.AttachDispatch(attribute, FALSE);
    const CString icon = SiteLink(kIconFolder + AttributeVisibilityIcon(attribute), folder);
    // Level 0 is Basic, 1 Intermediate and 2 Full, so "detail > 0" below means from Intermediate
    // on and "detail > 1" means Full only.
    const int detail = DetailLevel(m_run);

    // The record stands in a block of its own, a child of the record before it (the owner's).
    if (withContents)
        sections::AppendMemberRecord(*this, detail, folder, attribute, "att", proxy.GetName(),
                                     AttributeVisibilityIcon(attribute));

    // The heading: type, icon, name, initial value: "int speed = 0;".
    const CString initValue = proxy.GetInitValue();
    // Without an initial value the " = " goes too: type int, name speed and an empty value give
    // "int speed;". The type link starts from the folder of the page being written.
    WriteLine(file,
              HeadingParagraph(LinkTypeText(proxy.GetType(), CurrentPageFolder(file)) + HardNbsp(" ") +
                               IconImageTag(icon) + NameOrNotNamed(proxy.GetName()) +
                               (initValue.IsEmpty() ? CString() : EscapeAndNbsp(" = " + initValue)) + ";"));
    WriteLine(file, DocumentationBlock(proxy.GetDocumentation()));
    if (detail > 0)
        WriteExternalDocumentsSection(file, attribute);
    if (detail > 1) {
        const HostRef exportControl(proxy.GetExportControl());
        const HostRef containment(proxy.GetContainment());
        // The static setting is an object and may be missing. EnumValue then falls back to 0,
        // which reads as not static.
        const HostRef isStatic(proxy.GetStatic());
        WriteLine(
            file,
            WrapTable(
                FourCellRow(LoadEscapedString(IDS_VISIBILITY), EscapeAndNbsp(EnumText(exportControl.get())),
                            LoadEscapedString(IDS_CONTAINMENT), EscapeAndNbsp(EnumText(containment.get()))) +
                FourCellRow(LoadEscapedString(IDS_STATIC), EscapedYesNo(EnumValue(isStatic.get(), 0)),
                            LoadEscapedString(IDS_DERIVED), EscapedYesNo(proxy.GetDerived()))));
        const HostRef owner(proxy.GetParentClass());
        // The language of the settings comes from the owner, so without an owner the settings are
        // left out.
        if (owner)
            WritePropertySettings(file, Ask<ClassifierProxy>(owner.get(), &ClassifierProxy::GetLanguage),
                                  attribute, TRUE);
    }
}
