/*
 * Writes the pages of one class and, in the same folder, those of the classes nested in it.
 * WritePageBody writes the head, tables, sections and sub-pages of the class it is given, then
 * runs again for its nested classes. m_nestedDepth and m_written belong to the publisher, not to a
 * call, so the whole recursion shares them: one limits its depth, the other keeps a class from
 * being written twice. GetStepCount walks the same tree with a set of its own to count the state
 * machines. A FALSE result means the run is to stop, and it passes up through the levels of the
 * recursion.
 */
#include "publishers/ClassPublisher.h"

#include "core/Helpers.h"
#include "core/PageFile.h"
#include "core/RunContext.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

namespace {

const ClassifierKind kClassKind = {
    PublisherKind::Class,
    IDS_CLASS,
    "class",
    ClassPublisher::IconOf,
    IDS_MY_CLASS,
    [](LPDISPATCH relation) { return Ask<RealizeRelationProxy>(relation, &RealizeRelationProxy::GetClientClass); },
    TRUE,
};

BOOL HasStateMachine(LPDISPATCH element) {
    const HostRef machine(Ask<ClassifierProxy>(element, &ClassifierProxy::GetStateMachine));
    return machine.get() != nullptr;
}

// The state machines of the nested classes at any depth, each class counted once; a class the host
// cannot answer for is left out, with its nested classes, and so are classes nested deeper than a
// run follows.
int NestedStateMachines(LPDISPATCH element, std::unordered_set<LPDISPATCH>& counted, int depth = 0) {
    int count = 0;
    // Entered before the nested classes are read, so a class listed below itself is found in the
    // set and the recursion ends.
    counted.insert(element);
    // The limit agrees with the one in WritePageBody. With a limit of 3, classes nested 1, 2 and 3
    // levels down are counted and those at level 4 are not, just as they get no page.
    if (depth >= RunContext::kMaxModelNesting)
        return count;
    ForEachElement(ReadList<&ClassProxy::GetNestedClasses>(element), [&](LPDISPATCH inner) {
        if (counted.count(inner) != 0)
            return;
        sections::EndsAtHostError([&] {
            // Both parts are worked out before count changes, so an error halfway adds nothing for
            // this class.
            const int own = HasStateMachine(inner) ? 1 : 0;
            count += own + NestedStateMachines(inner, counted, depth + 1);
        });
    });
    return count;
}

} // namespace

ClassPublisher::ClassPublisher(LPDISPATCH element) : ClassifierPublisher(element, kClassKind) {}

CString ClassPublisher::IconOf(LPDISPATCH element) {
    const CString stereotype = Ask<ClassProxy>(element, &ClassProxy::GetStereotypeName);
    if (stereotype == "Actor")
        return "actor.gif";
    if (stereotype == "Interface")
        return "interf.gif";
    return "class.gif";
}

// A class with a state machine and two nested classes, one of them with a machine, takes 1 + 1 + 1
// = 3 steps; at level 0, where nested classes get no pages, it takes 2.
int ClassPublisher::GetStepCount() {
    int count = 1 + (HasStateMachine(m_element) ? 1 : 0);
    if (DetailLevel() > 0) {
        std::unordered_set<LPDISPATCH> counted;
        count += NestedStateMachines(m_element, counted);
    }
    return count;
}

BOOL ClassPublisher::WritePageBody(CPageFile& page, LPDISPATCH element) {
    const int detail = DetailLevel();
    ClassProxy proxy;
    // FALSE leaves the reference with the caller: the proxy must not release it.
    proxy.AttachDispatch(element, FALSE);
    WriteBodyHead(page, element);
    if (detail > 1) {
        const HostRef concurrency(proxy.GetConcurrency());
        WriteLine(page, WrapTable(FourCellRow(LoadEscapedString(IDS_PARENT_PACKAGE), ParentPackageLink(element),
                                              LoadEscapedString(IDS_ABSTRACT), AbstractText(element)) +
                                  FourCellRow(LoadEscapedString(IDS_SPACE), EscapeAndNbsp(proxy.GetSpace()),
                                              LoadEscapedString(IDS_CONCURRENCY),
                                              EscapeAndNbsp(sections::EnumText(concurrency.get()))) +
                                  FourCellRow(LoadEscapedString(IDS_PERSISTENCE),
                                              sections::EscapedYesNo(proxy.GetPersistence()),
                                              LoadEscapedString(IDS_VISIBILITY), VisibilityText(element))));
    }
    if (detail > 0) {
        WriteAssignedComponentsSection(page, element);
        // Classes nested deeper than a run follows have no pages to link.
        const HostList nested =
            m_nestedDepth < RunContext::kMaxModelNesting ? ReadList<&ClassProxy::GetNestedClasses>(element) : HostList();
        WriteClassifierLinkTable(page, nested, LoadResString(IDS_NESTED_CLASSES));
        WriteInterfaceLinkTable(page, nested, LoadResString(IDS_NESTED_INTERFACES));
        WriteMemberAndRelationSections(page, element);
        WriteRolesSection(page, element);
        PublishMemberPages(element);
        PublishActivityModelsInFolder(element);
    }
    PublishRelationPages(element);
    // A stop here also skips the collaborations, the property settings and the nested classes.
    if (!PublishStateMachine(element))
        return FALSE;
    ForEachElement(ReadList<&ClassifierProxy::GetCollaborations>(element),
                   [&](LPDISPATCH collaboration) { PublishCollaboration(collaboration); });
    // This still goes to the element's own page, which has stayed open while the sub-pages were
    // written.
    if (detail > 1)
        WritePropertySettings(page, proxy.GetLanguage(), element, TRUE);
    if (detail > 0) {
        // The nested classes' records are children of this class's record; the block is closed
        // on every way out, so that the folder's contents stay whole after a stop.
        const FolderContentsBlock block(*this, CString());
        BOOL result = TRUE;
        m_written.insert(element);
        ForEachElement(ReadList<&ClassProxy::GetNestedClasses>(element), [&](LPDISPATCH inner) {
            // If A nests B and C, and C lists B again, B is written below A; at C it is found here
            // and told with the names B and C. Returning true goes on with the next nested class.
            if (m_written.count(inner) != 0) {
                if (m_run) {
                    CString text;
                    text.Format(LoadResString(IDS_CLASS_LISTED_AGAIN),
                                static_cast<LPCTSTR>(Ask<ModelElementProxy>(inner, &ModelElementProxy::GetName)),
                                static_cast<LPCTSTR>(Ask<ModelElementProxy>(element, &ModelElementProxy::GetName)));
                    m_run->PassOverModelError(text);
                }
                return true;
            }
            // Returning false ends the loop, since the siblings that follow stand at the same
            // depth and would be refused too.
            if (m_nestedDepth >= RunContext::kMaxModelNesting) {
                if (m_run)
                    m_run->PassOverTooDeep(m_name, IDS_NESTED_CLASSES);
                return false;
            }
            // Raised only around the recursive call, so the siblings are all tested against the
            // same depth.
            ++m_nestedDepth;
            sections::WritePage(*this, StemOf(inner) + sitefile::kPage,
                                [&](CPageFile& innerPage) { result = WritePageBody(innerPage, inner); });
            --m_nestedDepth;
            return result != FALSE;
        });
        if (!result)
            return FALSE;
    }
    return !m_run || m_run->ContinuePublishing();
}
