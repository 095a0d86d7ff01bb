/*
 * Turns a list of component dependencies into a page table and writes the pages that the table
 * links. WriteComponentDependencyTable resolves both ends of each dependency to link text through
 * EndText, drops the rows that lack one, and writes the linked page before its row. A
 * DependencyPages object given by the caller carries the names already written from one table to
 * the next, so it has to outlive the tables that share it.
 */
#include "publishers/ComponentDependencyTable.h"

#include "core/ElementPublisher.h"
#include "core/Helpers.h"
#include "core/HostObjects.h"
#include "core/PageFile.h"
#include "hostmodel/HostProxies.h"
#include "resources/ResourceIds.h"

namespace {

// The cell of a dependency's end by its kind; empty for no end and for an end of another kind.
CString EndText(const ElementPublisher& writer, LPDISPATCH end) {
    if (end == nullptr)
        return CString();
    const CString typeName = Ask<ModelElementProxy>(end, &ModelElementProxy::GetTypeName);
    if (typeName == "Component")
        return writer.ComponentLink(end, nullptr);
    if (typeName == "ComponentPackage")
        return writer.ComponentPackageLink(end, nullptr);
    if (typeName == "Class")
        return writer.ClassifierLink(end, nullptr);
    return CString();
}

} // namespace

void DependencyPages::Write(const ElementPublisher& writer, LPDISPATCH dependency) {
    // The insert doubles as the test: its second value is true only for a name not yet in the set,
    // so a dependency met in two tables is written at the first and skipped at the second. The key
    // is the unique name, not the pointer, so two references to one element count as one.
    if (m_written.insert(static_cast<LPCTSTR>(ElementPublisher::UniqueNameOf(dependency))).second)
        writer.WriteComponentDependencyPage(dependency);
}

void WriteComponentDependencyTable(const ElementPublisher& writer, CPageFile& file,
                                   const std::deque<HostRef>& dependencies, const CString& title,
                                   DependencyPages* pages) {
    if (dependencies.empty())
        return;
    ElementPublisher::WriteLine(file,
                                ElementPublisher::SmallBoldText(ElementPublisher::EscapeAndNbsp(title)));
    ElementPublisher::WriteLine(file, ElementPublisher::TableOpen());
    ElementPublisher::WriteLine(
        file, ElementPublisher::WrapRow(
                  ElementPublisher::LabelCell(ElementPublisher::LoadEscapedString(IDS_CLIENT)) +
                  ElementPublisher::LabelCell(ElementPublisher::LoadEscapedString(IDS_NAME)) +
                  ElementPublisher::LabelCell(ElementPublisher::LoadEscapedString(IDS_SUPPLIER))));
    for (const HostRef& held : dependencies) {
        LPDISPATCH dependency = held.get();
        RelationProxy ends;
        // FALSE leaves the reference with the list's HostRef; the proxy must not release it.
        ends.AttachDispatch(dependency, FALSE);
        const HostRef client(ends.GetClient());
        const HostRef supplier(ends.GetSupplier());
        const CString supplierText = EndText(writer, supplier.get());
        const CString clientText = EndText(writer, client.get());
        // Tested before the page is written, so a dropped row does not cause a page to be written
        // either.
        if (clientText.IsEmpty() || supplierText.IsEmpty())
            continue;
        // The row links the page exactly when it lies in a published client's folder; it is written here.
        if (!writer.LinkedComponentDependencyPagePath(dependency).IsEmpty()) {
            if (pages)
                pages->Write(writer, dependency);
            else
                writer.WriteComponentDependencyPage(dependency);
        }
        ElementPublisher::WriteLine(
            file, ElementPublisher::WrapRow(
                      ElementPublisher::ValueCell(clientText) +
                      ElementPublisher::ValueCell(writer.ComponentDependencyLink(dependency)) +
                      ElementPublisher::ValueCell(supplierText)));
    }
    ElementPublisher::WriteLine(file, ElementPublisher::TableClose());
}
