/*
 * Publishes one use case: Publish runs the whole sequence, from the record and documentation file
 * through diagrams, collaborations, activity models and relation pages to the use case's own page
 * and its state machine. The run's detail level and picture setting decide which parts are
 * written. The page's tables link to the relation pages, so the conditions for writing a table and
 * for writing its pages have to agree. Relations are read from m_element again for each use, and
 * not kept between the steps.
 */
#include "publishers/UseCasePublisher.h"

#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/PageFile.h"
#include "core/RunContext.h"
#include "publishers/PageParts.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

namespace {

constexpr char kPagePrefix[] = "uc";
constexpr char kIcon[] = "usecase.gif";

const ClassifierKind kUseCaseKind = {
    PublisherKind::UseCase,
    IDS_USE_CASE,
    kPagePrefix,
    UseCasePublisher::IconOf,
    IDS_USE_CASE,
    [](LPDISPATCH) -> LPDISPATCH { return nullptr; }, // a use case realizes nothing
    TRUE,
};

// Appends every relation of the list to the relations, each with a reference of its own.
void Collect(const HostList& list, std::deque<HostRef>& relations) {
    ForEachElement(list, [&](LPDISPATCH relation) {
        // HostRef takes over the reference it is given, so one is added first; without it the
        // relation would be released once too often when the deque goes.
        relation->AddRef();
        relations.emplace_back(relation);
    });
}

} // namespace

UseCasePublisher::UseCasePublisher(LPDISPATCH element) : ClassifierPublisher(element, kUseCaseKind) {}

CString UseCasePublisher::IconOf(LPDISPATCH) {
    return kIcon;
}

// One step for the page, one for a state machine if there is one, and with pictures one per class
// diagram: a machine and three diagrams give 1 + 1 + 3 = 5, or 2 without pictures.
int UseCasePublisher::GetStepCount() {
    BOOL hasMachine = FALSE;
    // hasMachine starts as FALSE, so a query broken off by a host error counts no machine step.
    // The temporary HostRef releases the machine at once, as only its presence matters here.
    sections::EndsAtHostError([&] {
        hasMachine =
            HostRef(Ask<ClassifierProxy>(m_element, &ClassifierProxy::GetStateMachine)).get() != nullptr;
    });
    int steps = 1 + (hasMachine ? 1 : 0);
    if (pageparts::WithPictures(m_run)) {
        const HostRef diagrams(Ask<UseCaseProxy>(m_element, &UseCaseProxy::GetClassDiagrams));
        steps += pageparts::CountOf(diagrams.get());
    }
    return steps;
}

BOOL UseCasePublisher::Publish() {
    sections::AppendElementRecord(*this, DetailLevel(), m_folder, m_element, kPagePrefix, m_name, kIcon,
                                  FALSE);
    WriteTextFile(Ask<UseCaseProxy>(m_element, &UseCaseProxy::GetDocumentation), GetPageStem() + sitefile::kText);
    if (pageparts::WithPictures(m_run)) {
        // The diagrams' records follow the use case's as its children.
        const FolderContentsBlock block(*this, CString());
        // The named block object above lives until the end of this branch, so it spans just this
        // call and is gone before the collaborations are published.
        PublishClassDiagrams(ReadList<&UseCaseProxy::GetClassDiagrams>(m_element));
    }
    ForEachElement(ReadList<&ClassifierProxy::GetCollaborations>(m_element),
                   [&](LPDISPATCH collaboration) { PublishCollaboration(collaboration); });
    PublishActivityModelsInFolder(m_element);
    if (pageparts::RelationPagesReached(m_run)) {
        PublishAssociations(m_element);
        PublishGeneralizationPages();
        PublishDependencyPages();
    }
    // The result is kept, not returned at once, because the state machine is still published after
    // a page whose status stopped the run. Publish reports this status alone.
    const BOOL result = WriteUseCasePage();
    PublishStateMachine(m_element);
    return result;
}

BOOL UseCasePublisher::WriteUseCasePage() {
    const BOOL result = pageparts::PostStep(m_run, IDS_USE_CASE, m_name);
    if (result) {
        sections::WritePage(*this, GetPageStem() + sitefile::kPage,
                            [&](CPageFile& file) { WritePageBody(file, m_element); });
    }
    return result;
}

// Level 0 gives the heading and documentation; level 1 adds external documents, associations, the
// relation tables and roles; level 2 also puts the table of package, abstractness and rank between
// the external documents and the associations. That position is why the test for detail above 0
// appears twice.
BOOL UseCasePublisher::WritePageBody(CPageFile& page, LPDISPATCH element) {
    UseCaseProxy useCase;
    // FALSE leaves the reference with the caller; otherwise the proxy's destructor would release
    // an element it does not own.
    useCase.AttachDispatch(element, FALSE);
    const int detail = DetailLevel();
    WriteLine(page, HeadingParagraph(TitleLine(element)));
    WriteLine(page, DocumentationBlock(useCase.GetDocumentation()));
    if (detail > 0)
        WriteExternalDocumentsSection(page, element);
    if (detail > 1) {
        WriteLine(page,
                  WrapTable(FourCellRow(LoadEscapedString(IDS_PARENT_PACKAGE), ParentPackageLink(element),
                                        LoadEscapedString(IDS_ABSTRACT), AbstractText(element)) +
                            LabelValueRow(LoadEscapedString(IDS_RANK), EscapeAndNbsp(useCase.GetRank()))));
    }
    if (detail > 0) {
        WriteAssociationList(page, ReadList<&UseCaseProxy::GetAssociations>(element),
                             LoadResString(IDS_ASSOCIATION_RELATIONSHIPS), m_folder);
        // This table and the next read m_element, not the element parameter, so the body is
        // consistent only when both are the same object, as in WriteUseCasePage.
        WriteGeneralizationTable(page);
        WriteDependencyTable(page);
        WriteRolesSection(page, element);
    }
    return TRUE;
}

void UseCasePublisher::PublishGeneralizationPages() {
    sections::PublishEachWithStatus(
        m_run, ReadList<&UseCaseProxy::GetGeneralizations>(m_element), IDS_GENERALIZATIONS,
        [&](LPDISPATCH generalization) { WriteGeneralizationPage(generalization); });
}

// Only the dependency table of Intermediate and Full leads to a use case's dependency pages (the
// class diagrams' maps link the dependencies of classes, capsules and protocols alone).
void UseCasePublisher::PublishDependencyPages() {
    // Mirrors the test for detail above 0 in WritePageBody, so dependency pages and the table
    // linking to them come at the same levels.
    if (DetailLevel() == 0)
        return;
    sections::PublishEachWithStatus(
        m_run, ReadList<&ClassifierProxy::GetClassDependencies>(m_element), IDS_CLASS_DEPENDENCY,
        [&](LPDISPATCH dependency) { WriteClassDependencyPage(dependency); });
}

// Appends without clearing, so a caller that wants these relations alone passes an empty deque.
void UseCasePublisher::CollectGeneralizations(std::deque<HostRef>& relations) {
    Collect(ReadList<&UseCaseProxy::GetGeneralizations>(m_element), relations);
}

void UseCasePublisher::CollectDependencies(std::deque<HostRef>& relations) {
    Collect(ReadList<&ClassifierProxy::GetClassDependencies>(m_element), relations);
}

void UseCasePublisher::WriteGeneralizationTable(CPageFile& page) {
    std::deque<HostRef> relations;
    CollectGeneralizations(relations);
    WriteRelationTable(page, relations, IDS_GENERALIZATIONS, &ElementPublisher::GeneralizationLink);
}

void UseCasePublisher::WriteDependencyTable(CPageFile& page) {
    std::deque<HostRef> relations;
    CollectDependencies(relations);
    WriteRelationTable(page, relations, IDS_DEPENDENCIES, &ElementPublisher::ClassDependencyLink);
}

// Serves both relation kinds: relationLink is the member function that makes the middle cell, so
// the two callers differ only in their relations, title and link.
void UseCasePublisher::WriteRelationTable(CPageFile& page, const std::deque<HostRef>& relations, UINT titleId,
                                          CString (ElementPublisher::*relationLink)(LPDISPATCH) const) {
    // Returns before the title is written, so no heading stands over an empty table.
    if (relations.empty())
        return;
    // The links to both ends are made relative to the folder of the page being written.
    const CString base = CurrentPageFolder(page);
    WriteLine(page, SmallBoldText(LoadEscapedString(titleId)));
    WriteLine(page, TableOpen());
    WriteLine(page,
              WrapRow(LabelCell(LoadEscapedString(IDS_CLIENT)) + LabelCell(LoadEscapedString(IDS_NAME)) +
                      LabelCell(LoadEscapedString(IDS_SUPPLIER))));
    for (const HostRef& relation : relations) {
        ClassifierRelationProxy ends;
        // The deque holds the reference for the whole loop, so the proxy only borrows it.
        ends.AttachDispatch(relation.get(), FALSE);
        // Client and supplier arrive as references this code must release; the HostRefs do so at
        // the end of each pass, after the row has used them.
        const HostRef client(ends.GetClient());
        const HostRef supplier(ends.GetSupplier());
        WriteLine(page, WrapRow(ValueCell(ClassifierLink(client.get(), base)) +
                                ValueCell((this->*relationLink)(relation.get())) +
                                ValueCell(ClassifierLink(supplier.get(), base))));
    }
    WriteLine(page, TableClose());
}
