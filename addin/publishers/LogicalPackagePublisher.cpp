/*
 * Publishes a logical package and then what it contains. Publish hands PublishFiles to a shared
 * helper that adds the package's record afterwards. PublishFiles writes external-document records,
 * the package's own text and page, class diagrams, collaborations, analysis state machines,
 * dependency pages and finally the use cases, classes, capsules and protocols. A stop at the
 * package's status ends this at once, whereas a stop among the diagrams still lets the state
 * machines and dependency pages through. The contents file of the folder is opened up to twice in
 * PublishFiles, and closed after each use.
 */
#include "publishers/LogicalPackagePublisher.h"

#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/PageFile.h"
#include "core/RunContext.h"
#include "publishers/AnalysisStateMachinePublisher.h"
#include "publishers/PageParts.h"
#include "publishers/UseCasePublisher.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

#include <memory>

namespace {

using pageparts::CountOf;
using sections::DetailLevel;

// Used when the run has no publisher of this package. For a package B inside A inside the root,
// the walk collects B and A and ends at the root; the folder is then built from the root down
// through A to B.
const PackageWalk kLogicalWalk = {
    "logpkg",
    [](LPDISPATCH package) -> BOOL { return Ask<PackageProxy>(package, &PackageProxy::IsRootPackage); },
    [](LPDISPATCH package) {
        // The reference returned here is counted, and the walk in InitPackage holds and releases
        // it.
        return Ask<LogicalPackageProxy>(package, &LogicalPackageProxy::GetParentPackage);
    },
};

// The elements a package publishes after its own pages, in the order it publishes them.
struct ElementCollections {
    // The four lists are read together here, so counting steps and publishing go through the same
    // kinds in the same order.
    explicit ElementCollections(LPDISPATCH package)
        : useCases(ReadList<&LogicalPackageProxy::GetUseCases>(package)),
          classes(ReadList<&LogicalPackageProxy::GetClasses>(package)),
          capsules(ReadList<&LogicalPackageProxy::GetCapsules>(package)),
          protocols(ReadList<&LogicalPackageProxy::GetProtocols>(package)) {}

    // each(publisher) for every element of the lists, each through a publisher of its list's kind,
    // while it gives true.
    template <class Each>
    void ForEach(Each each) const {
        // The table refers to the lists instead of copying them, which holds because it lives no
        // longer than this call.
        const struct {
            const HostList& list;
            PublisherKind kind;
        } lists[] = {{useCases, PublisherKind::UseCase},
                     {classes, PublisherKind::Class},
                     {capsules, PublisherKind::Capsule},
                     {protocols, PublisherKind::Protocol}};
        // Ending the loop over one list does not end the loop over the lists, so the answer is
        // kept outside both. If the second class gives false, the capsules and protocols are not
        // visited either.
        bool goOn = true;
        for (const auto& [list, kind] : lists) {
            // The publisher is a temporary that lives just for this call, so the callback must not
            // keep its address.
            ForEachElement(list, [&](LPDISPATCH element) { return goOn = each(*MakePublisher(kind, element)); });
            if (!goOn)
                return;
        }
    }

    const HostList useCases;
    const HostList classes;
    const HostList capsules;
    const HostList protocols;
};

} // namespace

LogicalPackagePublisher::LogicalPackagePublisher(LPDISPATCH element) : KindPublisher(element) {
    InitPackage(kLogicalWalk);
}

// One step stands for the package itself, and each element says how many it needs. With pictures,
// two class diagrams, a use case of one step and a class of three give 1 + 2 + 1 + 3 = 7.
int LogicalPackagePublisher::GetStepCount() {
    int steps = 1;
    if (pageparts::WithPictures(m_run)) {
        const HostRef diagrams(m_proxy.GetClassDiagrams());
        steps += CountOf(diagrams.get());
    }
    ElementCollections(m_element).ForEach([&](ElementPublisher& publisher) {
        steps += publisher.GetStepCount();
        return true;
    });
    return steps;
}

BOOL LogicalPackagePublisher::Publish() {
    return pageparts::PublishPackageThenRecord(
        *this, Ask<PackageProxy>(m_element, &PackageProxy::IsRootPackage), [this] { return PublishFiles(); });
}

BOOL LogicalPackagePublisher::PublishFiles() {
    // These collections are read before the first file is opened, so a host error thrown by one of
    // the reads leaves nothing half written by this method.
    const ElementCollections elements(m_element);
    const HostList collaborations = ReadList<&LogicalPackageProxy::GetCollaborations>(m_element);
    const HostRef documents(Ask<ModelElementProxy>(m_element, &ModelElementProxy::GetExternalDocuments));
    const HostList diagrams = ReadList<&LogicalPackageProxy::GetClassDiagrams>(m_element);
    const HostList machines = ReadList<&LogicalPackageProxy::GetAnalysisStateMachines>(m_element);
    // Only records make the folder's contents file: a package without any has none for the viewer
    // to look for.
    if (DetailLevel(m_run) > 0 && CountOf(documents.get()) > 0) {
        // The same path is opened again below for the state machines, so this file is closed
        // before the method goes on.
        CPageFile contents;
        OpenPageFile(contents, m_folder + LoadResString(IDS_CONTENTS_FILE), TRUE);
        WriteExternalDocumentEntries(contents, m_element, m_folder);
        contents.Close();
    }
    // With only sub-packages chosen, the external-document records above are all this method
    // writes. It still gives TRUE, because nothing has asked the run to stop.
    if (m_publishState == UnselectedPartly)
        return TRUE;
    if (!pageparts::PostStep(m_run, IDS_PACKAGE, m_name))
        return FALSE;
    WriteTextFile(m_proxy.GetDocumentation(), GetPageStem() + sitefile::kText);
    WritePackagePage();

    // A FALSE here skips the collaborations and, at the end, the elements. The state machines and
    // dependency pages between them do not look at it.
    BOOL result = PublishClassDiagrams(diagrams);
    if (result)
        ForEachElement(collaborations, [&](LPDISPATCH collaboration) { PublishCollaboration(collaboration); });
    // Analysis state machines add records to the folder's contents file, so a package without any
    // opens none.
    if (CountHeld(machines) > 0) {
        CPageFile contents;
        OpenPageFile(contents, m_folder + LoadResString(IDS_CONTENTS_FILE), TRUE);
        PublishAnalysisModels(contents, m_proxy);
        contents.Close();
    }
    if (pageparts::RelationPagesReached(m_run))
        PublishDependencyPages(ReadList<&LogicalPackageProxy::GetPackageDependencies>(m_element));
    if (result)
        elements.ForEach([&](ElementPublisher& publisher) {
            // The answer is stored as well as returned: the comparison ends the loop at the first
            // FALSE, and the stored value becomes the result of the whole method.
            return (result = publisher.Publish()) != FALSE;
        });
    return result;
}

// Heading and documentation appear at all detail levels. Above 0 come the external documents, the
// lists of contents, the dependencies and the roles; above 1 also the parent table and the
// property settings. The level is tested several times because the sections are written in page
// order, with the properties last.
void LogicalPackagePublisher::WritePackagePage() {
    const int detail = DetailLevel(m_run);
    CPageFile file;
    OpenPageFile(file, GetPageStem() + sitefile::kPage, FALSE);
    WritePageHead(file);
    WriteLine(file,
              HeadingParagraph(TitleText(NameOrNotNamed(m_name), m_proxy.GetStereotype(), " ", IDS_PACKAGE)));
    WriteLine(file, DocumentationBlock(m_proxy.GetDocumentation()));
    if (detail > 0)
        WriteExternalDocumentsSection(file, m_element);
    if (detail > 1) {
        WriteLine(file, WrapTable(FourCellRow(LoadEscapedString(IDS_PARENT_PACKAGE), ParentPackageText(),
                                              LoadEscapedString(IDS_ASSIGNED_COMPONENT_PACKAGE),
                                              AssignedComponentPackageText()) +
                                  LabelValueRow(LoadEscapedString(IDS_GLOBAL),
                                                sections::EscapedYesNo(m_proxy.GetGlobal()))));
    }
    if (detail > 0) {
        WriteUseCaseList(file, LoadResString(IDS_USE_CASES));
        WritePackageLinkTable(file, ReadList<&LogicalPackageProxy::GetSubPackages>(m_element),
                              LoadResString(IDS_PACKAGES));
        // Read once for two tables, the interfaces first and then the classes.
        const HostList classes = ReadList<&LogicalPackageProxy::GetClasses>(m_element);
        WriteInterfaceLinkTable(file, classes, LoadResString(IDS_INTERFACES));
        WriteClassifierLinkTable(file, classes, LoadResString(IDS_CLASSES));
        WriteClassifierLinkTable(file, ReadList<&LogicalPackageProxy::GetCapsules>(m_element),
                                 LoadResString(IDS_CAPSULES));
        WriteClassifierLinkTable(file, ReadList<&LogicalPackageProxy::GetProtocols>(m_element),
                                 LoadResString(IDS_PROTOCOLS));
        WriteDependencyTable(file, LoadResString(IDS_DEPENDENCIES));
        const HostRef context(m_proxy.GetContextElement());
        WriteRolesSection(file, context.get());
    }
    if (detail > 1)
        WritePropertySettings(file, "*", m_element, TRUE);
    WritePageFoot(file);
    file.Close();
}

CString LogicalPackagePublisher::ParentPackageText() {
    // The root is answered without asking the host for a parent; the null gives it the text for a
    // package that has none.
    if (Ask<PackageProxy>(m_element, &PackageProxy::IsRootPackage))
        return pageparts::ParentPackageText(*this, PublisherKind::LogicalPackage, nullptr);
    const HostRef parent(m_proxy.GetParentPackage());
    return pageparts::ParentPackageText(*this, PublisherKind::LogicalPackage, parent.get());
}

CString LogicalPackagePublisher::AssignedComponentPackageText() {
    // Both this case and a null reference from the host below give the same text, so the cell is
    // never left blank.
    if (!m_proxy.HasAssignedComponentPackage())
        return LoadEscapedString(IDS_NOT_DEFINED);
    const HostRef assigned(m_proxy.GetAssignedComponentPackage());
    if (!assigned)
        return LoadEscapedString(IDS_NOT_DEFINED);
    return pageparts::PageLinkOrName(*this, *MakePublisher(PublisherKind::ComponentPackage, assigned.get()));
}

void LogicalPackagePublisher::WriteUseCaseList(CPageFile& page, const CString& title) {
    pageparts::WriteLinkList(*this, page, ReadList<&LogicalPackageProxy::GetUseCases>(m_element),
                             PublisherKind::UseCase, title);
}

// Rows are gathered first, so title, header and table are written only if there is something to
// show. Of three dependencies, one without a supplier, two become rows; if that one were alone,
// nothing would be written.
void LogicalPackagePublisher::WriteDependencyTable(CPageFile& page, const CString& title) {
    CStringList rows;
    const CString base = CurrentPageFolder(page);
    ForEachElement(ReadList<&LogicalPackageProxy::GetPackageDependencies>(m_element), [&](LPDISPATCH dependency) {
        RelationProxy ends;
        // FALSE leaves the reference with the list being walked; the proxy must not release it.
        // The two ends are different: they arrive counted and are held by a HostRef each.
        ends.AttachDispatch(dependency, FALSE);
        const HostRef client(ends.GetClient());
        const HostRef supplier(ends.GetSupplier());
        // A dependency without both ends has no page, and no row that would stand for it.
        if (!client || !supplier)
            return;
        rows.AddTail(WrapRow(ValueCell(LogicalPackageLink(client.get(), base)) +
                             ValueCell(PackageDependencyLink(dependency)) +
                             ValueCell(LogicalPackageLink(supplier.get(), base))));
    });
    if (rows.IsEmpty())
        return;
    WriteLine(page, SmallBoldText(EscapeAndNbsp(title)));
    WriteLine(page, TableOpen());
    WriteLine(page,
              WrapRow(LabelCell(LoadEscapedString(IDS_CLIENT)) + LabelCell(LoadEscapedString(IDS_NAME)) +
                      LabelCell(LoadEscapedString(IDS_SUPPLIER))));
    for (POSITION at = rows.GetHeadPosition(); at != nullptr;)
        WriteLine(page, rows.GetNext(at));
    WriteLine(page, TableClose());
}

// The caller passes the contents file already open and closes it afterwards; the machines are
// published into it. The list is read anew from the package given, not taken over from the caller.
void LogicalPackagePublisher::PublishAnalysisModels(CPageFile& contents, LogicalPackageProxy& package) {
    // A publisher can exist outside a run, so the pointer is tested first.
    if (m_run)
        m_run->ContinuePublishing();
    const HostList machines = ReadList<&LogicalPackageProxy::GetAnalysisStateMachines>(package);
    try {
        ForEachElement(machines, [&](LPDISPATCH machine) {
            AnalysisStateMachinePublisher publisher(machine);
            const HostRef owner(
                Ask<AnalysisStateMachineProxy>(machine, &AnalysisStateMachineProxy::GetOwnerPackage));
            // A machine that another package owns lies in that package's folder and is published
            // there; the machines after it are still this package's.
            if (owner.get() != static_cast<LPDISPATCH>(package))
                return;
            publisher.PublishAsContentsChild(contents);
        });
    } catch (COleDispatchException* error) {
        // The try stands around the whole loop, so a host error at one machine also leaves out the
        // machines after it.
        PassOverHostError(error);
    }
}

void LogicalPackagePublisher::PublishDependencyPages(const HostList& dependencies) {
    sections::PublishEachWithStatus(m_run, dependencies, IDS_DEPENDENCY,
                                    [&](LPDISPATCH dependency) { WriteDependencyPage(dependency); });
}

// Name, stereotype and documentation are read through one proxy and the two ends through another,
// both borrowing the same dependency. The caller's reference therefore has to last until the page
// is written.
void LogicalPackagePublisher::WriteDependencyPage(LPDISPATCH dependency) {
    const CString path = PackageDependencyPagePath(dependency);
    // This test has to come first: the page body below passes both ends on without checking them
    // for null.
    if (path.IsEmpty())
        return; // an end is missing
    LogicalPackageDependencyProxy proxy;
    proxy.AttachDispatch(dependency, FALSE);
    sections::WritePage(*this, path, [&](CPageFile& file) {
        const CString base = CurrentPageFolder(file);
        RelationProxy ends;
        ends.AttachDispatch(dependency, FALSE);
        const HostRef client(ends.GetClient());
        const HostRef supplier(ends.GetSupplier());
        WriteLine(file, HeadingParagraph(TitleText(EscapeAndNbsp(proxy.GetName()), proxy.GetStereotype(), " ",
                                                   IDS_DEPENDENCY)));
        WriteLine(file, WrapTable(FourCellRow(
                            LoadEscapedString(IDS_CLIENT), LogicalPackageLink(client.get(), base),
                            LoadEscapedString(IDS_SUPPLIER), LogicalPackageLink(supplier.get(), base))));
        WriteLine(file, DocumentationBlock(proxy.GetDocumentation()));
        if (DetailLevel(m_run) > 0)
            WriteExternalDocumentsSection(file, dependency);
        // Unlike on the package's own page, the settings are written here at every detail level.
        WritePropertySettings(file, nullptr, dependency, TRUE);
    });
}
