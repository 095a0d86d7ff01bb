/*
 * Turns a PublisherKind or a host type name into a new publisher for an element, through one
 * constant table whose rows pair a kind and a type name with a function that constructs the
 * publisher's class. Lookup by kind indexes the table and lookup by name scans it, while a
 * compile-time check keeps the rows in enumerator order so that the index is right. The factory
 * object has no state of its own, and it is put into use by InstallPublisherKinds.
 */
#include "publishers/PublisherKinds.h"

#include "publishers/AnalysisStateMachinePublisher.h"
#include "publishers/CapsulePublisher.h"
#include "publishers/ClassPublisher.h"
#include "publishers/ComponentInstancePublisher.h"
#include "publishers/ComponentPackagePublisher.h"
#include "publishers/ComponentPublisher.h"
#include "publishers/DeploymentPackagePublisher.h"
#include "publishers/DevicePublisher.h"
#include "publishers/LogicalPackagePublisher.h"
#include "publishers/ModelPublisher.h"
#include "publishers/ProcessorPublisher.h"
#include "publishers/ProtocolPublisher.h"
#include "publishers/UseCasePublisher.h"

namespace {

// Gives each publisher class the same signature, so a table row can hold its construction as a
// plain function pointer.
template <class Publisher>
std::unique_ptr<ElementPublisher> Make(LPDISPATCH element) {
    return std::make_unique<Publisher>(element);
}

struct Kind {
    PublisherKind kind;
    LPCTSTR typeName; // the host type name of its elements
    std::unique_ptr<ElementPublisher> (*make)(LPDISPATCH element);
};

// In the order of PublisherKind.
constexpr Kind kKinds[] = {
    {PublisherKind::Model, "Model", Make<ModelPublisher>},
    {PublisherKind::LogicalPackage, "LogicalPackage", Make<LogicalPackagePublisher>},
    {PublisherKind::ComponentPackage, "ComponentPackage", Make<ComponentPackagePublisher>},
    {PublisherKind::DeploymentPackage, "DeploymentPackage", Make<DeploymentPackagePublisher>},
    {PublisherKind::Class, "Class", Make<ClassPublisher>},
    {PublisherKind::Capsule, "Capsule", Make<CapsulePublisher>},
    {PublisherKind::Protocol, "Protocol", Make<ProtocolPublisher>},
    {PublisherKind::UseCase, "UseCase", Make<UseCasePublisher>},
    {PublisherKind::AnalysisStateMachine, "AnalysisStateMachine", Make<AnalysisStateMachinePublisher>},
    {PublisherKind::Component, "Component", Make<ComponentPublisher>},
    {PublisherKind::Processor, "Processor", Make<ProcessorPublisher>},
    {PublisherKind::Device, "Device", Make<DevicePublisher>},
    {PublisherKind::ComponentInstance, "ComponentInstance", Make<ComponentInstancePublisher>},
};

constexpr bool InKindOrder() {
    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        if (static_cast<std::size_t>(kKinds[i].kind) != i)
            return false;
    }
    return true;
}
// The order check alone would pass a table that lacks its last rows, so the size is tied to
// ComponentInstance. A kind added after that one needs its row here and its name in this
// condition.
static_assert(InKindOrder() &&
                  std::size(kKinds) == static_cast<std::size_t>(PublisherKind::ComponentInstance) + 1,
              "one row per PublisherKind, in its order");

class KindFactory final : public PublisherFactory {
public:
    // The index is not checked at run time: kind must be an enumerator that has a row.
    std::unique_ptr<ElementPublisher> Make(PublisherKind kind, LPDISPATCH element) const override {
        return kKinds[static_cast<std::size_t>(kind)].make(element);
    }
    // The whole name must match, case included; an unknown type gives null, which the caller has
    // to expect.
    std::unique_ptr<ElementPublisher> MakeOfType(const CString& typeName, LPDISPATCH element) const override {
        for (const Kind& kind : kKinds) {
            if (typeName == kind.typeName)
                return kind.make(element);
        }
        return nullptr;
    }
};

const KindFactory kFactory{};

} // namespace

void InstallPublisherKinds() {
    SetPublisherFactory(&kFactory);
}
