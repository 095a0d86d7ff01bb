#include "core/ModelIndexes.h"

#include "core/HostCollections.h"
#include "hostmodel/KeptAnswers.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Packages looked into at most for the use cases that hold state machines.
constexpr int kMaxPackages = 100000;

struct Indexes {
    unsigned long scope = 0; // the scope they were built in (KeptScopeNumber)
    std::unordered_map<LPDISPATCH, std::unordered_set<LPDISPATCH>> statesOf; // by machine
    LPDISPATCH model = nullptr; // of the classifiers, null before they are indexed
    std::unordered_map<LPDISPATCH, LPDISPATCH> classifierOf; // by machine
};

Indexes g_indexes;

// The indexes of the scope open now: emptied when they were built in another scope, and on every
// question while none is open.
Indexes& Current() {
    Indexes& indexes = g_indexes;
    const unsigned long scope = hostcall::KeptScopeNumber();
    if (scope == 0 || indexes.scope != scope) {
        indexes = Indexes();
        indexes.scope = scope;
    }
    return indexes;
}

// Each machine of the model's classifiers with the first classifier that holds it, in the order of
// ClassifierOfMachine.
std::unordered_map<LPDISPATCH, LPDISPATCH> ClassifiersOfMachines(LPDISPATCH model) {
    std::unordered_map<LPDISPATCH, LPDISPATCH> owners;
    const auto add = [&](LPDISPATCH classifier) {
        const HostRef machine(Ask<ClassifierProxy>(classifier, &ClassifierProxy::GetStateMachine));
        if (machine)
            owners.emplace(machine.get(), classifier);
    };
    ForEachElement(ReadList<&ModelProxy::GetAllClasses>(model), add);
    ForEachElement(ReadList<&ModelProxy::GetAllCapsules>(model), add);
    ForEachElement(ReadList<&ModelProxy::GetAllProtocols>(model), add);
    ModelProxy proxy;
    proxy.AttachDispatch(model, FALSE);
    // The model lists no use cases: the packages are walked for them (a bounded number of them, so
    // that a package listed below itself ends the walk too).
    std::vector<std::unique_ptr<HostRef>> pending;
    for (LPDISPATCH root : {proxy.GetFirstRootLogicalPackage(), proxy.GetSecondRootLogicalPackage()})
        if (root)
            pending.push_back(std::make_unique<HostRef>(root));
    for (int visited = 0; !pending.empty() && ++visited <= kMaxPackages;) {
        const std::unique_ptr<HostRef> package = std::move(pending.back());
        pending.pop_back();
        ForEachElement(ReadList<&LogicalPackageProxy::GetUseCases>(package->get()), add);
        ForEachElement(ReadList<&LogicalPackageProxy::GetSubPackages>(package->get()), [&](LPDISPATCH sub) {
            sub->AddRef();
            pending.push_back(std::make_unique<HostRef>(sub));
        });
    }
    return owners;
}

} // namespace

bool IsListedState(LPDISPATCH machine, LPDISPATCH vertex) {
    Indexes& indexes = Current();
    auto found = indexes.statesOf.find(machine);
    if (found == indexes.statesOf.end()) {
        std::unordered_set<LPDISPATCH> states;
        ForEachElement(ReadList<&StateMachineProxy::GetStates>(machine),
                       [&](LPDISPATCH state) { states.insert(state); });
        found = indexes.statesOf.emplace(machine, std::move(states)).first;
    }
    return found->second.contains(vertex);
}

LPDISPATCH ClassifierOfMachine(LPDISPATCH model, LPDISPATCH machine) {
    Indexes& indexes = Current();
    if (indexes.model != model) {
        indexes.classifierOf = ClassifiersOfMachines(model);
        indexes.model = model;
    }
    const auto found = indexes.classifierOf.find(machine);
    if (found == indexes.classifierOf.end())
        return nullptr;
    found->second->AddRef();
    return found->second;
}

void ClearModelIndexes() {
    g_indexes = Indexes();
}
