/*
 * Writes what the pages of the classifier kinds have in common: the page frame, the head, the
 * member and relation tables, and the sub-pages. Publish opens the page and hands it to the kind's
 * WritePageBody, which fills it with the section methods and writes separate files with the
 * publishing ones. What differs between kinds, such as prefix, icon, words and the client of a
 * realize relation, comes from m_kind. The tables take their rows from the classifiers
 * ClassifierListOf gathers, so inherited members appear only when the run prints them. Raw
 * LPDISPATCH parameters are borrowed; HostRef and ClassifierList hold the counted references.
 */
#include "publishers/ClassifierPublisher.h"

#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/ModelCaches.h"
#include "core/PageFile.h"
#include "core/RunContext.h"
#include "hostmodel/KeptAnswers.h"
#include "publishers/AnalysisStateMachinePublisher.h"
#include "publishers/LogicalPackagePublisher.h"
#include "publishers/PageParts.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using sections::kIconFolder;

CString NameOf(LPDISPATCH element) {
    return Ask<ModelElementProxy>(element, &ModelElementProxy::GetName);
}

CString UniqueIdOf(LPDISPATCH element) {
    return Ask<ModelElementProxy>(element, &ModelElementProxy::GetUniqueId);
}

// The members of a section: counted references, released when the list goes.
using ElementList = ClassifierList;

// The members of the list that Read gives for each classifier of the list, in list order.
template <auto Read>
void CollectMembers(const ClassifierList& classifiers, ElementList& members) {
    // Duplicates are kept: a member listed by two of the classifiers is appended twice.
    // WriteAssociationsSection, which needs each association once, therefore has a loop of its
    // own.
    for (std::size_t index = 0; index < classifiers.Size(); ++index)
        ForEachElement(ReadList<Read>(classifiers.At(index)), [&](LPDISPATCH member) { members.Append(member); });
}

// Writes a member table: the title, the header row of the texts and one row per entry of rows
// (its cells); nothing for no rows.
void WriteSection(CPageFile& page, UINT titleId, const std::vector<UINT>& headerIds,
                  const std::vector<CString>& rows) {
    if (rows.empty())
        return;
    ElementPublisher::WriteLine(
        page, ElementPublisher::SmallBoldText(ElementPublisher::LoadEscapedString(titleId)));
    ElementPublisher::WriteLine(page, ElementPublisher::TableOpen());
    CString header;
    // One cell per id, so a caller must give the ids in the same number and order as the cells of
    // its rows.
    for (const UINT id : headerIds)
        header += ElementPublisher::LabelCell(ElementPublisher::LoadEscapedString(id));
    ElementPublisher::WriteLine(page, ElementPublisher::WrapRow(header));
    // A row goes out as it is, so callers deliver finished cells whose text is already escaped.
    for (const CString& row : rows)
        ElementPublisher::WriteLine(page, ElementPublisher::WrapRow(row));
    ElementPublisher::WriteLine(page, ElementPublisher::TableClose());
}

// Whether the classifier's unique id is that of a classifier of the list.
BOOL IsInList(LPDISPATCH classifier, const ClassifierList& list) {
    // Compared by id and not by pointer, so that two interface pointers to the same model element
    // count as one.
    const CString id = UniqueIdOf(classifier);
    for (std::size_t index = 0; index < list.Size(); ++index) {
        if (UniqueIdOf(list.At(index)) == id)
            return TRUE;
    }
    return FALSE;
}

// The supplier of a realize relation: its class, else its element (a counted reference).
LPDISPATCH RealizeSupplier(LPDISPATCH relation) {
    // The element is asked for only when there is no class, so there is never a second reference
    // to release here. The caller takes over the one returned, as a HostRef does, and must expect
    // null when the relation has neither.
    LPDISPATCH supplier = Ask<RealizeRelationProxy>(relation, &RealizeRelationProxy::GetSupplierClass);
    return supplier ? supplier
                    : Ask<RealizeRelationProxy>(relation, &RealizeRelationProxy::GetSupplierElement);
}

// Closes a block of a contents file on every way out of the scope that opened it.
class ChildrenBlock {
public:
    // The opening line is written at once. The file must stay open and outlive this object,
    // because the destructor writes the closing line to it.
    explicit ChildrenBlock(CPageFile& contents) : m_contents(contents) {
        ElementPublisher::WriteChildrenOpen(m_contents);
    }
    ~ChildrenBlock() { ElementPublisher::WriteChildrenClose(m_contents); }
    // A copy would write a second closing line for the same block.
    ChildrenBlock(const ChildrenBlock&) = delete;
    ChildrenBlock& operator=(const ChildrenBlock&) = delete;

private:
    CPageFile& m_contents;
};

} // namespace

// ---- Classifier lists ----

ClassifierList::~ClassifierList() {
    for (LPDISPATCH classifier : m_items)
        classifier->Release();
}

// The list takes a reference of its own, so an element stays valid after the loop that delivered
// it has let go of it. The pointer is used at once and must not be null.
void ClassifierList::Append(LPDISPATCH classifier) {
    classifier->AddRef();
    m_items.push_back(classifier);
}

// ---- Contents blocks ----

namespace {
// Appends a line "(" and the lines given, or a line ")", to the folder's contents file; the page
// file counts the block, so that the run closes it should the ")" not be written.
void AppendToFolderContents(const ElementPublisher& publisher, BOOL open, const CString& lines = CString()) {
    // The file is opened for appending and closed again for each marker, which leaves it free in
    // between for the records that other calls append to it.
    CPageFile contents;
    publisher.OpenPageFile(contents, publisher.GetFolder() + LoadResString(IDS_CONTENTS_FILE), TRUE);
    // The marker comes before the lines, so that they stand inside the block they open. The
    // closing call gives no lines and writes the marker alone.
    contents.WriteBlockMarker(open);
    if (!lines.IsEmpty())
        ElementPublisher::WriteLine(contents, lines);
    contents.Close();
}
} // namespace

// The opening marker is written here and its counterpart in the destructor, so the scope of the
// object is the extent of the block.
FolderContentsBlock::FolderContentsBlock(const ElementPublisher& publisher, const CString& firstLines)
    : m_publisher(publisher) {
    AppendToFolderContents(m_publisher, TRUE, firstLines);
}

FolderContentsBlock::~FolderContentsBlock() {
    // The destructor may run while another exception is unwinding the stack, and a second one
    // leaving it would end the program. A failed closing line is therefore dropped here; the run
    // closes the block from the page file's count. An MFC exception caught by pointer is freed
    // with Delete.
    try {
        AppendToFolderContents(m_publisher, FALSE);
    } catch (CException* e) {
        e->Delete();
    }
}

// ---- Publish and the page head ----

ClassifierPublisher::ClassifierPublisher(LPDISPATCH element, const ClassifierKind& kind)
    : KindPublisher(element), m_kind(kind) {
    InitElement<LogicalPackagePublisher>(
        [](LPDISPATCH e) { return Ask<ClassifierProxy>(e, &ClassifierProxy::GetParentPackage); },
        kind.prefix);
}

int ClassifierPublisher::DetailLevel() const {
    return sections::DetailLevel(m_run);
}

// The folder is that of the published classifier, even when the element is another one, such as a
// nested class. The empty ending leaves a bare stem, to which callers add sitefile::kPage or
// sitefile::kText.
CString ClassifierPublisher::StemOf(LPDISPATCH element) const {
    return PagePathOf(m_folder, m_kind.prefix, element, "");
}

BOOL ClassifierPublisher::Publish() {
    // A stop at this point leaves no page behind, since no file has been opened yet.
    if (!pageparts::PostStep(m_run, m_kind.kindWordId, m_proxy.GetName()))
        return FALSE;
    CPageFile page;
    OpenPageFile(page, GetPageStem() + sitefile::kPage, FALSE);
    WritePageHead(page);
    // The result is held back until the foot is written and the file closed, so that a run stopped
    // inside the body still leaves a page with its end in place.
    const BOOL result = WritePageBody(page, m_element);
    WritePageFoot(page);
    page.Close();
    return result;
}

void ClassifierPublisher::WriteBodyHead(CPageFile& page, LPDISPATCH element) const {
    const int detail = DetailLevel();
    ModelElementProxy proxy;
    proxy.AttachDispatch(element, FALSE);
    const CString name = proxy.GetName();
    const CString documentation = proxy.GetDocumentation();
    // Taken from the page and not from m_folder, because the links must fit the file they are
    // written to.
    const CString base = CurrentPageFolder(page);

    sections::AppendElementRecord(*this, detail, base, element, m_kind.prefix, name, m_kind.iconOf(element),
                                  FALSE);
    // Shares its stem with the element's page, so the two files differ only in their endings. It
    // is written for an empty documentation too.
    WriteTextFile(documentation, StemOf(element) + sitefile::kText);

    WriteLine(page, HeadingParagraph(TitleLine(element)));
    WriteLine(page, DocumentationBlock(documentation));
    if (detail > 0)
        WriteExternalDocumentsSection(page, element);
}

CString ClassifierPublisher::TitleLine(LPDISPATCH element) const {
    ModelElementProxy proxy;
    proxy.AttachDispatch(element, FALSE);
    // A use case's title shows its name as it is, an empty one too (escaped all the same); the other
    // classifiers say "Not Named" for an empty name.
    const CString name = proxy.GetName();
    CString title =
        TitleText(m_kind.kind == PublisherKind::UseCase ? EscapeAndNbsp(name) : NameOrNotNamed(name),
                  proxy.GetStereotype(), Ask<ClassifierProxy>(element, &ClassifierProxy::GetLanguage),
                  m_kind.kindWordId) +
        " ";
    CString superclasses;
    ForEachElement(ReadList<&ClassifierProxy::GetSuperclasses>(element), [&](LPDISPATCH superclass) {
        // The separator goes before each superclass but the first: Vehicle and Asset give
        // "Vehicle, Asset".
        if (!superclasses.IsEmpty())
            superclasses += EscapeAndNbsp(", ");
        // A superclass is treated as being of the same kind as this classifier, which decides how
        // its page path is made. It is linked only when it is published; otherwise its bare name
        // stands there, so that no link leads to a page nobody writes.
        const std::unique_ptr<ElementPublisher> publisher = MakePublisher(m_kind.kind, superclass);
        superclasses += publisher->IsPublished()
                            ? NamedPageLink(publisher->GetName(), publisher->GetPageStem() + sitefile::kPage, nullptr)
                            : EscapeHtml(publisher->GetName());
    });
    // Without superclasses the words for "derived from" are left out as well.
    if (!superclasses.IsEmpty())
        title += LoadEscapedString(IDS_DERIVED_FROM) + " " + superclasses;
    return title;
}

CString ClassifierPublisher::ParentPackageLink(LPDISPATCH element) const {
    const HostRef package(Ask<ClassifierProxy>(element, &ClassifierProxy::GetParentPackage));
    if (!package)
        return ElementPageLink(nullptr, CString(), nullptr);
    // The publisher is made only to work out the package's page path; nothing is published through
    // it. Both it and the link borrow the pointer, so the HostRef has to live until the return.
    const std::unique_ptr<ElementPublisher> publisher =
        MakePublisher(PublisherKind::LogicalPackage, package.get());
    return ElementPageLink(package.get(), publisher->GetPageStem() + sitefile::kPage, nullptr);
}

CString ClassifierPublisher::AbstractText(LPDISPATCH element) {
    return sections::EscapedYesNo(Ask<ClassifierProxy>(element, &ClassifierProxy::GetAbstract));
}

CString ClassifierPublisher::VisibilityText(LPDISPATCH element) {
    const HostRef exportControl(Ask<ClassifierProxy>(element, &ClassifierProxy::GetExportControl));
    return EscapeAndNbsp(sections::EnumText(exportControl.get()));
}

void ClassifierPublisher::WriteTwoPropertyRows(CPageFile& page, LPDISPATCH element) const {
    WriteLine(page, WrapTable(FourCellRow(LoadEscapedString(IDS_PARENT_PACKAGE), ParentPackageLink(element),
                                          LoadEscapedString(IDS_ABSTRACT), AbstractText(element)) +
                              LabelValueRow(LoadEscapedString(IDS_VISIBILITY), VisibilityText(element))));
}

// ---- Inherited members ----

void ClassifierPublisher::CollectInheritedClassifiers(LPDISPATCH classifier, ClassifierList& list) const {
    // Depth first: a superclass enters the list before its own superclasses. If D derives from B
    // and C, and both derive from A, the list that starts with D becomes D, B, A, C; the A met
    // again under C is skipped.
    ForEachElement(ReadList<&ClassifierProxy::GetSuperclasses>(classifier), [&](LPDISPATCH superclass) {
        // This test also ends a cycle: ClassifierListOf puts the element in first, so a chain of
        // superclasses that leads back to it stops here.
        if (IsInList(superclass, list))
            return;
        list.Append(superclass);
        CollectInheritedClassifiers(superclass, list);
    });
}

void ClassifierPublisher::ClassifierListOf(LPDISPATCH element, ClassifierList& list) const {
    // The element itself is always the first entry, and the only one when there is no run or the
    // run does not print inherited members.
    list.Append(element);
    if (m_run && m_run->GetPrintInherited())
        CollectInheritedClassifiers(element, list);
}

// ---- Sections ----

void ClassifierPublisher::WriteAssignedComponentsSection(CPageFile& page, LPDISPATCH element) const {
    // The list and the pointers in it are borrowed, so nothing is released here. No list means no
    // section.
    const CPtrList* components = GetAssignedComponents(UniqueNameOf(element));
    if (components == nullptr)
        return;
    CStringList items;
    // GetNext both returns the entry and moves the position on, so it has to be called in each
    // round, before the entry is tested.
    for (POSITION at = components->GetHeadPosition(); at != nullptr;) {
        const LPDISPATCH component = static_cast<LPDISPATCH>(components->GetNext(at));
        // The publisher is a temporary that lives until the end of the statement, which is long
        // enough for the text made from it.
        if (component != nullptr)
            items.AddTail(
                pageparts::PageLinkOrName(*this, *MakePublisher(PublisherKind::Component, component)));
    }
    WriteListTable(page, items, LoadResString(IDS_ASSIGNED_COMPONENTS));
}

namespace {

// The kinds of the texts kept with the host's answers (hostcall::KeepText).
constexpr DISPID kAttributeRowText = -101, kOperationRowText = -102;

// A member's row of the attributes or operations table. It depends on the member, the folder of the
// page and the publisher's folder alone, and an inherited member stands on the page of every
// classifier that inherits it: while the run keeps answers, a row made without a failed call is
// made once for its folders.
template <class Make>
CString MemberRow(LPDISPATCH member, DISPID kind, const CString& base, const CString& folder, Make make) {
    if (!hostcall::KeepingAnswers())
        return make();
    // The newline keeps the two folders apart in the key: without it "a" with "bc" and "ab" with
    // "c" would share one row.
    const CString key = base + "\n" + folder;
    CString row;
    if (hostcall::FindKeptText(member, kind, key.View(), row))
        return row;
    // Should the number of failed calls rise while the row is made, the row may lack something the
    // host could not give. It is still used on this page but not kept, so the next page that needs
    // it asks the host again.
    const unsigned long failures = hostcall::FailedCalls();
    row = make();
    if (hostcall::FailedCalls() == failures)
        hostcall::KeepText(member, kind, key.View(), row);
    return row;
}

} // namespace

void ClassifierPublisher::WriteAttributesSection(CPageFile& page, LPDISPATCH element) const {
    const BOOL inherited = m_run && m_run->GetPrintInherited();
    const CString base = CurrentPageFolder(page);
    ClassifierList classifiers;
    ClassifierListOf(element, classifiers);
    ElementList attributes;
    CollectMembers<&ClassifierProxy::GetAttributes>(classifiers, attributes);
    std::vector<CString> rows;
    for (LPDISPATCH attribute : attributes) {
        rows.push_back(MemberRow(attribute, kAttributeRowText, base, m_folder, [&] {
            AttributeProxy proxy;
            proxy.AttachDispatch(attribute, FALSE);
            // The class that declares the attribute, which for an inherited one is a superclass
            // and not the element of the page. The links have to be made for this class.
            const HostRef parent(proxy.GetParentClass());
            CString row = ValueCell(AttributeLink(attribute, parent.get(), base));
            if (inherited)
                row += ValueCell(ClassifierLink(parent.get(), base));
            return row + ValueCell(LinkTypeText(proxy.GetType(), base)) +
                   ValueCell(EscapeAndNbsp(proxy.GetInitValue()));
        }));
    }
    // The headers must follow the cells above: name, classifier, type and initial value with
    // inherited members, and the same without the classifier otherwise, so four columns or three.
    std::vector<UINT> headers = {IDS_NAME};
    if (inherited)
        headers.push_back(m_kind.kindWordId);
    headers.insert(headers.end(), {IDS_TYPE, IDS_INITIAL_VALUE});
    WriteSection(page, IDS_ATTRIBUTES, headers, rows);
}

void ClassifierPublisher::WriteOperationsSection(CPageFile& page, LPDISPATCH element) const {
    const BOOL inherited = m_run && m_run->GetPrintInherited();
    const CString base = CurrentPageFolder(page);
    ClassifierList classifiers;
    ClassifierListOf(element, classifiers);
    ElementList operations;
    CollectMembers<&ClassifierProxy::GetOperations>(classifiers, operations);
    std::vector<CString> rows;
    for (LPDISPATCH operation : operations) {
        rows.push_back(MemberRow(operation, kOperationRowText, base, m_folder, [&] {
            // As with attributes, the declaring class and not the element of the page.
            const HostRef parent(Ask<OperationProxy>(operation, &OperationProxy::GetParentClass));
            CString row = ValueCell(OperationLink(operation, parent.get(), base)) +
                          ValueCell(OperationSignature(operation, base));
            if (inherited)
                row += ValueCell(ClassifierLink(parent.get(), nullptr));
            return row;
        }));
    }
    // The classifier column stands last here, after the signature, while the attributes table has
    // it second. A change to the cells has to be made here too.
    std::vector<UINT> headers = {IDS_NAME, IDS_SIGNATURE};
    if (inherited)
        headers.push_back(m_kind.kindWordId);
    WriteSection(page, IDS_OPERATIONS, headers, rows);
}

void ClassifierPublisher::WriteAssociationsSection(CPageFile& page, LPDISPATCH element) const {
    const CString base = CurrentPageFolder(page);
    ClassifierList classifiers;
    ClassifierListOf(element, classifiers);
    // Each association once, and only one with a second end; one whose end the host cannot give is
    // left out.
    ElementList associations;
    // The ids of the associations taken so far. With inherited members the element and a
    // superclass may both list the same association, and it must give one row only.
    std::vector<CString> ids;
    for (std::size_t index = 0; index < classifiers.Size(); ++index) {
        ForEachElement(ReadList<&ClassifierProxy::GetAssociations>(classifiers.At(index)), [&](LPDISPATCH association) {
            // The guard stands around a single association, so a host error drops that one and the
            // rest of the list is still read.
            sections::EndsAtHostError([&] {
                const HostRef end2(Ask<AssociationProxy>(association, &AssociationProxy::GetEnd2));
                const CString id = Ask<AssociationProxy>(association, &AssociationProxy::GetUniqueId);
                if (end2 && std::find(ids.begin(), ids.end(), id) == ids.end()) {
                    ids.push_back(id);
                    associations.Append(association);
                }
            });
        });
    }
    std::vector<CString> rows;
    for (LPDISPATCH association : associations) {
        AssociationProxy proxy;
        proxy.AttachDispatch(association, FALSE);
        const HostRef end1(proxy.GetEnd1());
        const HostRef end2(proxy.GetEnd2());
        // A missing end gives a missing class here, so that the host is not asked through a null
        // pointer.
        const HostRef class1(end1 ? Ask<AssociationEndProxy>(end1.get(), &AssociationEndProxy::GetClass)
                                  : nullptr);
        const HostRef class2(end2 ? Ask<AssociationEndProxy>(end2.get(), &AssociationEndProxy::GetClass)
                                  : nullptr);
        // End 1 is the element's own when its classifier is the element or one it inherits from.
        const bool firstIsMine = class1 && IsInList(class1.get(), classifiers);
        // These four are borrowed from the HostRefs above and must not be released or outlive this
        // round of the loop.
        const LPDISPATCH myEnd = firstIsMine ? end1.get() : end2.get();
        const LPDISPATCH otherEnd = firstIsMine ? end2.get() : end1.get();
        const LPDISPATCH myClassifier = firstIsMine ? class1.get() : class2.get();
        const LPDISPATCH otherClassifier = firstIsMine ? class2.get() : class1.get();
        // The association's page only where the run writes it; its name otherwise.
        const CString name = IsAssociationPublished(association)
                                 ? ElementPageLink(association, AssociationPagePath(association), base)
                                 : NameOrNotNamed(proxy.GetName());
        // Name, own end, own classifier, other end, other classifier: the same order as the
        // headers below, where m_kind supplies the heading that depends on the kind.
        rows.push_back(ValueCell(name) + ValueCell(AssociationEndCell(myEnd, base)) +
                       ValueCell(ClassifierLink(myClassifier, base)) +
                       ValueCell(AssociationEndCell(otherEnd, base)) +
                       ValueCell(ClassifierLink(otherClassifier, base)));
    }
    WriteSection(
        page, IDS_ASSOCIATION_RELATIONSHIPS,
        {IDS_NAME, IDS_MY_ASSOCIATION_END, m_kind.ownEndId, IDS_OTHER_ASSOCIATION_END, IDS_OTHER_ELEMENT},
        rows);
}

namespace {

// The visibility icon of a relation (its export control), to stand before its name.
template <class Proxy>
CString RelationIcon(LPDISPATCH relation, const CString& base) {
    // The proxy type is a template parameter because each relation type reads its export control
    // through its own proxy.
    const HostRef exportControl(Ask<Proxy>(relation, &Proxy::GetExportControl));
    return ElementPublisher::IconImageTag(ElementPublisher::SiteLink(
        kIconFolder + ElementPublisher::RoleVisibilityIcon(exportControl.get()), base));
}

// The client and supplier of a relation between classifiers (counted references).
LPDISPATCH ClientOf(const ClassifierKind&, LPDISPATCH relation) {
    // The unused first parameter gives this function the type of RelationSection::client. Its
    // address also serves as a mark: WriteRelationSection compares against it to choose how the
    // supplier is read.
    return Ask<ClassifierRelationProxy>(relation, &ClassifierRelationProxy::GetClient);
}
LPDISPATCH SupplierOf(LPDISPATCH relation) {
    return Ask<ClassifierRelationProxy>(relation, &ClassifierRelationProxy::GetSupplier);
}
// Puts the kind's own callback behind the same function type, so that a table can reach it without
// knowing the kind.
LPDISPATCH RealizingClientOf(const ClassifierKind& kind, LPDISPATCH relation) {
    return kind.realizingClient(relation);
}

// The name of a realize relation, linked to its page in the folder of its client when the client's
// package is published.
CString RealizeName(const ClassifierPublisher& self, LPDISPATCH relation, const CString& base) {
    const CString name = ElementPublisher::NameOrNotNamed(NameOf(relation));
    const HostRef client(RealizingClientOf(self.Kind(), relation));
    // Without a client there is no folder to look for the page in, so the name stays plain text.
    if (!client)
        return name;
    const std::unique_ptr<ElementPublisher> owner = MakePublisher(PublisherKind::Class, client.get());
    if (!owner->IsPublished())
        return name;
    // The folder is the client's and not that of the page being written, because an inherited
    // realize relation has its page with the classifier that realizes.
    return ElementPublisher::TargetedLink(
        name,
        ElementPublisher::SiteLink(ElementPublisher::PagePathOf(owner->GetFolder(), "real", relation), base),
        sections::kContentsFrame);
}

// The columns of one relation table.
struct RelationSection {
    UINT titleId;
    // Fills the list with the relations of all the classifiers given, in their order.
    void (*collect)(const ClassifierList& classifiers, ElementList& members);
    // Returns the finished content of the name cell, with its icon and link where the relation has
    // them.
    CString (*name)(const ClassifierPublisher& self, LPDISPATCH relation, const CString& base);
    // Returns a counted reference that the caller has to take over, or null.
    LPDISPATCH (*client)(const ClassifierKind& kind, LPDISPATCH relation);
};

// The lambdas capture nothing, which is what lets them be stored as plain function pointers; what
// they need of the page comes in through self and base.
const RelationSection kDependencies = {
    IDS_DEPENDENCY_RELATIONSHIPS, CollectMembers<&ClassifierProxy::GetClassDependencies>,
    [](const ClassifierPublisher& self, LPDISPATCH relation, const CString& base) {
        return RelationIcon<ClassDependencyProxy>(relation, base) + self.ClassDependencyLink(relation);
    },
    ClientOf};
const RelationSection kGeneralizations = {
    IDS_GENERALIZATION_RELATIONSHIPS, CollectMembers<&ClassifierProxy::GetGeneralizations>,
    [](const ClassifierPublisher& self, LPDISPATCH relation, const CString& base) {
        return RelationIcon<GeneralizationProxy>(relation, base) + self.GeneralizationLink(relation);
    },
    ClientOf};
// Unlike the two tables above, this one shows no visibility icon, and the client comes from the
// kind's callback.
const RelationSection kRealizations = {IDS_REALIZE_RELATIONSHIPS,
                                       CollectMembers<&ClassifierProxy::GetRealizeRelations>, RealizeName,
                                       RealizingClientOf};

// The table of the relations of the element (and, with inherited members, of its closure): name,
// client and supplier (an empty cell without one).
void WriteRelationSection(const ClassifierPublisher& self, CPageFile& page, LPDISPATCH element,
                          const RelationSection& section) {
    const CString base = self.CurrentPageFolder(page);
    ClassifierList classifiers;
    self.ClassifierListOf(element, classifiers);
    ElementList relations;
    section.collect(classifiers, relations);
    std::vector<CString> rows;
    for (LPDISPATCH relation : relations) {
        const HostRef client(section.client(self.Kind(), relation));
        // Any client function other than ClientOf marks a realize relation, whose supplier may be
        // a class or some other element and is read by RealizeSupplier. A new table for ordinary
        // relations must therefore use ClientOf itself and not a wrapper around it.
        const HostRef supplier(section.client == ClientOf ? SupplierOf(relation) : RealizeSupplier(relation));
        rows.push_back(ElementPublisher::ValueCell(section.name(self, relation, base)) +
                       ElementPublisher::ValueCell(self.ClassifierLink(client.get(), base)) +
                       (supplier ? ElementPublisher::ValueCell(self.ClassifierLink(supplier.get(), base))
                                 : ElementPublisher::EmptyCell()));
    }
    WriteSection(page, section.titleId, {IDS_NAME, self.Kind().kindWordId, IDS_SUPPLIER}, rows);
}

} // namespace

void ClassifierPublisher::WriteDependenciesSection(CPageFile& page, LPDISPATCH element) const {
    WriteRelationSection(*this, page, element, kDependencies);
}

void ClassifierPublisher::WriteGeneralizationsSection(CPageFile& page, LPDISPATCH element) const {
    WriteRelationSection(*this, page, element, kGeneralizations);
}

void ClassifierPublisher::WriteRealizesSection(CPageFile& page, LPDISPATCH element) const {
    WriteRelationSection(*this, page, element, kRealizations);
}

// The order of these calls is the order of the tables on the page. Each one writes nothing when it
// has no rows, so they need no tests here.
void ClassifierPublisher::WriteMemberAndRelationSections(CPageFile& page, LPDISPATCH element) const {
    WriteOperationsSection(page, element);
    WriteAttributesSection(page, element);
    WriteAssociationsSection(page, element);
    WriteDependenciesSection(page, element);
    WriteGeneralizationsSection(page, element);
    WriteRealizesSection(page, element);
}

// ---- Sub-pages ----

void ClassifierPublisher::PublishMemberPages(LPDISPATCH element) const {
    // Only the element's own attributes are read, not those of ClassifierListOf: inherited members
    // may stand in the tables, but no pages are written for them here.
    PublishAttributePages(ReadList<&ClassifierProxy::GetAttributes>(element), m_folder, TRUE);
    PublishOperationPages(element);
}

void ClassifierPublisher::PublishOperationPages(LPDISPATCH element) const {
    const CString elementName = UniqueNameOf(element);
    ForEachElement(ReadList<&ClassifierProxy::GetOperations>(element), [&](LPDISPATCH operation) {
        const HostRef parent(Ask<OperationProxy>(operation, &OperationProxy::GetParentClass));
        // The operation must belong to this element, compared by unique name, and its class must
        // be published. An operation that is listed here but declared elsewhere would otherwise
        // get a second page in this folder.
        if (parent && UniqueNameOf(parent.get()) == elementName &&
            MakePublisher(PublisherKind::Class, parent.get())->IsPublished()) {
            // The documentation file and the page are both named after the operation; the prefixes
            // "doc" and "op" tell them apart.
            WriteTextFile(Ask<OperationProxy>(operation, &OperationProxy::GetDocumentation),
                          PagePathOf(m_folder, "doc", operation, sitefile::kText));
            sections::WritePage(*this, PagePathOf(m_folder, "op", operation),
                                [&](CPageFile& page) { WriteOperation(page, operation, TRUE); });
        }
        // Asked after each operation, passed over or not, so a stop takes effect between two pages
        // and not in the middle of one.
        return !m_run || m_run->ContinuePublishing();
    });
}

BOOL ClassifierPublisher::PublishStateMachine(LPDISPATCH element) const {
    // This value is what the caller gets when the element has no state machine or the host fails
    // before the step is posted. A failing machine therefore does not stop the run by itself.
    BOOL result = !m_run || m_run->ContinuePublishing();
    sections::EndsAtHostError([&] {
        const HostRef machine(Ask<ClassifierProxy>(element, &ClassifierProxy::GetStateMachine));
        if (!machine)
            return;
        const CString name = NameOf(element);
        // From here on the result tells whether the run goes on. A host error further down leaves
        // it as it is, so the caller continues with its next section.
        result = pageparts::PostStep(m_run, IDS_STATE_DIAGRAM, name);
        if (!result)
            return;
        const HostRef diagram(Ask<StateMachineProxy>(machine.get(), &StateMachineProxy::GetDiagram));
        // Not used by name, but its scope has to cover both calls below, so it must stay declared
        // before them.
        const MachineInHand inHand(*this, machine.get());
        PublishStateDiagram(name, diagram.get());
        PublishStatePages(machine.get());
    });
    return result;
}

// This method and the two after it work alike: they hand over the element's own relations, a
// status text and the function that writes one page. Inherited relations may appear in the tables,
// but their pages are not written from here.
void ClassifierPublisher::PublishClassDependencyPages(LPDISPATCH element) const {
    sections::PublishEachWithStatus(
        m_run, ReadList<&ClassifierProxy::GetClassDependencies>(element), IDS_DEPENDENCIES,
        [&](LPDISPATCH relation) { WriteClassDependencyPage(relation); });
}

void ClassifierPublisher::PublishGeneralizationPages(LPDISPATCH element) const {
    sections::PublishEachWithStatus(
        m_run, ReadList<&ClassifierProxy::GetGeneralizations>(element), IDS_GENERALIZATIONS,
        [&](LPDISPATCH relation) { WriteGeneralizationPage(relation); });
}

void ClassifierPublisher::PublishRealizePages(LPDISPATCH element) const {
    sections::PublishEachWithStatus(
        m_run, ReadList<&ClassifierProxy::GetRealizeRelations>(element), IDS_REALIZE_RELATIONSHIPS,
        [&](LPDISPATCH relation) { WriteRealizePage(relation); });
}

void ClassifierPublisher::PublishRelationPages(LPDISPATCH element) const {
    // One test decides for all four kinds of relation together. Callers need not check the detail
    // level first; ClassPublisher calls this method at every level.
    if (!pageparts::RelationPagesReached(m_run))
        return;
    PublishAssociations(element);
    PublishClassDependencyPages(element);
    PublishGeneralizationPages(element);
    PublishRealizePages(element);
}

void ClassifierPublisher::WriteRealizePage(LPDISPATCH relation) const {
    if (relation == nullptr)
        return;
    // RealizeName builds its link from the same prefix "real" and the client's folder. Both places
    // have to change together, or the links in the tables miss the page.
    sections::WritePage(*this, PagePathOf(m_folder, "real", relation),
                        [&](CPageFile& page) { WriteRealizeBody(page, relation); });
}

void ClassifierPublisher::WriteRealizeBody(CPageFile& page, LPDISPATCH relation) const {
    RealizeRelationProxy proxy;
    proxy.AttachDispatch(relation, FALSE);
    const HostRef client(m_kind.realizingClient(relation));
    const HostRef supplier(RealizeSupplier(relation));
    const int detail = DetailLevel();
    // The blank stands where TitleLine passes a classifier's language.
    WriteLine(page, HeadingParagraph(
                        TitleText(NameOrNotNamed(proxy.GetName()), proxy.GetStereotype(), " ", IDS_REALIZE)));
    WriteLine(page, WrapTable(FourCellRow(
                        LoadEscapedString(IDS_CLIENT), ClassifierLink(client.get(), nullptr),
                        LoadEscapedString(IDS_SUPPLIER), ClassifierLink(supplier.get(), nullptr))));
    WriteLine(page, DocumentationBlock(proxy.GetDocumentation()));
    if (detail > 0)
        WriteExternalDocumentsSection(page, relation);
    if (detail > 1) {
        // Filtered by the client's language when the supplier, a classifier, has the same one.
        CString language;
        BOOL shared = FALSE;
        ModelElementProxy supplierElement;
        // The supplier may be null at this point. The proxy is first asked in the condition below,
        // after client and supplier have both been tested, so the order of that condition matters.
        supplierElement.AttachDispatch(supplier.get(), FALSE);
        // RealizeSupplier may have returned an element that is no classifier, and the language is
        // read through ClassifierProxy, hence the test of the class before the question.
        if (client && supplier && supplierElement.IsClass("Classifier")) {
            language = Ask<ClassifierProxy>(client.get(), &ClassifierProxy::GetLanguage);
            shared = Ask<ClassifierProxy>(supplier.get(), &ClassifierProxy::GetLanguage) == language;
        }
        // With "C++" on both sides the settings are filtered by "C++"; with "C++" and "Java" null
        // is passed instead. The pointer leads into the text of language, which is why that
        // variable is declared outside the inner block.
        WritePropertySettings(page, shared ? static_cast<LPCTSTR>(language) : nullptr, relation, TRUE);
    }
}

void ClassifierPublisher::PublishActivityModels(CPageFile& contents, LPDISPATCH element) const {
    if (m_run)
        m_run->ContinuePublishing();
    // An error of this first read reaches the caller; one after it ends the models silently.
    HostList machines = ReadList<&ClassifierProxy::GetAnalysisStateMachines>(element);
    sections::EndsAtHostError([&] {
        // The classifier's own list stands in for its model's unless it holds no machine.
        if (CountHeld(machines) <= 0) {
            const HostRef model(Ask<ClassifierProxy>(element, &ClassifierProxy::GetAnalysisModel));
            // Replaces the empty list, so the loop below works the same whichever source the
            // machines came from.
            machines = ReadList<&AnalysisModelProxy::GetStateMachines>(model.get());
            machines.TellAsListOf(element);
        }
        ForEachElement(machines, [&](LPDISPATCH machine) {
            // Made before the block is opened, so that a publisher that cannot be constructed
            // leaves no empty block in the contents.
            AnalysisStateMachinePublisher publisher(machine);
            // The machine's records stand in a block of their own, closed on every way out.
            const ChildrenBlock block(contents);
            // Writes through the same open file, which places the machine's records between the
            // two lines of the block.
            publisher.PublishAsOwnedModel(contents);
        });
    });
}

void ClassifierPublisher::PublishActivityModelsInFolder(LPDISPATCH element) const {
    CPageFile contents;
    // This is the contents file that FolderContentsBlock appends to as well. It stays open while
    // the models are published and is closed before the caller goes on, so that later records
    // follow these.
    OpenPageFile(contents, m_folder + LoadResString(IDS_CONTENTS_FILE), TRUE);
    PublishActivityModels(contents, element);
    contents.Close();
}
