/*
 * Keeps a run's status, progress and publishers in memory; a lookup finds what Map stored until
 * Forget removes it.
 */
#include "testsupport/FakeRunContext.h"

#include "core/ElementPublisher.h"
#include "resources/TestResources.h"

namespace testsupport {

FakeRunContext::FakeRunContext(const std::string& outputFolder, int detailLevel)
    : m_outputFolder(outputFolder.c_str()), m_detailLevel(detailLevel) {
    UseResourceLibrary();
}

FakeRunContext::~FakeRunContext() = default;

// After StopPublishing, text and progress stay frozen; a null text keeps the old one but can still
// count a step.
BOOL FakeRunContext::SetStatus(LPCTSTR text, BOOL step) {
    if (m_running && step)
        ++m_progressPosition;
    if (m_running && text != nullptr)
        m_statusText = text;
    return m_running;
}

ElementPublisher* FakeRunContext::FindPublisher(LPCTSTR uniqueName) const {
    void* publisher = nullptr;
    return m_publishers.Lookup(uniqueName, publisher) ? static_cast<ElementPublisher*>(publisher) : nullptr;
}

// Stores a bare pointer, so forget a publisher before destroying it; an equal name replaces the
// earlier entry.
void FakeRunContext::Map(ElementPublisher& publisher) {
    m_publishers.SetAt(publisher.GetUniqueName(), &publisher);
}

void FakeRunContext::Forget(LPCTSTR uniqueName) {
    m_publishers.RemoveKey(uniqueName);
}

} // namespace testsupport
