#include "publishers/UseCasePublisher.h"

#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/PageFile.h"
#include "core/RunContext.h"
#include "publishers/LogicalPackagePublisher.h"
#include "publishers/PageParts.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

namespace {

using sections::DetailLevel;

constexpr char kPagePrefix[] = "uc";
constexpr char kIcon[] = "usecase.gif";

// Appends every relation of the collection to the list, each with a reference of its own.
template <class Collection>
void Collect(LPDISPATCH collection, std::deque<HostRef>& relations) {
    if (collection == nullptr)
        return;
    ForEachElement<Collection>(collection, [&](LPDISPATCH relation) {
        if (relation == nullptr)
            return;
        relation->AddRef();
        relations.emplace_back(relation);
    });
}

} // namespace

UseCasePublisher::UseCasePublisher(LPDISPATCH element) : KindPublisher(element) {
    InitElement<LogicalPackagePublisher>(
        [](LPDISPATCH e) { return Ask<ClassifierProxy>(e, &ClassifierProxy::GetParentPackage); },
        kPagePrefix);
}

int UseCasePublisher::GetStepCount() {
    return 1;
}

BOOL UseCasePublisher::Publish() {
    sections::AppendElementRecord(*this, DetailLevel(m_run), m_folder, m_element, kPagePrefix, m_name, kIcon,
                                  FALSE);
    WriteTextFile(m_proxy.GetDocumentation(), GetPageStem() + ".txt");
    {
        const HostRef collaborations(Ask<ClassifierProxy>(m_element, &ClassifierProxy::GetCollaborations));
        ForEachElement<CollaborationCollectionProxy>(collaborations.get(), [&](LPDISPATCH collaboration) {
            if (collaboration != nullptr)
                PublishCollaboration(collaboration);
        });
    }
    PublishAssociations(m_element);
    PublishGeneralizationPages();
    PublishDependencyPages();
    return WriteUseCasePage();
}

BOOL UseCasePublisher::WriteUseCasePage() {
    const BOOL result = pageparts::PostStep(m_run, IDS_USE_CASE, m_name);
    if (result)
        sections::WritePage(*this, GetPageStem() + ".htm",
                            [&](CPageFile& file) { WriteUseCasePageBody(file); });
    return result;
}

CString UseCasePublisher::TitleLine() {
    CString title =
        TitleText(EscapeAndNbsp(m_name), m_proxy.GetStereotype(), m_proxy.GetLanguage(), IDS_USE_CASE);
    title += " ";
    const HostRef superclasses(Ask<ClassifierProxy>(m_element, &ClassifierProxy::GetSuperclasses));
    if (pageparts::CountOf(superclasses.get()) > 0) {
        title += LoadEscapedString(IDS_DERIVED_FROM) + " ";
        bool first = true;
        ForEachElement<ClassifierCollectionProxy>(superclasses.get(), [&](LPDISPATCH superclass) {
            if (!first)
                title += EscapeAndNbsp(", ");
            first = false;
            if (superclass == nullptr)
                title += LoadEscapedString(IDS_NONE);
            else
                title += pageparts::PageLinkOrName(*this, UseCasePublisher(superclass));
        });
    }
    return title;
}

void UseCasePublisher::WriteUseCasePageBody(CPageFile& page) {
    const int detail = DetailLevel(m_run);
    WriteLine(page, HeadingParagraph(TitleLine()));
    WriteLine(page, DocumentationBlock(m_proxy.GetDocumentation()));
    if (detail > 0)
        WriteExternalDocumentsSection(page, m_element);
    if (detail > 1) {
        const HostRef parent(Ask<ClassifierProxy>(m_element, &ClassifierProxy::GetParentPackage));
        WriteLine(page,
                  WrapTable(FourCellRow(LoadEscapedString(IDS_PARENT_PACKAGE),
                                        pageparts::ParentPackageText(*this, PublisherKind::LogicalPackage,
                                                                     parent.get()),
                                        LoadEscapedString(IDS_ABSTRACT),
                                        sections::EscapedYesNo(
                                            Ask<ClassifierProxy>(m_element, &ClassifierProxy::GetAbstract))) +
                            LabelValueRow(LoadEscapedString(IDS_RANK), EscapeAndNbsp(m_proxy.GetRank()))));
    }
    if (detail > 0) {
        const HostRef associations(m_proxy.GetAssociations());
        WriteAssociationList(page, associations.get(), LoadResString(IDS_ASSOCIATION_RELATIONSHIPS),
                             m_folder);
        WriteGeneralizationTable(page);
        WriteDependencyTable(page);
        WriteRolesSection(page, m_element);
    }
}

void UseCasePublisher::PublishGeneralizationPages() {
    const HostRef generalizations(m_proxy.GetGeneralizations());
    sections::PublishEachWithStatus<GeneralizationCollectionProxy>(
        m_run, generalizations.get(), IDS_GENERALIZATIONS,
        [&](LPDISPATCH generalization) { WriteGeneralizationPage(generalization); });
}

void UseCasePublisher::PublishDependencyPages() {
    const HostRef dependencies(Ask<ClassifierProxy>(m_element, &ClassifierProxy::GetClassDependencies));
    sections::PublishEachWithStatus<ClassDependencyCollectionProxy>(
        m_run, dependencies.get(), IDS_CLASS_DEPENDENCY,
        [&](LPDISPATCH dependency) { WriteClassDependencyPage(dependency); });
}

void UseCasePublisher::CollectGeneralizations(std::deque<HostRef>& relations) {
    const HostRef generalizations(m_proxy.GetGeneralizations());
    Collect<GeneralizationCollectionProxy>(generalizations.get(), relations);
}

void UseCasePublisher::CollectDependencies(std::deque<HostRef>& relations) {
    const HostRef dependencies(Ask<ClassifierProxy>(m_element, &ClassifierProxy::GetClassDependencies));
    Collect<ClassDependencyCollectionProxy>(dependencies.get(), relations);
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

void UseCasePublisher::WriteRelationTable(CPageFile& page, const std::deque<HostRef>& relations, UINT titleId,
                                          CString (ElementPublisher::*relationLink)(LPDISPATCH) const) {
    if (relations.empty())
        return;
    const CString base = CurrentPageFolder(page);
    WriteLine(page, SmallBoldText(LoadEscapedString(titleId)));
    WriteLine(page, TableOpen());
    WriteLine(page,
              WrapRow(LabelCell(LoadEscapedString(IDS_CLIENT)) + LabelCell(LoadEscapedString(IDS_NAME)) +
                      LabelCell(LoadEscapedString(IDS_SUPPLIER))));
    for (const HostRef& relation : relations) {
        ClassifierRelationProxy ends;
        ends.AttachDispatch(relation.get(), FALSE);
        const HostRef client(ends.GetClient());
        const HostRef supplier(ends.GetSupplier());
        WriteLine(page, WrapRow(ValueCell(ClassifierLink(client.get(), base)) +
                                ValueCell((this->*relationLink)(relation.get())) +
                                ValueCell(ClassifierLink(supplier.get(), base))));
    }
    WriteLine(page, TableClose());
}
