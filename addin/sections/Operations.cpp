// Operations of classes, capsules and protocols: their visibility icons, the cells that name an
// operation or an attribute in a member table, signatures with their type names linked, and the
// body of an operation's page with its contents record and documentation file.
#include "core/ElementPublisher.h"

#include "core/Helpers.h"
#include "core/PageFile.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

#include <memory>

namespace {

using sections::DetailLevel;
using sections::EnumText;
using sections::kIconFolder;

// The kinds whose members have pages.
constexpr std::initializer_list<const char*> kMemberOwners = {"Class", "Capsule", "Protocol"};

// What the operation and attribute cells differ in.
struct MemberKind {
    // MemberLink builds page paths from this prefix, while WriteOperation spells out its own "op"
    // for the contents record and the documentation file, so the two must change together.
    LPCTSTR prefix;
    CString (*icon)(LPDISPATCH member);
    CString (*name)(LPDISPATCH member);
};

// The lambda captures nothing, which lets it convert to the plain function pointer that MemberKind
// holds; a capture would not compile.
const MemberKind kOperation = {"op", &ElementPublisher::OperationVisibilityIcon, [](LPDISPATCH operation) {
                                   return Ask<OperationProxy>(operation, &OperationProxy::GetName);
                               }};
const MemberKind kAttribute = {"att", &ElementPublisher::AttributeVisibilityIcon, [](LPDISPATCH attribute) {
                                   return Ask<AttributeProxy>(attribute, &AttributeProxy::GetName);
                               }};

// The member's icon and name, the name linked to the member's page in its owner's folder when the
// owner is published and the run writes member pages (from Intermediate on).
CString MemberLink(const ElementPublisher& self, const RunContext* run, LPDISPATCH member, LPDISPATCH owner,
                   LPCTSTR baseFolder, const MemberKind& kind) {
    if (member == nullptr)
        return CString();
    std::unique_ptr<ElementPublisher> publisher;
    // No owner is allowed and leaves the publisher null, so the cell ends as icon and plain name.
    // An owner that yields no publisher gives an empty cell instead.
    if (owner != nullptr) {
        publisher = sections::PublisherOfKind(owner, kMemberOwners);
        if (!publisher)
            return CString();
    }
    // Only null falls back to the publisher's own folder; an empty string is kept as the base. The
    // icon and the page link are both formed against this one base.
    const CString base = baseFolder ? CString(baseFolder) : self.GetFolder();
    const CString icon =
        ElementPublisher::IconImageTag(ElementPublisher::SiteLink(kIconFolder + kind.icon(member), base));
    const CString name = ElementPublisher::NameOrNotNamed(kind.name(member));
    // The null test must come first, since a member without an owner arrives here with no
    // publisher. At level 0 even a published owner gets the unlinked form below.
    if (publisher && publisher->IsPublished() && DetailLevel(run) > 0) {
        const CString page = ElementPublisher::PagePathOf(publisher->GetFolder(), kind.prefix, member);
        return icon + ElementPublisher::TargetedLink(name, ElementPublisher::SiteLink(page, base),
                                                     sections::kContentsFrame);
    }
    return icon + name;
}

} // namespace

CString ElementPublisher::OperationVisibilityIcon(LPDISPATCH operation) {
    // HostRef holds the returned reference until the icon has been chosen. A null operation still
    // reaches VisibilityIcon, with null as its export control.
    const HostRef exportControl(operation ? Ask<OperationProxy>(operation, &OperationProxy::GetExportControl)
                                          : nullptr);
    return sections::VisibilityIcon(exportControl.get(), sections::kOperationIcons);
}

CString ElementPublisher::OperationLink(LPDISPATCH operation, LPDISPATCH owner, LPCTSTR baseFolder) const {
    return MemberLink(*this, m_run, operation, owner, baseFolder, kOperation);
}

CString ElementPublisher::AttributeLink(LPDISPATCH attribute, LPDISPATCH owner, LPCTSTR baseFolder) const {
    return MemberLink(*this, m_run, attribute, owner, baseFolder, kAttribute);
}

CString ElementPublisher::ParameterText(LPDISPATCH parameter, LPCTSTR baseFolder) const {
    if (parameter == nullptr)
        return CString();
    ParameterProxy proxy;
    // FALSE turns off auto-release, so the proxy does not release the caller's reference when it
    // is destroyed.
    proxy.AttachDispatch(parameter, FALSE);
    // "const" keeps a plain blank after it; the blanks before the name and around "=" are hard.
    CString text = proxy.GetConst() ? LoadEscapedString(IDS_CONST) + " " : CString();
    text += LinkTypeText(proxy.GetType(), baseFolder);
    text += NameOrNotNamed(" " + proxy.GetName());
    // A const parameter x of type int with initial value 5 reads "const int x = 5"; when the value
    // is empty, the equals sign is left out with it.
    const CString initValue = proxy.GetInitValue();
    if (!initValue.IsEmpty())
        text += NameOrNotNamed(" = " + initValue);
    return text;
}

CString ElementPublisher::OperationSignature(LPDISPATCH operation, LPCTSTR baseFolder) const {
    if (operation == nullptr)
        return CString();
    OperationProxy proxy;
    proxy.AttachDispatch(operation, FALSE);
    // Resolved once, so that the links of the return type, the icon and the parameters share the
    // same base.
    const CString base = baseFolder ? CString(baseFolder) : m_folder;
    CString text = proxy.GetVirtual() ? EscapeAndNbsp(LoadResString(IDS_VIRTUAL) + " ") : CString();
    text += LinkTypeText(proxy.GetReturnType(), base) + HardNbsp(" ") +
            IconImageTag(SiteLink(kIconFolder + OperationVisibilityIcon(operation), base)) +
            NameOrNotNamed(proxy.GetName()) + HardNbsp(" (");
    // The separator goes before each parameter but the first: a and b give "(a, b)", an empty list
    // gives "()".
    bool first = true;
    ForEachElement(ReadList<&OperationProxy::GetParameters>(operation), [&](LPDISPATCH parameter) {
        if (!first)
            text += HardNbsp(", ");
        first = false;
        text += ParameterText(parameter, base);
    });
    return text + ")";
}

// Appends only the operation's body to a file that the caller has already opened; page head and
// foot are not written here.
void ElementPublisher::WriteOperation(CPageFile& file, LPDISPATCH operation, BOOL withContents) const {
    if (operation == nullptr)
        return;
    OperationProxy proxy;
    proxy.AttachDispatch(operation, FALSE);
    // Stopping here comes before any output, so a refused operation leaves no record, text file or
    // heading behind.
    if (!sections::PostElementStatus(m_run, IDS_OPERATION, proxy.GetName()))
        return;
    // Signature, documentation, code and parameter headings appear at every level. Above 0
    // external documents are added, above 1 also concurrency, visibility and property settings.
    const int detail = DetailLevel(m_run);

    // The record stands in a block of its own, a child of the record before it (the classifier's).
    if (withContents) {
        sections::AppendMemberRecord(*this, detail, m_folder, operation, "op", proxy.GetName(),
                                     OperationVisibilityIcon(operation));
        // Same folder, prefix and element as the path MemberLink builds, with only the ending
        // changed. Without withContents neither this file nor the record is made, but the body
        // still is.
        WriteTextFile(proxy.GetDocumentation(), PagePathOf(m_folder, "op", operation, sitefile::kText));
    }

    WriteLine(file, HeadingParagraph(OperationSignature(operation, m_folder)));
    WriteLine(file, DocumentationBlock(proxy.GetDocumentation()));
    if (detail > 0)
        WriteExternalDocumentsSection(file, operation);
    if (detail > 1) {
        const HostRef concurrency(proxy.GetConcurrency());
        const HostRef exportControl(proxy.GetExportControl());
        WriteLine(file, WrapTable(FourCellRow(LoadEscapedString(IDS_CONCURRENCY),
                                              EscapeAndNbsp(EnumText(concurrency.get())),
                                              LoadEscapedString(IDS_VISIBILITY),
                                              EscapeAndNbsp(EnumText(exportControl.get())))));
    }
    const CString code = proxy.GetCode();
    // Trimming serves only the test: code made up of blanks is skipped, while other code is
    // written untrimmed and keeps its indentation.
    if (!TrimmedCopy(code).IsEmpty())
        WriteLine(file, LabelledTextBlock(LoadResString(IDS_CODE), code));
    if (detail > 1) {
        // The settings are selected by the language of the owning class, so an operation without a
        // parent class gets no settings section.
        const HostRef owner(proxy.GetParentClass());
        if (owner)
            WritePropertySettings(file, Ask<ClassifierProxy>(owner.get(), &ClassifierProxy::GetLanguage),
                                  operation, TRUE);
    }
    ForEachElement(ReadList<&OperationProxy::GetParameters>(operation), [&](LPDISPATCH parameter) {
        ParameterProxy item;
        item.AttachDispatch(parameter, FALSE);
        // The heading is written even for a parameter without documentation, so each parameter in
        // the signature can be found again below.
        WriteLine(file,
                  HeadingParagraph(TitleText(NameOrNotNamed(item.GetName()), CString(), " ", IDS_PARAMETER)));
        const CString documentation = item.GetDocumentation();
        if (!documentation.IsEmpty())
            WriteLine(file, DocumentationBlock(documentation));
        if (detail > 0)
            WriteExternalDocumentsSection(file, parameter);
    });
}
