// Answers of the host kept for the length of a publish run. The add-in only reads the model while
// it publishes, so what an element answers about itself (its id, name, kind, owner, members and
// relations) cannot change within a run; the writers ask the same again many times over (a class
// page lists every member it inherits, a type link reads its target's identity). While a
// KeptAnswersScope lives, the proxies answer the operations that IsKeptOperation names from what
// the host answered before on the same object with the same argument, and ask the host only the
// first time. A call that fails is never kept: the next asks the host again. Outside a scope every
// call reaches the host.
#pragma once

#include "afx/afx.h"

#include <string_view>

namespace hostcall {

// The operations whose answers are kept: reads of the model that take no argument, a collection
// index or a name.
constexpr std::string_view kKeptOperations[] = {
    "Count", "FindFirst", "GetAddIns", "GetAllCapsules", "GetAllClasses", "GetAllComponents",
    "GetAllProtocols", "GetAssociation", "GetAssociations", "GetAt", "GetAttributes", "GetClass",
    "GetClassDependencies", "GetClient", "GetConst", "GetDocumentation", "GetEnd1", "GetEnd2", "GetExportControl",
    "GetExternalDocuments", "GetGeneralizations", "GetInitValue", "GetLanguage", "GetModelElement",
    "GetName", "GetNestedClasses", "GetOperations", "GetOwner", "GetParameters", "GetParentClass",
    "GetParentPackage", "GetParentState", "GetQualifiedName", "GetRealizeRelations", "GetReturnType",
    "GetStateMachine", "GetStates", "GetStereotypeName", "GetSuperclasses", "GetSupplier", "GetText",
    "GetToolName", "GetTopState", "GetType", "GetTypeName", "GetUniqueId", "GetValue", "GetVirtual", "GetX",
    "IsClass", "IsUrl",
};

constexpr bool IsKeptOperation(std::string_view operation) {
    for (std::string_view kept : kKeptOperations) {
        if (kept == operation)
            return true;
    }
    return false;
}

// Whether a scope is open.
bool KeepingAnswers();
// The number of the outermost scope open now, one more for each that opens; 0 while none is open.
// What a writer builds from the model holds as long as the number stays the same.
unsigned long KeptScopeNumber();
// The answer kept for the object's operation with the argument (empty for none), into result (a
// CString, LPDISPATCH with a reference for the caller, BOOL or short by type); false when none is
// kept.
bool FindKeptAnswer(LPDISPATCH object, DISPID dispid, VARTYPE type, std::string_view argument, void* result);
// Keeps the answer while a scope is open; an object answer is held by a reference of its own.
void KeepAnswer(LPDISPATCH object, DISPID dispid, VARTYPE type, std::string_view argument, const void* result);

// How many calls through the proxies have failed since the program started: a writer that keeps a
// text it made from answers keeps it only when no call failed meanwhile (a failure may stand in
// the text as a placeholder).
unsigned long FailedCalls();
// Counts one failed call.
void CountFailedCall();

// Texts a writer makes from an element's answers alone (and the run's settings), kept with the
// answers: under the element, a kind of text of the writer's own (a negative number; the host's
// DISPIDs are positive) and a key of what else the text depends on.
bool FindKeptText(LPDISPATCH element, DISPID kind, std::string_view key, CString& text);
void KeepText(LPDISPATCH element, DISPID kind, std::string_view key, const CString& text);

} // namespace hostcall

// Keeps answers from its construction until its destruction, which lets go of them all. Scopes
// nest; the outermost one decides. At most kLimit answers are held at a time: past it the kept
// answers are let go and keeping starts anew, so memory stays bounded whatever the model's size.
class KeptAnswersScope {
public:
    static constexpr std::size_t kLimit = 1 << 14;

    KeptAnswersScope();
    ~KeptAnswersScope();
    KeptAnswersScope(const KeptAnswersScope&) = delete;
    KeptAnswersScope& operator=(const KeptAnswersScope&) = delete;

    // How many answers are held now (for tests).
    static std::size_t HeldCount();
    // The bytes of room the held texts and arguments take, free slots' included (for tests).
    static std::size_t HeldRoom();
};
