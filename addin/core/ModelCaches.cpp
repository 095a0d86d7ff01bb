#include "core/ModelCaches.h"

#include "core/ElementPublisher.h"
#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/ModelIndexes.h"
#include "core/PublisherFactory.h"
#include "core/RunContext.h"
#include "core/RunningHost.h"
#include "core/UniqueNames.h"
#include "resources/ResourceIds.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Class unique name to the components it is assigned to, each holding a counted reference.
std::unordered_map<CString, std::unique_ptr<CPtrList>> g_componentMap;
// Whether the map holds a complete answer: a model without assigned classes leaves it empty, and
// must not be asked again on every question.
bool g_componentMapBuilt = false;
// The run whose names the map's keys are (RunContext::RunNumber; 0 outside a run). Elements of one
// id, or of none, take names in the order a run meets them, and building the map meets every
// assigned class: each run builds its own map, at its first question, as the first run did.
unsigned long g_componentMapRun = 0;

unsigned long CurrentRun() {
    const RunContext* run = GetMainDialog();
    return run ? run->RunNumber() : 0;
}

using ToolList = std::vector<CString>;
// The tool lists are each run's own, as the component map is: a run that could not read them (an
// older host without the add-ins' tool names) tells so, and the run after it reads them again and
// tells so again, rather than going on with what the first one kept.
struct ToolNameLists {
    ToolList common;
    std::unordered_map<CString, ToolList> languages; // by language add-in name
    bool built = false;    // also when no add-in has tools
    unsigned long run = 0; // the run they were read in (RunContext::RunNumber)
};
ToolNameLists g_toolLists;

void FreeComponentMap() {
    for (auto& [name, components] : g_componentMap) {
        for (POSITION pos = components->GetHeadPosition(); pos;)
            static_cast<LPDISPATCH>(components->GetNext(pos))->Release();
    }
    g_componentMap.clear();
    g_componentMapBuilt = false;
}

void FreeToolLists() {
    g_toolLists = ToolNameLists();
}

BOOL ContinueRun() {
    RunContext* run = GetMainDialog();
    return run ? run->ContinuePublishing() : TRUE;
}

void ShowStatus(const CString& text) {
    if (RunContext* run = GetMainDialog())
        run->SetStatus(text, FALSE);
}

// Adds the component to the lists of all classes assigned to it.
void AddAssignedClasses(LPDISPATCH component) {
    ForEachElement(ReadList<&ComponentProxy::GetAssignedClasses>(component), [component](LPDISPATCH assigned) {
        std::unique_ptr<CPtrList>& components = g_componentMap[MakeUniqueName(assigned, FALSE)];
        if (!components)
            components = std::make_unique<CPtrList>();
        component->AddRef();
        components->AddTail(component);
        ContinueRun();
    });
}

} // namespace

void BuildComponentMapOf(LPDISPATCH model) {
    if (model == nullptr)
        return; // no model running: nothing to answer from
    if (g_componentMapBuilt && g_componentMapRun != CurrentRun())
        FreeComponentMap();
    BOOL running = ContinueRun();
    if (running && !g_componentMapBuilt) {
        RunContext* run = GetMainDialog();
        const CString kept = run ? run->GetStatusText() : CString();
        ShowStatus(LoadResString(IDS_CREATING_COMPONENT_LIST));
        try {
            running = ContinueRun();
            if (running) {
                ForEachElement(ReadList<&ModelProxy::GetAllComponents>(model), [&](LPDISPATCH component) {
                    AddAssignedClasses(component);
                    return (running = ContinueRun()) != FALSE;
                });
            }
        } catch (CException*) {
            // A host error: the half-built map goes as after a stop, and the error on to the caller.
            FreeComponentMap();
            ShowStatus(kept);
            throw;
        }
        ShowStatus(kept);
    }
    // A cancelled or partial map is never used.
    if (running) {
        g_componentMapBuilt = true;
        g_componentMapRun = CurrentRun();
    } else {
        FreeComponentMap();
    }
}

void BuildComponentMap() {
    BuildComponentMapOf(RunningModel());
}

const CPtrList* GetAssignedComponents(const CString& classUniqueName) {
    if (!g_componentMapBuilt || g_componentMapRun != CurrentRun())
        BuildComponentMap();
    const auto found = g_componentMap.find(classUniqueName);
    return found != g_componentMap.end() ? found->second.get() : nullptr;
}

void BuildToolNameListsOf(LPDISPATCH application) {
    if ((g_toolLists.built && g_toolLists.run == CurrentRun()) || application == nullptr)
        return;
    // Read once in a run: a host error on the way is told once, and the run goes on with what was read.
    FreeToolLists();
    g_toolLists.built = true;
    g_toolLists.run = CurrentRun();
    const HostRef manager(Ask<ApplicationProxy>(application, &ApplicationProxy::GetAddInManager));
    ForEachElement(ReadList<&AddInManagerProxy::GetAddIns>(manager.get()), [](LPDISPATCH addIn) {
        AddInProxy proxy;
        proxy.AttachDispatch(addIn, FALSE);
        ToolList* list = &g_toolLists.common;
        if (proxy.IsLanguageAddIn()) {
            list = &g_toolLists.languages[proxy.GetName()];
            list->clear(); // a later add-in of the same name replaces the list
        }
        const HostRef tools(proxy.GetToolNames());
        ForEachString(tools.get(), [list](const CString& tool) {
            const CString mapped = MapToolName(tool);
            if (std::find(list->begin(), list->end(), mapped) == list->end())
                list->push_back(mapped);
        });
    });
}

void BuildToolNameLists() {
    BuildToolNameListsOf(RunningApplication());
}

// Every add-in's name maps to itself, so no map is kept.
CString MapToolName(const CString& name) {
    return name;
}

CString FilterCommonTool(const CString& tool) {
    BuildToolNameLists();
    const ToolList& common = g_toolLists.common;
    return std::find(common.begin(), common.end(), tool) != common.end() ? tool : CString();
}

CString FilterLanguageTool(const CString& addInName, const CString& tool) {
    BuildToolNameLists();
    const auto found = g_toolLists.languages.find(addInName);
    if (found == g_toolLists.languages.end())
        return CString();
    const ToolList& tools = found->second;
    return std::find(tools.begin(), tools.end(), tool) != tools.end() ? tool : CString();
}

void ClearModelCaches() {
    FreeComponentMap();
    FreeToolLists();
    ClearModelIndexes();
}

std::unique_ptr<ElementPublisher> GetLinkedDiagram(LPDISPATCH noteView, DiagramProxy& diagram) {
    LPDISPATCH linked = Ask<NoteViewProxy>(noteView, &NoteViewProxy::GetLinkedDiagram);
    if (linked == nullptr)
        return nullptr;
    diagram.AttachDispatch(linked, TRUE);
    HostRef owner(diagram.GetParent());
    // A state's sub-diagram may name the state's view as its parent: the state is the owner.
    if (owner && Ask<ItemViewProxy>(owner.get(), &ItemViewProxy::GetTypeName).Right(4) == "View")
        owner.Reset(Ask<ItemViewProxy>(owner.get(), &ItemViewProxy::GetModelElement));
    if (!owner)
        return nullptr;
    std::unique_ptr<ElementPublisher> publisher = MakePublisher(PublisherKind::Model, owner.get());
    return publisher->IsPublished() ? std::move(publisher) : nullptr;
}
