#include "publishers/AnalysisStateMachinePublisher.h"
#include "publishers/LogicalPackagePublisher.h"

AnalysisStateMachinePublisher::AnalysisStateMachinePublisher(LPDISPATCH element)
    : PendingKindPublisher(element) {
    InitElement<LogicalPackagePublisher>(
        [](LPDISPATCH e) {
            return Ask<AnalysisStateMachineProxy>(e, &AnalysisStateMachineProxy::GetOwnerPackage);
        },
        "AnalysisStateMachine");
}
