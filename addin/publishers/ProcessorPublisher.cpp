/*
 * Publishes a processor and, from inside its page body, the component instances it runs. Publish
 * writes the documentation file, then hands over to the shared node page code, which posts the
 * status and calls back for the body only if the run goes on. The body appends the contents record
 * before it publishes the instances. The level of detail decides how much of the tables and lists
 * the page shows.
 */
#include "publishers/ProcessorPublisher.h"

#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/PageFile.h"
#include "publishers/ComponentInstancePublisher.h"
#include "publishers/DeploymentPackagePublisher.h"
#include "publishers/PageParts.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

namespace {
// The prefix serves both the constructor and the contents record, so the record's links and the
// file names change together.
constexpr pageparts::NodeKind kProcessor = {"pror", "processor.gif", IDS_PROCESSOR, FALSE};
} // namespace

ProcessorPublisher::ProcessorPublisher(LPDISPATCH element) : KindPublisher(element) {
    InitElement<DeploymentPackagePublisher>(
        [](LPDISPATCH e) { return Ask<ProcessorProxy>(e, &ProcessorProxy::GetParentPackage); },
        kProcessor.prefix);
}

BOOL ProcessorPublisher::Publish() {
    // Written before the status is posted, so this file is there even when the run stops at that
    // status.
    WriteTextFile(m_proxy.GetDocumentation(), GetPageStem() + sitefile::kText);
    return WriteProcessorPage();
}

BOOL ProcessorPublisher::WriteProcessorPage() {
    return pageparts::WriteNodePage(*this, m_run, kProcessor,
                                    [this](CPageFile& file) { WriteProcessorBody(file); });
}

void ProcessorPublisher::WriteProcessorBody(CPageFile& file) {
    const int detail = sections::DetailLevel(m_run);
    pageparts::WriteNodeBodyStart(*this, detail, file, kProcessor, m_proxy.GetStereotype(),
                                  m_proxy.GetDocumentation());
    // Level 1 shows this table without the lists below; level 2 shows both, and level 0 neither.
    if (detail > 0) {
        WriteLine(file,
                  WrapTable(FourCellRow(LoadEscapedString(IDS_CPU), EscapeAndNbsp(m_proxy.GetCpu()),
                                        LoadEscapedString(IDS_OPERATING_SYSTEM),
                                        EscapeAndNbsp(m_proxy.GetOperatingSystem())) +
                            FourCellRow(LoadEscapedString(IDS_ADDRESS), EscapeAndNbsp(m_proxy.GetAddress()),
                                        LoadEscapedString(IDS_SERVER_ADDRESS),
                                        EscapeAndNbsp(m_proxy.GetServerAddress())) +
                            LabelValueRow(LoadEscapedString(IDS_SCRIPT_DIRECTORY),
                                          EscapeAndNbsp(m_proxy.GetScriptDirectory()))));
    }
    // The instances at every level, without a status of their own; each writes its own files.
    const HostList instances = ReadList<&ProcessorProxy::GetComponentInstances>(m_element);
    // The instances are published while the processor's page is still open. The list read above
    // serves again for the links further down, so at levels 0 and 1 the instances have files but
    // no list on this page.
    ForEachElement(instances, [](LPDISPATCH instance) { ComponentInstancePublisher(instance).Publish(); });
    if (detail > 1) {
        pageparts::WriteConnectionList(*this, file, instances, LoadResString(IDS_COMPONENT_INSTANCES));
        pageparts::WriteConnectionList(*this, file, ReadList<&ProcessorProxy::GetConnectedProcessors>(m_element),
                                       LoadResString(IDS_CONNECTED_PROCESSORS));
        pageparts::WriteConnectionList(*this, file, ReadList<&ProcessorProxy::GetConnectedDevices>(m_element),
                                       LoadResString(IDS_CONNECTED_DEVICES));
    }
}
