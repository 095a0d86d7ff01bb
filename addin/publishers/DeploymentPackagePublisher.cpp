#include "publishers/DeploymentPackagePublisher.h"

#include "core/DiagramPipeline.h"
#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/PageFile.h"
#include "core/RunContext.h"
#include "publishers/DevicePublisher.h"
#include "publishers/PageParts.h"
#include "publishers/ProcessorPublisher.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

#include <memory>

namespace {

using pageparts::CountOf;
using sections::DetailLevel;

LPDISPATCH ParentOf(LPDISPATCH package) {
    return Ask<DeploymentPackageProxy>(package, &DeploymentPackageProxy::GetParentPackage);
}

// The top package is the one without a parent.
const PackageWalk kDeploymentWalk = {
    "deppkg",
    [](LPDISPATCH package) -> BOOL { return !HostRef(ParentOf(package)); },
    ParentOf,
};

constexpr char kDiagramIcon[] = "depdiag.gif";

} // namespace

DeploymentPackagePublisher::DeploymentPackagePublisher(LPDISPATCH element) : KindPublisher(element) {
    InitPackage(kDeploymentWalk);
}

int DeploymentPackagePublisher::GetStepCount() {
    const HostRef processors(m_proxy.GetProcessors());
    const HostRef devices(m_proxy.GetDevices());
    int steps = 1 + CountOf(processors.get()) + CountOf(devices.get());
    if (pageparts::WithPictures(m_run)) {
        const HostRef diagrams(m_proxy.GetDeploymentDiagrams());
        steps += CountOf(diagrams.get());
    }
    return steps;
}

BOOL DeploymentPackagePublisher::Publish() {
    return pageparts::PublishPackageThenRecord(
        *this, Ask<PackageProxy>(m_element, &PackageProxy::IsRootPackage), [this] { return PublishFiles(); });
}

BOOL DeploymentPackagePublisher::PublishFiles() {
    const HostList processors = ReadList<&DeploymentPackageProxy::GetProcessors>(m_element);
    const HostList devices = ReadList<&DeploymentPackageProxy::GetDevices>(m_element);
    if (m_publishState == UnselectedPartly)
        return TRUE;
    if (!pageparts::PostStep(m_run, IDS_PACKAGE, m_name))
        return FALSE;
    WriteTextFile(m_proxy.GetDocumentation(), GetPageStem() + sitefile::kText);
    WritePackagePage();
    PublishDeploymentDiagrams();
    // Every processor and device, whatever the one before gave: each stops at its own status.
    ForEachElement(processors, [](LPDISPATCH processor) { ProcessorPublisher(processor).Publish(); });
    ForEachElement(devices, [](LPDISPATCH device) { DevicePublisher(device).Publish(); });
    return TRUE;
}

void DeploymentPackagePublisher::WritePackagePage() {
    const int detail = DetailLevel(m_run);
    CPageFile file;
    OpenPageFile(file, GetPageStem() + sitefile::kPage, FALSE);
    WritePageHead(file);
    WriteLine(file,
              HeadingParagraph(TitleText(NameOrNotNamed(m_name), m_proxy.GetStereotype(), " ", IDS_PACKAGE)));
    WriteLine(file, DocumentationBlock(m_proxy.GetDocumentation()));
    if (detail > 0) {
        WriteExternalDocumentsSection(file, m_element);
        // Only records make the folder's contents file: one that no record names is left unmade.
        const HostRef documents(Ask<ModelElementProxy>(m_element, &ModelElementProxy::GetExternalDocuments));
        if (pageparts::CountOf(documents.get()) > 0) {
            CPageFile contents;
            OpenPageFile(contents, m_folder + LoadResString(IDS_CONTENTS_FILE), TRUE);
            WriteExternalDocumentEntries(contents, m_element, m_folder);
            contents.Close();
        }
    }
    if (detail > 1) {
        const HostRef parent(m_proxy.GetParentPackage());
        WriteLine(file, pageparts::LabelledValueTable(
                            IDS_PARENT_PACKAGE, pageparts::ParentPackageText(
                                                    *this, PublisherKind::DeploymentPackage, parent.get())));
        WritePropertySettings(file, "*", m_element, TRUE);
    }
    if (detail > 0) {
        pageparts::WriteLinkList(*this, file, ReadList<&DeploymentPackageProxy::GetSubPackages>(m_element),
                                 PublisherKind::DeploymentPackage, LoadResString(IDS_CONTAINED_PACKAGES));
        pageparts::WriteLinkList(*this, file, ReadList<&DeploymentPackageProxy::GetProcessors>(m_element),
                                 PublisherKind::Processor, LoadResString(IDS_CONTAINED_PROCESSORS));
        pageparts::WriteLinkList(*this, file, ReadList<&DeploymentPackageProxy::GetDevices>(m_element),
                                 PublisherKind::Device, LoadResString(IDS_CONTAINED_DEVICES));
    }
    WritePageFoot(file);
    file.Close();
}

void DeploymentPackagePublisher::PublishDeploymentDiagrams() {
    if (!pageparts::WithPictures(m_run))
        return;
    const int detail = DetailLevel(m_run);
    ForEachElement(ReadList<&DeploymentPackageProxy::GetDeploymentDiagrams>(m_element), [&](LPDISPATCH diagram) {
        DeploymentDiagramProxy proxy;
        proxy.AttachDispatch(diagram, FALSE);
        const CString diagramName = proxy.GetName();
        // The status steps the progress bar; its answer is not looked at: a stop asked for after the
        // package's own status (a No to the failed-picture question, a page that could not be written)
        // leaves the remaining diagrams to be written, as the processors and devices after them are.
        pageparts::PostStep(m_run, IDS_DEPLOYMENT_DIAGRAM, diagramName);
        const CString stem = DiagramStem("depl", diagram);
        WriteTextFile(proxy.GetDocumentation(), stem + sitefile::kText);
        WriteDiagramPage({.stem = stem,
                          .kindLabel = LoadResString(IDS_DEPLOYMENT_DIAGRAM),
                          .ownerName = m_name,
                          .diagramName = diagramName,
                          .diagram = diagram,
                          .collectRegions = [&](CPtrList& regions) {
                              pageparts::ForEachElementView(diagram, [&](LPDISPATCH view, LPDISPATCH element,
                                                                         const CString& typeName) {
                                  if (typeName != "Device" && typeName != "Processor")
                                      return;
                                  const std::unique_ptr<ElementPublisher> node =
                                      MakePublisherOfType(typeName, element);
                                  if (node->IsPublished())
                                      AddHotRegion(regions, view, node->GetPageStem() + sitefile::kPage, FALSE, FALSE);
                              });
                          }});
        // The record once its page and text are written: a host error on the way leaves no record
        // of files that are not there. The diagram's external documents follow it as entries of
        // their own.
        pageparts::AppendDiagramRecord(*this, diagram, stem, diagramName, kDiagramIcon, detail > 0);
    });
}
