/*
 * Publishes one device as a page, a documentation file and a contents record. The documentation
 * file comes before the status is posted, so it exists even when the run is to stop. The shared
 * node helper then handles status, page and record, and calls back into this class for the body.
 */
#include "publishers/DevicePublisher.h"

#include "core/Helpers.h"
#include "core/PageFile.h"
#include "publishers/DeploymentPackagePublisher.h"
#include "publishers/PageParts.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

namespace {
// The constructor takes the file base from this constant and the page helpers receive the whole of
// it, so the prefix is kept in one place.
constexpr pageparts::NodeKind kDevice = {"dev", "device.gif", IDS_DEVICE, FALSE};
} // namespace

DevicePublisher::DevicePublisher(LPDISPATCH element) : KindPublisher(element) {
    InitElement<DeploymentPackagePublisher>(
        [](LPDISPATCH e) { return Ask<DeviceProxy>(e, &DeviceProxy::GetParentPackage); }, kDevice.prefix);
}

BOOL DevicePublisher::Publish() {
    WriteTextFile(m_proxy.GetDocumentation(), GetPageStem() + sitefile::kText);
    return WriteDevicePage();
}

BOOL DevicePublisher::WriteDevicePage() {
    return pageparts::WriteNodePage(*this, m_run, kDevice,
                                    [this](CPageFile& file) { WriteDeviceBody(file); });
}

void DevicePublisher::WriteDeviceBody(CPageFile& file) {
    const int detail = sections::DetailLevel(m_run);
    pageparts::WriteNodeBodyStart(*this, detail, file, kDevice, m_proxy.GetStereotype(),
                                  m_proxy.GetDocumentation());
    if (detail > 0) {
        const CString characteristics = m_proxy.GetCharacteristics();
        // The trimmed copy serves the test alone: text of nothing but blanks gives no block, while
        // other text is written with its own spacing.
        if (!TrimmedCopy(characteristics).IsEmpty())
            WriteLine(file, LabelledTextBlock(LoadResString(IDS_CHARACTERISTICS), characteristics));
    }
    if (detail > 1) {
        pageparts::WriteConnectionList(*this, file, ReadList<&DeviceProxy::GetConnectedProcessors>(m_element),
                                       LoadResString(IDS_CONNECTED_PROCESSORS));
        pageparts::WriteConnectionList(*this, file, ReadList<&DeviceProxy::GetConnectedDevices>(m_element),
                                       LoadResString(IDS_CONNECTED_DEVICES));
    }
}
