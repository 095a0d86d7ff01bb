/*
 * Publishes one component into the folder of its parent package. The constructor settles name,
 * folder, file base and publish state, so page, record and documentation file all build on the
 * same place. Publish posts the status first and lets its answer decide about the page alone. The
 * page grows with the detail level, while the assigned classifiers, packages and the dependency
 * table appear at all levels.
 */
#include "publishers/ComponentPublisher.h"

#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/PageFile.h"
#include "publishers/ComponentDependencyTable.h"
#include "publishers/ComponentPackagePublisher.h"
#include "publishers/PageParts.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

#include <deque>

namespace {
constexpr char kPagePrefix[] = "comp";
constexpr char kIcon[] = "component.gif";
} // namespace

ComponentPublisher::ComponentPublisher(LPDISPATCH element) : KindPublisher(element) {
    // The folder and publish state come from the run's publisher of the parent package, or from a
    // temporary one if the run has none. With no parent package both keep the values of the base
    // class.
    InitElement<ComponentPackagePublisher>(
        [](LPDISPATCH e) { return Ask<ComponentProxy>(e, &ComponentProxy::GetParentPackage); }, kPagePrefix);
}

BOOL ComponentPublisher::Publish() {
    const BOOL result = pageparts::PostStep(m_run, IDS_COMPONENT, m_name);
    if (result)
        WriteComponentPage();
    // The record also after a stop: the package's entries stay whole.
    sections::AppendElementRecord(*this, sections::DetailLevel(m_run), m_folder, m_element, kPagePrefix,
                                  m_name, kIcon, FALSE);
    WriteTextFile(m_proxy.GetDocumentation(), GetPageStem() + sitefile::kText);
    return result;
}

void ComponentPublisher::WriteComponentPage() {
    const int detail = sections::DetailLevel(m_run);
    CPageFile file;
    OpenPageFile(file, GetPageStem() + sitefile::kPage, FALSE);
    WritePageHead(file);
    WriteLine(file, HeadingParagraph(
                        TitleText(EscapeAndNbsp(m_name), m_proxy.GetStereotype(), " ", IDS_COMPONENT)));
    WriteLine(file, DocumentationBlock(m_proxy.GetDocumentation()));
    if (detail > 0)
        WriteExternalDocumentsSection(file, m_element);
    if (detail > 1)
        WriteLine(file, pageparts::LabelledValueTable(IDS_PARENT_PACKAGE, ParentPackageText()));
    {
        // One list feeds both the classifier and the interface table, so the host is asked once.
        // The braces end its life before the property settings are written.
        const HostList classifiers = ReadList<&ComponentProxy::GetAssignedClassifiers>(m_element);
        WriteClassifierLinkTable(file, classifiers, LoadResString(IDS_ASSIGNED_CLASSIFIERS));
        WriteInterfaceLinkTable(file, classifiers, LoadResString(IDS_ASSIGNED_INTERFACES));
        WritePackageLinkTable(file, ReadList<&ComponentProxy::GetAssignedLogicalPackages>(m_element),
                              LoadResString(IDS_ASSIGNED_LOGICAL_PACKAGES));
        WriteDependencyTable(file, LoadResString(IDS_COMPONENT_DEPENDENCIES));
    }
    if (detail > 1)
        WritePropertySettings(file, nullptr, m_element, TRUE);
    WritePageFoot(file);
    file.Close();
}

CString ComponentPublisher::ParentPackageText() {
    const HostRef parent(m_proxy.GetParentPackage());
    return pageparts::ParentPackageText(*this, PublisherKind::ComponentPackage, parent.get());
}

void ComponentPublisher::WriteDependencyTable(CPageFile& file, const CString& title) {
    std::deque<HostRef> dependencies;
    ForEachElement(ReadList<&ComponentProxy::GetComponentDependencies>(m_element), [&](LPDISPATCH dependency) {
        // The loop lends its pointer, while the HostRef in the deque releases one reference when
        // it goes. This AddRef supplies that reference, so the dependencies stay valid until the
        // table is written.
        dependency->AddRef();
        dependencies.emplace_back(dependency);
    });
    WriteComponentDependencyTable(*this, file, dependencies, title, m_dependencyPages);
}
