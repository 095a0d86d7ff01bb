// Links to the elements of the component, deployment and logical views and to the relations
// between elements, and the pages of component dependencies, class dependencies and
// generalizations. Whether and where a target's page is written is learned from a publisher of the
// target's kind, made for the question; a link is made only to a page that the run writes.
#include "core/ElementPublisher.h"

#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/PageFile.h"
#include "core/PublisherFactory.h"
#include "hostmodel/HostProxies.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

#include <initializer_list>
#include <memory>
#include <optional>

namespace {

using sections::DetailLevel;
using sections::EnumText;
using sections::EscapedYesNo;
using sections::PublisherOfKind;

// The kinds of client in whose folder a relation's page lies, by host type name.
constexpr std::initializer_list<const char*> kComponentDependencyClients = {"Component", "ComponentPackage",
                                                                            "Class"};

// A base folder of null or "" stands for the publisher's own folder.
LPCTSTR BaseOrOwn(LPCTSTR baseFolder) {
    return baseFolder && *baseFolder ? baseFolder : nullptr;
}

CString NoneText() {
    return ElementPublisher::NameOrNotNamed(LoadResString(IDS_NONE));
}

CString TypeNameOf(LPDISPATCH element) {
    return Ask<ModelElementProxy>(element, &ModelElementProxy::GetTypeName);
}

CString NameOf(LPDISPATCH element) {
    return Ask<ModelElementProxy>(element, &ModelElementProxy::GetName);
}

// The client and supplier of a relation (counted references), read through RelationProxy for the
// relations between components, packages and classes, through ClassifierRelationProxy for those
// between classifiers.
template <class Proxy>
struct Ends {
    explicit Ends(LPDISPATCH relation) {
        Proxy proxy;
        proxy.AttachDispatch(relation, FALSE);
        client.Reset(proxy.GetClient());
        supplier.Reset(proxy.GetSupplier());
    }
    HostRef client;
    HostRef supplier;
};
using RelationEnds = Ends<RelationProxy>;
using ClassifierRelationEnds = Ends<ClassifierRelationProxy>;

// The publisher in whose folder the page of a relation between packages, components and classes
// lies, made by ownerOf for the relation's client; null when the relation lacks its client or its
// supplier, and its page is not written.
template <class OwnerOf>
std::unique_ptr<ElementPublisher> OwnerOfBothEnds(LPDISPATCH relation, OwnerOf ownerOf) {
    if (relation == nullptr)
        return nullptr;
    const RelationEnds ends(relation);
    if (!ends.client || !ends.supplier)
        return nullptr;
    return ownerOf(ends.client.get());
}

// A component dependency's page lies in the folder of its client, a component, component package or
// class.
std::unique_ptr<ElementPublisher> ComponentDependencyOwner(LPDISPATCH dependency) {
    return OwnerOfBothEnds(
        dependency, [](LPDISPATCH client) { return PublisherOfKind(client, kComponentDependencyClients); });
}

// A package dependency's in the folder of its client, a logical package.
std::unique_ptr<ElementPublisher> PackageDependencyOwner(LPDISPATCH dependency) {
    return OwnerOfBothEnds(dependency,
                           [](LPDISPATCH client) { return PublisherOfKind(client, {"LogicalPackage"}); });
}

// The same of a class dependency or generalization: its client, a classifier with pages of its
// own, which writes it.
std::unique_ptr<ElementPublisher> ClassifierRelationOwner(LPDISPATCH relation) {
    if (relation == nullptr)
        return nullptr;
    const ClassifierRelationEnds ends(relation);
    return PublisherOfKind(ends.client.get(), sections::kClassifierKinds);
}

// The element linked to its page when its publisher is published, else its name; "None" for no
// element.
CString ElementLink(const ElementPublisher& self, PublisherKind kind, LPDISPATCH element,
                    LPCTSTR baseFolder) {
    if (element == nullptr)
        return NoneText();
    const std::unique_ptr<ElementPublisher> target = MakePublisher(kind, element);
    if (target->IsPublished())
        return self.ElementPageLink(element, target->GetPageStem() + sitefile::kPage, BaseOrOwn(baseFolder));
    return ElementPublisher::NameOrNotNamed(target->GetName());
}

// The relation linked to its page, prefix + unique name in its owner's folder, when the owner is
// published; else its name; "None" for no relation.
CString RelationLink(const ElementPublisher& self, LPDISPATCH relation, const ElementPublisher* owner,
                     LPCTSTR prefix) {
    if (relation == nullptr)
        return NoneText();
    if (owner && owner->IsPublished())
        return self.ElementPageLink(
            relation, ElementPublisher::PagePathOf(owner->GetFolder(), prefix, relation), nullptr);
    return ElementPublisher::NameOrNotNamed(NameOf(relation));
}

// The language by which the property settings of a relation page are filtered: the client's
// when both ends have the same one.
std::optional<CString> SharedLanguage(const std::optional<CString>& client,
                                      const std::optional<CString>& supplier) {
    if (client && supplier && *client == *supplier)
        return client;
    return std::nullopt;
}

LPCTSTR LanguageArgument(const std::optional<CString>& language) {
    return language ? static_cast<LPCTSTR>(*language) : nullptr;
}

} // namespace

// ---- Element links ----

CString ElementPublisher::ComponentLink(LPDISPATCH component, LPCTSTR baseFolder) const {
    return ElementLink(*this, PublisherKind::Component, component, baseFolder);
}

CString ElementPublisher::ComponentPackageLink(LPDISPATCH package, LPCTSTR baseFolder) const {
    return ElementLink(*this, PublisherKind::ComponentPackage, package, baseFolder);
}

CString ElementPublisher::LogicalPackageLink(LPDISPATCH package, LPCTSTR baseFolder) const {
    return ElementLink(*this, PublisherKind::LogicalPackage, package, baseFolder);
}

CString ElementPublisher::ProcessorLink(LPDISPATCH processor) const {
    return ElementLink(*this, PublisherKind::Processor, processor, nullptr);
}

CString ElementPublisher::DeviceLink(LPDISPATCH device) const {
    return ElementLink(*this, PublisherKind::Device, device, nullptr);
}

// ---- Relation links ----

CString ElementPublisher::ComponentDependencyPagePath(LPDISPATCH dependency) const {
    const std::unique_ptr<ElementPublisher> owner = ComponentDependencyOwner(dependency);
    return owner ? PagePathOf(owner->GetFolder(), "dep", dependency) : CString();
}

CString ElementPublisher::PackageDependencyPagePath(LPDISPATCH dependency) const {
    const std::unique_ptr<ElementPublisher> owner = PackageDependencyOwner(dependency);
    return owner ? PagePathOf(owner->GetFolder(), "dep", dependency) : CString();
}

CString ElementPublisher::LinkedComponentDependencyPagePath(LPDISPATCH dependency) const {
    const std::unique_ptr<ElementPublisher> owner = ComponentDependencyOwner(dependency);
    return owner && owner->IsPublished() ? PagePathOf(owner->GetFolder(), "dep", dependency) : CString();
}

CString ElementPublisher::ComponentDependencyLink(LPDISPATCH dependency) const {
    return RelationLink(*this, dependency, ComponentDependencyOwner(dependency).get(), "dep");
}

CString ElementPublisher::ClassDependencyLink(LPDISPATCH dependency) const {
    return RelationLink(*this, dependency, ClassifierRelationOwner(dependency).get(), "clsdep");
}

CString ElementPublisher::GeneralizationLink(LPDISPATCH generalization) const {
    return RelationLink(*this, generalization, ClassifierRelationOwner(generalization).get(), "gen");
}

CString ElementPublisher::PackageDependencyLink(LPDISPATCH dependency) const {
    return RelationLink(*this, dependency, PackageDependencyOwner(dependency).get(), "dep");
}

// ---- Association lists ----

void ElementPublisher::WriteAssociationList(CPageFile& file, const HostList& associations, const CString& title,
                                            LPCTSTR baseFolder) const {
    CStringList items;
    ForEachElement(associations, [&](LPDISPATCH association) {
        items.AddTail(
            IsAssociationPublished(association)
                ? ElementPageLink(association, AssociationPagePath(association), BaseOrOwn(baseFolder))
                : NameOrNotNamed(NameOf(association)));
    });
    WriteListTable(file, items, title);
}

// ---- Component dependency pages ----

void ElementPublisher::WriteComponentDependencyPage(LPDISPATCH dependency) const {
    const CString path = ComponentDependencyPagePath(dependency);
    if (path.IsEmpty())
        return;
    CPageFile file;
    OpenPageFile(file, path, FALSE);
    WriteComponentDependencyBody(file, dependency);
    file.Close();
}

void ElementPublisher::WriteComponentDependencyBody(CPageFile& file, LPDISPATCH dependency) const {
    if (dependency == nullptr)
        return;
    const CString base = CurrentPageFolder(file);
    const RelationEnds ends(dependency);
    // A cell by the end's kind; the language of an end that is a class.
    auto endCell = [&](LPDISPATCH end, std::optional<CString>& classLanguage) -> CString {
        if (end == nullptr)
            return CString();
        const CString typeName = TypeNameOf(end);
        if (typeName == "Component")
            return ComponentLink(end, base);
        if (typeName == "ComponentPackage")
            return ComponentPackageLink(end, base);
        if (typeName == "Class") {
            classLanguage = Ask<ClassProxy>(end, &ClassProxy::GetLanguage);
            return ClassifierLink(end, base);
        }
        return CString();
    };
    std::optional<CString> clientLanguage;
    std::optional<CString> supplierLanguage;
    const CString supplierCell = endCell(ends.supplier.get(), supplierLanguage);
    const CString clientCell = endCell(ends.client.get(), clientLanguage);
    // Only a language that both classes name filters the settings.
    std::optional<CString> language = SharedLanguage(clientLanguage, supplierLanguage);
    if (language && language->IsEmpty())
        language.reset();

    ComponentDependencyProxy proxy;
    proxy.AttachDispatch(dependency, FALSE);
    WritePageHead(file);
    WriteLine(file, HeadingParagraph(TitleText(EscapeAndNbsp(proxy.GetName()), proxy.GetStereotype(), " ",
                                               IDS_DEPENDENCY)));
    WriteLine(file, WrapTable(FourCellRow(LoadEscapedString(IDS_CLIENT), clientCell,
                                          LoadEscapedString(IDS_SUPPLIER), supplierCell)));
    WriteLine(file, DocumentationBlock(proxy.GetDocumentation()));
    if (DetailLevel(m_run) > 0)
        WriteExternalDocumentsSection(file, dependency);
    WritePropertySettings(file, LanguageArgument(language), dependency, TRUE);
    WritePageFoot(file);
}

// ---- Class dependency and generalization pages ----

namespace {

// What a class dependency's and a generalization's pages differ in.
struct ClassifierRelationPage {
    LPCTSTR prefix;
    UINT kindWordId;
    // The rows of the table at Full detail.
    CString (*fullRows)(LPDISPATCH relation);
};

CString ClassDependencyRows(LPDISPATCH relation) {
    ClassDependencyProxy proxy;
    proxy.AttachDispatch(relation, FALSE);
    const HostRef exportControl(proxy.GetExportControl());
    return ElementPublisher::FourCellRow(ElementPublisher::LoadEscapedString(IDS_CLIENT_CARDINALITY),
                                         ElementPublisher::EscapeAndNbsp(proxy.GetClientCardinality()),
                                         ElementPublisher::LoadEscapedString(IDS_SUPPLIER_CARDINALITY),
                                         ElementPublisher::EscapeAndNbsp(proxy.GetSupplierCardinality())) +
           ElementPublisher::FourCellRow(ElementPublisher::LoadEscapedString(IDS_EXPORT_CONTROL),
                                         ElementPublisher::EscapeAndNbsp(EnumText(exportControl.get())),
                                         ElementPublisher::LoadEscapedString(IDS_INVOLVES_FRIENDSHIP),
                                         EscapedYesNo(proxy.GetInvolvesFriendship()));
}

CString GeneralizationRows(LPDISPATCH relation) {
    GeneralizationProxy proxy;
    proxy.AttachDispatch(relation, FALSE);
    const HostRef exportControl(proxy.GetExportControl());
    return ElementPublisher::FourCellRow(ElementPublisher::LoadEscapedString(IDS_VISIBILITY),
                                         ElementPublisher::EscapeAndNbsp(EnumText(exportControl.get())),
                                         ElementPublisher::LoadEscapedString(IDS_FRIENDSHIP_REQUIRED),
                                         EscapedYesNo(proxy.GetFriendshipRequired())) +
           ElementPublisher::LabelValueRow(ElementPublisher::LoadEscapedString(IDS_VIRTUAL_INHERITANCE),
                                           EscapedYesNo(proxy.GetVirtualInheritance()));
}

constexpr ClassifierRelationPage kClassDependencyPage = {"clsdep", IDS_DEPENDENCY, ClassDependencyRows};
constexpr ClassifierRelationPage kGeneralizationPage = {"gen", IDS_GENERALIZATION, GeneralizationRows};

// The body of a class dependency's or generalization's page, in the publisher's folder.
void WriteClassifierRelationBody(const ElementPublisher& self, const RunContext* run, CPageFile& file,
                                 LPDISPATCH relation, const ClassifierRelationPage& page) {
    if (relation == nullptr)
        return;
    const ClassifierRelationEnds ends(relation);
    ModelElementProxy proxy;
    proxy.AttachDispatch(relation, FALSE);
    ElementPublisher::WriteLine(file, ElementPublisher::HeadingParagraph(ElementPublisher::TitleText(
                                          ElementPublisher::EscapeAndNbsp(proxy.GetName()),
                                          proxy.GetStereotype(), " ", page.kindWordId)));
    ElementPublisher::WriteLine(file, ElementPublisher::WrapTable(ElementPublisher::FourCellRow(
                                          ElementPublisher::LoadEscapedString(IDS_CLIENT),
                                          self.ClassifierLink(ends.client.get(), nullptr),
                                          ElementPublisher::LoadEscapedString(IDS_SUPPLIER),
                                          self.ClassifierLink(ends.supplier.get(), nullptr))));
    ElementPublisher::WriteLine(file, ElementPublisher::DocumentationBlock(proxy.GetDocumentation()));
    const int detail = DetailLevel(run);
    if (detail > 0)
        self.WriteExternalDocumentsSection(file, relation);
    if (detail > 1) {
        ElementPublisher::WriteLine(file, ElementPublisher::WrapTable(page.fullRows(relation)));
        // Filtered by the client's language when the supplier has the same one (two empty
        // languages are the same); by none when an end is missing.
        auto languageOf = [](const HostRef& end) -> std::optional<CString> {
            if (!end)
                return std::nullopt;
            return Ask<ClassifierProxy>(end.get(), &ClassifierProxy::GetLanguage);
        };
        const std::optional<CString> language =
            SharedLanguage(languageOf(ends.client), languageOf(ends.supplier));
        ElementPublisher::WritePropertySettings(file, LanguageArgument(language), relation, TRUE);
    }
}

// The whole page of a class dependency or generalization in the publisher's folder.
void WriteClassifierRelationPage(const ElementPublisher& self, LPDISPATCH relation, LPCTSTR prefix,
                                 void (ElementPublisher::*body)(CPageFile&, LPDISPATCH) const) {
    if (relation == nullptr)
        return;
    sections::WritePage(self, ElementPublisher::PagePathOf(self.GetFolder(), prefix, relation),
                        [&](CPageFile& file) { (self.*body)(file, relation); });
}

} // namespace

void ElementPublisher::WriteClassDependencyPage(LPDISPATCH dependency) const {
    WriteClassifierRelationPage(*this, dependency, kClassDependencyPage.prefix,
                                &ElementPublisher::WriteClassDependencyBody);
}

void ElementPublisher::WriteClassDependencyBody(CPageFile& file, LPDISPATCH dependency) const {
    WriteClassifierRelationBody(*this, m_run, file, dependency, kClassDependencyPage);
}

void ElementPublisher::WriteGeneralizationPage(LPDISPATCH generalization) const {
    WriteClassifierRelationPage(*this, generalization, kGeneralizationPage.prefix,
                                &ElementPublisher::WriteGeneralizationBody);
}

void ElementPublisher::WriteGeneralizationBody(CPageFile& file, LPDISPATCH generalization) const {
    WriteClassifierRelationBody(*this, m_run, file, generalization, kGeneralizationPage);
}
