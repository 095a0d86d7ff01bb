/*
 * Passes each request for a publisher to the one installed factory, so callers need only the
 * abstract interface.
 */
#include "core/PublisherFactory.h"

#include "core/ElementPublisher.h"

#include <stdexcept>

namespace {

const PublisherFactory* g_factory = nullptr;

const PublisherFactory& Factory() {
    if (g_factory == nullptr)
        throw std::logic_error("no publisher factory is installed (publishers/PublisherKinds.h)");
    return *g_factory;
}

} // namespace

// Only the pointer is kept: the factory must outlive its use here, and null uninstalls it.
void SetPublisherFactory(const PublisherFactory* factory) {
    g_factory = factory;
}

std::unique_ptr<ElementPublisher> MakePublisher(PublisherKind kind, LPDISPATCH element) {
    return Factory().Make(kind, element);
}

std::unique_ptr<ElementPublisher> MakePublisherOfType(const CString& typeName, LPDISPATCH element) {
    return Factory().MakeOfType(typeName, element);
}
