/*
 * Writes a component instance's documentation file and its page, both on the path stem that the
 * constructor settles from the package of the instance's processor. Publish writes the text first,
 * then the page, whose body is filled in through a callback to WriteInstanceBody. How much the
 * body shows depends on the run's detail level.
 */
#include "publishers/ComponentInstancePublisher.h"

#include "core/Helpers.h"
#include "core/PageFile.h"
#include "publishers/DeploymentPackagePublisher.h"
#include "publishers/PageParts.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

namespace {

// The constructor takes the prefix from the same record that the body start receives, so a change
// here reaches both.
constexpr pageparts::NodeKind kInstance = {"compi", "processor.gif", IDS_COMPONENT_INSTANCE, TRUE};

// An instance lives in the package of the processor it runs on.
LPDISPATCH PackageOfProcessor(LPDISPATCH instance) {
    const HostRef processor(Ask<ComponentInstanceProxy>(instance, &ComponentInstanceProxy::GetProcessor));
    // The processor is released on return, while the package goes to the caller with its reference
    // unreleased. An instance without a processor yields null, and the host is asked nothing
    // further.
    return processor ? Ask<ProcessorProxy>(processor.get(), &ProcessorProxy::GetParentPackage) : nullptr;
}

} // namespace

ComponentInstancePublisher::ComponentInstancePublisher(LPDISPATCH element) : KindPublisher(element) {
    InitElement<DeploymentPackagePublisher>(PackageOfProcessor, kInstance.prefix);
}

BOOL ComponentInstancePublisher::Publish() {
    WriteTextFile(m_proxy.GetDocumentation(), GetPageStem() + sitefile::kText);
    WriteInstancePage();
    return TRUE;
}

void ComponentInstancePublisher::WriteInstancePage() {
    sections::WritePage(*this, GetPageStem() + sitefile::kPage, [this](CPageFile& file) { WriteInstanceBody(file); });
}

void ComponentInstancePublisher::WriteInstanceBody(CPageFile& file) {
    const int detail = sections::DetailLevel(m_run);
    pageparts::WriteNodeBodyStart(*this, detail, file, kInstance, CString(), m_proxy.GetDocumentation());
    // At detail 0 the body ends with the shared start, and the component and processor are not
    // even asked for.
    if (detail == 0)
        return;
    const HostRef component(m_proxy.GetComponent());
    WriteLine(file, pageparts::LabelledValueTable(IDS_COMPONENT, ComponentLink(component.get(), nullptr)));
    const HostRef processor(m_proxy.GetProcessor());
    WriteLine(file, pageparts::LabelledValueTable(IDS_PROCESSOR, ProcessorLink(processor.get())));
    WriteLine(file, LabelledTextBlock(LoadResString(IDS_PARAMETERS), m_proxy.GetParameters()));
    const auto number = [](short value) { return EscapeAndNbsp(IntToString(value)); };
    WriteLine(file,
              WrapTable(FourCellRow(LoadEscapedString(IDS_OPERATION_MODE),
                                    EscapeAndNbsp(m_proxy.GetOperationMode()),
                                    LoadEscapedString(IDS_CONSOLE_PORT), number(m_proxy.GetConsolePort())) +
                        FourCellRow(LoadEscapedString(IDS_LOG_PORT), number(m_proxy.GetLogPort()),
                                    LoadEscapedString(IDS_TARGET_OBSERVABILITY_PORT),
                                    number(m_proxy.GetTargetObservabilityPort())) +
                        FourCellRow(LoadEscapedString(IDS_ORDER), number(m_proxy.GetOrder()),
                                    LoadEscapedString(IDS_DELAY), number(m_proxy.GetDelay()))));
}
