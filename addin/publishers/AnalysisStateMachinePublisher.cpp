#include "publishers/AnalysisStateMachinePublisher.h"
#include "publishers/LogicalPackagePublisher.h"

AnalysisStateMachinePublisher::AnalysisStateMachinePublisher(LPDISPATCH element) : KindPublisher(element) {
    InitElement<LogicalPackagePublisher>(
        [](LPDISPATCH e) {
            return Ask<AnalysisStateMachineProxy>(e, &AnalysisStateMachineProxy::GetOwnerPackage);
        },
        "AnalysisStateMachine");
}

AnalysisStateMachinePublisher::~AnalysisStateMachinePublisher() = default;

// The pages of this kind are not written yet.
BOOL AnalysisStateMachinePublisher::Publish() {
    AfxThrowOleException(E_NOTIMPL);
}
