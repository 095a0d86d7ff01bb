// What the publishers of classes, capsules and protocols share: the status and page file of
// Publish, the head of every page body (contents record, documentation file, title with the
// superclasses, documentation, external documents), the member and relation sections with the
// inherited members, the pages of operations and relations, the realize pages, the state machine,
// the activity models and the progress steps. A kind gives its parameters (ClassifierKind) and its
// page body (WritePageBody).
//
// Every operation takes the element whose page is written: the publisher's own element, or a
// nested class that its outer class's publisher writes into its own folder.
#pragma once

#include "core/HostCollections.h"
#include "core/PublisherFactory.h"
#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

#include <deque>

class CPageFile;

// The parameters of one kind of classifier.
struct ClassifierKind {
    PublisherKind kind;
    UINT kindWordId;  // the status line, the title, the kind column of the tables
    LPCTSTR prefix;   // of the page and documentation file
    CString (*iconOf)(LPDISPATCH element); // the contents icon (no folder)
    UINT ownEndId;    // the header of the own end's classifier in the association table
    // The realizing client of a realize relation, a counted reference.
    LPDISPATCH (*realizingClient)(LPDISPATCH relation);
    BOOL hasActivityModels;
};

// An ordered list of classifiers, the element first, or of the members of a section (counted
// references).
class ClassifierList {
public:
    ClassifierList() = default;
    ClassifierList(const ClassifierList&) = delete;
    ClassifierList& operator=(const ClassifierList&) = delete;
    ~ClassifierList();

    // Takes a counted reference to the classifier.
    void Append(LPDISPATCH classifier);
    std::size_t Size() const { return m_items.size(); }
    LPDISPATCH At(std::size_t index) const { return m_items[index]; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::deque<LPDISPATCH> m_items;
};

// A block of the contents file of the publisher's folder: "(" and the lines given are appended
// when it is made, ")" when it goes, on every way out, so that the folder's contents stay whole.
class FolderContentsBlock {
public:
    FolderContentsBlock(const ElementPublisher& publisher, const CString& firstLines);
    ~FolderContentsBlock();
    FolderContentsBlock(const FolderContentsBlock&) = delete;
    FolderContentsBlock& operator=(const FolderContentsBlock&) = delete;

private:
    const ElementPublisher& m_publisher;
};

class ClassifierPublisher : public KindPublisher<ClassifierProxy> {
public:
    // Posts the status with one step and, unless the run is to stop, writes the page of the
    // element with WritePageBody; 0 when the run is to stop.
    BOOL Publish() override;

    // The page body of the element and all its sub-pages; 0 when the run is to stop.
    virtual BOOL WritePageBody(CPageFile& page, LPDISPATCH element) = 0;

    // The sections of a page: nothing for no members.
    void WriteAssignedComponentsSection(CPageFile& page, LPDISPATCH element) const;
    void WriteOperationsSection(CPageFile& page, LPDISPATCH element) const;
    void WriteAttributesSection(CPageFile& page, LPDISPATCH element) const;
    void WriteAssociationsSection(CPageFile& page, LPDISPATCH element) const;
    void WriteDependenciesSection(CPageFile& page, LPDISPATCH element) const;
    void WriteGeneralizationsSection(CPageFile& page, LPDISPATCH element) const;
    void WriteRealizesSection(CPageFile& page, LPDISPATCH element) const;

    // Appends the classifier's superclasses and theirs, depth first, each classifier once (by its
    // unique id): a cycle or a superclass reached twice ends there.
    void CollectInheritedClassifiers(LPDISPATCH classifier, ClassifierList& list) const;
    // The element and, when inherited members are printed, its inherited closure.
    void ClassifierListOf(LPDISPATCH element, ClassifierList& list) const;

    // One page per own operation whose owner is the element and published.
    void PublishOperationPages(LPDISPATCH element) const;
    // The state diagram and state pages of the element's state machine, after a status with one
    // step; the continue flag.
    BOOL PublishStateMachine(LPDISPATCH element) const;
    // One page per own relation, each after its status.
    void PublishClassDependencyPages(LPDISPATCH element) const;
    void PublishGeneralizationPages(LPDISPATCH element) const;
    void PublishRealizePages(LPDISPATCH element) const;
    void WriteRealizePage(LPDISPATCH relation) const;
    void WriteRealizeBody(CPageFile& page, LPDISPATCH relation) const;
    // The element's analysis state machines as children of the record before them in the open
    // contents file, each in a block of its own that is always closed.
    void PublishActivityModels(CPageFile& contents, LPDISPATCH element) const;

    // The site path of the element's page without ".htm": folder, prefix and unique name.
    CString StemOf(LPDISPATCH element) const;
    const ClassifierKind& Kind() const { return m_kind; }

protected:
    ClassifierPublisher(LPDISPATCH element, const ClassifierKind& kind);

    // The head of every page body: the record in the folder's contents file (with its external
    // documents from Intermediate on), the documentation file, the title with the superclasses,
    // the documentation and, from Intermediate on, the external documents.
    void WriteBodyHead(CPageFile& page, LPDISPATCH element) const;
    // The title: kind word or stereotype, name, language and the superclasses, each linked to its
    // page when the run writes it.
    CString TitleLine(LPDISPATCH element) const;
    // The values of the property rows.
    CString ParentPackageLink(LPDISPATCH element) const;
    static CString AbstractText(LPDISPATCH element);
    static CString VisibilityText(LPDISPATCH element);
    // The two rows of capsules and protocols: parent package and abstract, then visibility.
    void WriteTwoPropertyRows(CPageFile& page, LPDISPATCH element) const;
    // The sections of every kind from Intermediate on, after the assigned components: operations,
    // attributes, associations, dependencies, generalizations and realizations.
    void WriteMemberAndRelationSections(CPageFile& page, LPDISPATCH element) const;
    // The pages of the element's own attributes and operations.
    void PublishMemberPages(LPDISPATCH element) const;
    // The association pages and the pages of the element's own relations.
    void PublishRelationPages(LPDISPATCH element) const;
    // The activity models between opening the folder's contents file and closing it.
    void PublishActivityModelsInFolder(LPDISPATCH element) const;
    int DetailLevel() const;

    const ClassifierKind& m_kind;
};
