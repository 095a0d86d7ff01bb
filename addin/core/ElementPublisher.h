// The base of every element publisher: the element's identity in the generated site and the
// site-path services that every writer uses. The writers are members, grouped below by the file
// that holds them: those of the core in addin/core/, the section writers that several kinds share
// in addin/sections/ (one file per section). A publisher asks the run for what it needs through
// the RunContext it took at construction, and makes the publishers of other elements through
// core/PublisherFactory.h.
//
// Site paths are relative to the output folder (the folder of the root page), lower case, with
// '/' separators; a folder ends with '/'; the output folder itself is the empty folder.
#pragma once

#include "afx/afx.h"
#include "core/HtmlFragments.h"
#include "core/SelectionState.h"
#include "core/SiteFiles.h"

class CPageFile;
class HostList;
class RunContext;
struct DiagramPage;
struct HotRegion;

class ElementPublisher {
public:
    // Takes a counted reference to the element, which must not be null.
    explicit ElementPublisher(LPDISPATCH element);
    virtual ~ElementPublisher();

    ElementPublisher(const ElementPublisher&) = delete;
    ElementPublisher& operator=(const ElementPublisher&) = delete;

    // Writes the element's pages and files; 0 when the run is to stop.
    virtual BOOL Publish() = 0;
    // The number of progress steps that Publish reports.
    virtual int GetStepCount() { return 0; }

    CString GetName() const { return m_name; }
    CString GetUniqueName() const { return m_uniqueName; }
    CString GetFolder() const { return m_folder; }
    // The name of the element's files in its folder, without extension (GetPageStem without the
    // folder).
    CString GetFileBase() const { return GetPageStem().Mid(m_folder.GetLength()); }
    // Borrowed: no reference is taken.
    LPDISPATCH GetElement() const { return m_element; }

    void SetPublishState(SelectionState state) { m_publishState = state; }
    SelectionState GetPublishState() const { return m_publishState; }
    // Whether the element's pages are written and linked.
    BOOL IsPublished() const { return m_publishState == Selected || m_publishState == SelectedPartly; }

    // Site paths.
    // Creates the levels of the element's folder under the output folder. A contents file an
    // earlier run left there stays until this run has written the one that takes its place.
    void CreateFolders() const;
    // The full path of a site path, after creating the missing folders on the way. Only the
    // site-relative part is lower-cased; the output folder keeps its case.
    CString FullOutputPath(const CString& path) const;
    // Opens a page file on a site path, replacing the file or, with append, extending it.
    BOOL OpenPageFile(CPageFile& file, const CString& path, BOOL append) const;
    // Puts a folder level (or several) in front of the element's folder.
    void PrependFolder(const CString& text);
    // The element's folder without its last level.
    CString GetParentFolder() const;
    // The relative link from the base folder to the target path.
    static CString RelativePath(const CString& target, const CString& base);
    // The href from the base folder to a site path: its relative path with every segment
    // percent-encoded and never read as a URL scheme (html::SiteHref). Every href, region, icon
    // and contents field that leads to a file of the site is made here.
    static CString SiteLink(const CString& target, const CString& base);
    // The site's names, from the run's site map (core/SiteMap.h), or in their natural form outside
    // a run. Every site path of a folder or an element's file is made by these two; nothing else
    // joins model texts into a path.
    // The folder of a package below the parent folder ("" for the top): prefix and name as one level
    // (a root's: its name, told apart from another root's of that name by its identity).
    static CString SiteFolder(const CString& parent, const CString& prefix, const CString& name,
                              const CString& identity = CString());
    // The stem of an element's files in the folder (the files are the stem and an extension):
    // prefix, name and more as one level, lower case, kept apart from every other stem and folder.
    // The element, when given, is the one whose files they are: the run names it when a page of
    // the stem is linked and never written.
    static CString SiteStem(const CString& folder, const CString& prefix, const CString& name,
                            const CString& more = CString(), LPDISPATCH element = nullptr);
    // The site path of a member's or relation's file in the folder: the stem of the prefix and the
    // element's unique name, and the extension ("clsdep" + "A1" + ".htm" gives "clsdepa1.htm").
    static CString PagePathOf(const CString& folder, LPCTSTR prefix, LPDISPATCH element,
                              LPCTSTR extension = sitefile::kPage);
    // A model text made fit to stand as one folder or file name (SiteMap::SafeLevel).
    static CString PathNameOf(const CString& text);
    // The text with separators and control characters below 0x20 made '_'.
    static CString PathCharsOf(const CString& text);

    // Unique names.
    // The unique name of an element: the host's unique id, or a name composed from the element's
    // containers for the kinds without one.
    static CString UniqueNameOf(LPDISPATCH element);

    // Contents records and documentation files.
    // One contents record, six lines, without its final "\n".
    static CString FormatContentsEntry(const CString& label, const CString& icon, const CString& page,
                                       const CString& documentation, BOOL hasChildren,
                                       const CString& childFolder);
    static void WriteLine(CPageFile& file, const CString& text);
    static void WriteChildrenOpen(CPageFile& file);
    static void WriteChildrenClose(CPageFile& file);
    // Writes a documentation text file, or nothing when the text is blank.
    void WriteTextFile(const CString& text, const CString& path) const;

    // ---- Page skeleton (PageSkeleton.cpp) ----
    static void WritePageHead(CPageFile& file);
    static void WritePageFoot(CPageFile& file);

    // ---- Text fragments, cells and tables (HtmlFragments.h) ----
    // Every fragment gives new text and writes nothing; callers write it as one line.
    static CString EscapeHtml(const CString& text) { return html::EscapeHtml(text); }
    static CString EscapeWithBreaks(const CString& text) { return html::EscapeWithBreaks(text); }
    static CString HardNbsp(const CString& text) { return html::HardNbsp(text); }
    static CString EscapeAndNbsp(const CString& text) { return html::EscapeAndNbsp(text); }
    static CString SoftNbsp(const CString& text) { return html::SoftNbsp(text); }
    static CString EscapeAttribute(const CString& text) { return html::EscapeAttribute(text); }
    static CString LoadEscapedString(UINT id) { return html::LoadEscapedString(id); }
    static CString NameOrNotNamed(const CString& name) { return html::NameOrNotNamed(name); }
    static CString FontText(const CString& text, const CString& face, int size) {
        return html::FontText(text, face, size);
    }
    static CString Paragraph(const CString& text) { return html::Paragraph(text); }
    static CString BoldText(const CString& text) { return html::BoldText(text); }
    static CString HeadingParagraph(const CString& text) { return html::HeadingParagraph(text); }
    static CString SmallBoldText(const CString& text) { return html::SmallBoldText(text); }
    static CString SmallText(const CString& text) { return html::SmallText(text); }
    static CString LabelledTextBlock(const CString& label, const CString& text) {
        return html::LabelledTextBlock(label, text);
    }
    static CString DocumentationBlock(const CString& text) { return html::DocumentationBlock(text); }
    static CString TitleText(const CString& name, const CString& stereotype, const CString& language,
                             UINT kindWordId) {
        return html::TitleText(name, stereotype, language, kindWordId);
    }
    static CString WrapCell(const CString& text) { return html::WrapCell(text); }
    static CString WrapRow(const CString& text) { return html::WrapRow(text); }
    static CString ValueCell(const CString& text) { return html::ValueCell(text); }
    static CString EmptyCell() { return html::EmptyCell(); }
    static CString LabelCell(const CString& text) { return html::LabelCell(text); }
    static CString FourCellRow(const CString& label1, const CString& value1, const CString& label2,
                               const CString& value2) {
        return html::FourCellRow(label1, value1, label2, value2);
    }
    static CString LabelValueRow(const CString& label, const CString& value) {
        return html::LabelValueRow(label, value);
    }
    static CString TableOpen() { return html::TableOpen(); }
    static CString TableClose() { return html::TableClose(); }
    static CString WrapTable(const CString& rows) { return html::WrapTable(rows); }
    static CString YesNoText(BOOL flag) { return html::YesNoText(flag); }

    // ---- List tables (Tables.cpp) ----
    // The items four cells to a row behind the escaped title; nothing at all for no items.
    static void WriteListTable(CPageFile& file, const CStringList& items, const CString& title);
    // A table of the cells, rowCells to a row, one line each. A last partial row is padded with
    // empty cells, except the only row of the table when padSingleRow is FALSE.
    static void WriteCellTable(CPageFile& file, const CStringList& cells, int rowCells, BOOL padSingleRow);

    // ---- Links and link tables (Links.cpp) ----
    // A base folder of null stands for the publisher's own folder.
    static CString TargetedLink(const CString& text, const CString& href, const CString& target);
    static CString PlainLink(const CString& text, const CString& href);
    CString ElementPageLink(LPDISPATCH element, const CString& pagePath, LPCTSTR baseFolder) const;
    // The same link when the element's name is already at hand.
    CString NamedPageLink(const CString& name, const CString& pagePath, LPCTSTR baseFolder) const;
    static CString IconImageTag(const CString& iconPath);
    static CString HeadingLabelText(const CString& label, const CString& firstName,
                                    const CString& secondName);
    // The stem of the element's own page and documentation file: its folder and file base.
    CString GetPageStem() const;
    // The site folder of the file being written.
    CString CurrentPageFolder(const CPageFile& file) const;
    // The href when the element or diagram has documentation that is not blank, else empty.
    static CString DocumentationLink(LPDISPATCH element, const CString& href);
    // A link to a class, capsule, protocol or use case when its pages are written, else its name.
    CString ClassifierLink(LPDISPATCH element, LPCTSTR baseFolder) const;
    void WritePackageLinkTable(CPageFile& file, const HostList& packages, const CString& title) const;
    void WriteClassifierLinkTable(CPageFile& file, const HostList& classifiers, const CString& title) const;
    void WriteInterfaceLinkTable(CPageFile& file, const HostList& classifiers, const CString& title) const;
    static CString StripTypeDecorations(const CString& typeText);
    // The escaped type text with the class, capsule or protocol of the running model that it names
    // linked; LinkTypeTextIn looks in the given model.
    CString LinkTypeText(const CString& typeText, LPCTSTR baseFolder) const;
    CString LinkTypeTextIn(LPDISPATCH model, const CString& typeText, LPCTSTR baseFolder) const;

    // ---- External documents (ExternalDocuments.cpp) ----
    // The site path of a file document's copy below "documents/", copied when the run meets its
    // path first; empty when it has none to link (no path, not a regular file, not readable, not
    // copied: told once a run).
    CString ExternalDocumentTarget(LPDISPATCH document) const;
    // Copies a file document to its target unless a copy is there already.
    void CopyExternalDocument(LPDISPATCH document) const;
    void WriteExternalDocumentEntries(CPageFile& file, LPDISPATCH element, const CString& baseFolder) const;
    // Links relative to the folder of the page file (the publisher's folder for a file not yet
    // opened on a path).
    void WriteExternalDocumentsSection(CPageFile& file, LPDISPATCH element) const;
    static CString FileNameOfPath(const CString& path);

    // ---- Property settings tables (PropertyTables.cpp) ----
    // One table per shown tool, in the order of the tool names; language null when there is none.
    // Always 1.
    static int WritePropertySettings(CPageFile& file, LPCTSTR language, LPDISPATCH element, BOOL withHeading);

    // ---- Diagram pictures, image maps, diagram page paths ----
    // (DiagramPipeline.cpp with core/DiagramPipeline.h, HotRegions.cpp with core/HotRegions.h,
    // DiagramPagePath.cpp)
    // The picture suffix of the run's diagram type: ".bmp", ".png", ".jpg", or empty for none.
    CString DiagramImageSuffix() const;
    // Saves the loaded picture at the path in the run's format, the part after the output folder
    // lower-cased: 0, or 111 when it was not written; 0 without a format.
    int SaveDiagramImage(const CString& fullPath) const;
    // The page stem of a diagram: this publisher's folder, the prefix and the diagram's unique
    // name, lower case.
    CString DiagramStem(LPCTSTR pagePrefix, LPDISPATCH diagram) const;
    // The whole page of a diagram with its picture and image map (core/DiagramPipeline.h).
    void WriteDiagramPage(const DiagramPage& page) const;
    // Appends a region (HotRegion*, owned by the list) for the view linking href (lower-cased):
    // the outline of its points (isLine), the band along its rectangle's border (isBand), or
    // its rectangle; gives the region's position.
    static POSITION AddHotRegion(CPtrList& regions, LPDISPATCH view, const CString& href, BOOL isLine,
                                 BOOL isBand);
    static void FreeHotRegions(CPtrList& regions);
    // Appends the four corners of the rectangle centred on (x, y) (RegionPoint*).
    static void RectanglePoints(int x, int y, int width, int height, CPtrList& points);
    // Appends the outline of a line view's point collection, or of a path of RegionPoint*.
    static void OutlineLineView(const HostList& points, CPtrList& outline);
    static void OutlinePointList(const CPtrList& path, CPtrList& outline);
    static void FreePointList(CPtrList& points);
    // The applet (bitmaps) or the image map with the picture, the regions scaled from diagram
    // units to the picture's pixels by the screen resolution and the zoom.
    void WriteImageMap(CPageFile& file, const CPtrList& regions, const CString& imagePath, int width,
                       int height, int zoom) const;
    static CString AreaTag(const HotRegion& region, double xScale, double yScale, const CString& href);
    // The site path of a diagram's page from the host model alone (the note view is not read): where
    // the writer of that page puts it. Empty for a state diagram whose page the run does not write.
    static CString DiagramPagePath(LPDISPATCH noteView, LPDISPATCH diagram);

    // ---- Class and use-case diagrams (sections/ClassDiagrams.cpp) ----
    // The class and use case diagrams of a logical package or use case go into this publisher's
    // folder: page folder + "cld" (class diagram) or "ucd" (use case diagram) + unique name + ".htm",
    // with its picture, image map, documentation file and contents record.
    // Each diagram of the list after its status with a progress step; nothing without pictures. 0
    // when the run is to stop, else 1.
    int PublishClassDiagrams(const HostList& diagrams) const;
    // One diagram: its contents record (from Intermediate on with a block of its external
    // documents), documentation file and page, whose map links the published classes, use cases,
    // capsules, protocols and packages shown, the relations drawn whose pages are written, and the
    // note views that refer to a linked diagram.
    void PublishClassDiagram(LPDISPATCH diagram) const;
    // (end of class and use-case diagrams)

    // ---- Associations and association ends (sections/Associations.cpp) ----
    // Associations and their ends have pages of their own in "looseends/", written by the
    // classifiers at both ends. Base folders of null stand for the publisher's own folder.
    // The site paths of an association's page and of an association end's page.
    static CString AssociationPagePath(LPDISPATCH association);
    static CString AssociationEndPagePath(LPDISPATCH end);
    // Whether the run writes the association's page: it has both ends, and the classifier at one
    // of them (a class, capsule, protocol or use case) is published. Null is not published.
    static BOOL IsAssociationPublished(LPDISPATCH association);
    // A link to the page of the association an association role stands for, relative to the
    // publisher's folder (the base folder is not used); its escaped name when the page is not
    // written; "Not Defined" for no association or one without both ends.
    CString BaseAssociationLink(LPDISPATCH association, LPCTSTR baseFolder) const;
    // Writes the page of every association of a class, capsule, protocol or use case that has
    // both ends, one of them attached to the element, with the pages of the two ends; from
    // Intermediate on only, where the association lists lead to them (at Basic the class diagrams
    // that draw an association write its page). Each posts its status first; a cancel stops the loop.
    void PublishAssociations(LPDISPATCH element) const;
    // One association's page (and its ends' pages), and the page's body.
    void WriteAssociationPage(LPDISPATCH association) const;
    void WriteAssociationBody(CPageFile& file, LPDISPATCH association) const;
    // One association end's page, and its body.
    void WriteAssociationEndPage(LPDISPATCH end) const;
    void WriteAssociationEndBody(CPageFile& file, LPDISPATCH end) const;
    // A table cell naming an end: its visibility icon and a link to its page (its escaped name
    // when the run does not write the page); "Not Defined" for no end.
    CString AssociationEndCell(LPDISPATCH end, LPCTSTR baseFolder) const;
    // The icon file name (no folder) of an export control: "pub.gif", "prot.gif", "priv.gif", or
    // "impl.gif" for any other value or none.
    static CString RoleVisibilityIcon(LPDISPATCH exportControl);
    // (end of associations and association ends)

    // ---- Attributes (sections/Attributes.cpp) ----
    // Every attribute of a published class, capsule or protocol has a page folder + "att" + its
    // unique name + ".htm" and a documentation file beside it, and with withContents a record in
    // the folder's contents file. The folder is the owner's page folder.
    // The icon file name (no folder) of the attribute's visibility: "attrpub.gif", "attrprot.gif",
    // "attrpriv.gif", or "attrimpl.gif" for any other value or none.
    static CString AttributeVisibilityIcon(LPDISPATCH attribute);
    // The pages of the attributes of a list; each posts its status first, and a cancel stops the
    // loop. An attribute without owner, or whose owner is not published, gets no files.
    void PublishAttributePages(const HostList& attributes, const CString& folder, BOOL withContents) const;
    // One attribute's page.
    void WriteAttributePage(LPDISPATCH attribute, const CString& folder, BOOL withContents) const;
    // The contents record (with withContents) and the page body of one attribute.
    void WriteAttribute(CPageFile& file, LPDISPATCH attribute, const CString& folder,
                        BOOL withContents) const;
    // (end of attributes)

    // ---- State diagrams (sections/StateDiagrams.cpp) ----
    // The state diagram of a class, capsule, protocol or use case and the diagrams nested in its
    // composite states, each once, go into this publisher's folder: page folder + "std" + unique
    // name + ".htm", with its picture, image map, documentation file and contents record in a block
    // of its own. The map links the vertices and transitions whose pages the run writes. ownerName
    // names the owner in the heading (and in the record of an unnamed diagram); a nested diagram is
    // named by the path of its composite state ("TOP:Operating"). Nothing without pictures.
    void PublishStateDiagram(const CString& ownerName, LPDISPATCH diagram) const;
    // Whether the view shows a composite state, junction point, choice point, initial point or final
    // state.
    static BOOL IsLinkedStateKind(LPDISPATCH view);
    // (end of state diagrams)

    // ---- State and transition pages (sections/StatePages.cpp) ----
    // Every vertex that a state machine lists has a page in this publisher's folder: folder + "sta"
    // + its unique name (+ this publisher's unique name for a composite state or choice point) +
    // ".htm"; every transition of a listed composite state has one, folder + "trn" + unique name of
    // its action + its unique name + ".htm", unless the run is at Basic without pictures.
    // The site path of a vertex's page; withOwnName appends this publisher's unique name.
    CString StatePagePath(LPDISPATCH vertex, BOOL withOwnName) const;
    // By the vertex's type name: withOwnName for a composite state or choice point.
    CString StatePagePath(LPDISPATCH vertex) const;
    CString TransitionPagePath(LPDISPATCH transition) const;
    // Whether the run writes the page: the vertex is listed by its state machine and the machine's
    // state diagram is written (with pictures), the one page that leads a reader to the state
    // pages; the transition belongs to such a composite state and the run writes transition pages.
    static BOOL IsStatePageWritten(LPDISPATCH vertex);
    // IsStatePageWritten, and the page lies in this publisher's folder: while a state machine is in
    // hand (see MachineInHand), only its own vertices' pages do; a vertex of another classifier's
    // machine has its page in that classifier's folder, when at all.
    BOOL IsStatePageHere(LPDISPATCH vertex) const;
    BOOL IsTransitionPageWritten(LPDISPATCH transition) const;
    // A link to the vertex's (transition's) page when the run writes it, else its name; "None"
    // for none.
    CString StateLink(LPDISPATCH vertex) const;
    CString TransitionLink(LPDISPATCH transition) const;
    // The page of every state of the state machine, each after its status; a cancel stops the loop.
    void PublishStatePages(LPDISPATCH stateMachine) const;
    void WriteStatePage(LPDISPATCH state) const;
    void WriteStateBody(CPageFile& file, LPDISPATCH state) const;
    // The link to the page of the state's parent state; "None" for a state that is its own parent
    // or has none.
    CString ParentStateLink(LPDISPATCH state) const;
    void WriteStateEntryCode(CPageFile& file, LPDISPATCH state) const;
    void WriteStateExitCode(CPageFile& file, LPDISPATCH state) const;
    void WriteSubstateList(CPageFile& file, LPDISPATCH state, const CString& title) const;
    void WriteStateTransitionList(CPageFile& file, LPDISPATCH state, const CString& title) const;
    // The pages of the transitions of one composite state, each after its status.
    void PublishTransitionPages(LPDISPATCH compositeState) const;
    void WriteTransitionPage(LPDISPATCH transition) const;
    void WriteTransitionBody(CPageFile& file, LPDISPATCH transition) const;
    // (end of state and transition pages)

    // ---- Interactions (sections/Interactions.cpp) ----
    // An interaction (of a collaboration, of a capsule's structure or of a protocol) is published
    // into the folder of the publisher these are called on: a page per message, folder + "msg" +
    // unique name + ".htm", a page per instance, folder + "inst" + unique name + ".htm", and the
    // sequence diagram, folder + "sqd" + unique name, with its page, picture and image map,
    // documentation file and contents record. Callers go interaction by interaction: message
    // pages, instance pages, sequence diagram. Elements are borrowed; a missing one is written as
    // missing ("Not assigned", "None"), never dereferenced.
    // The site paths of a message's and an instance's page in this publisher's folder.
    CString MessagePagePath(LPDISPATCH message) const;
    CString InstancePagePath(LPDISPATCH instance) const;
    // For each message of the list: its status ("Message" and its name), then its page. The first
    // status that stops the run ends the loop; the pages written stay.
    void PublishMessagePages(const HostList& messages) const;
    // The body of one message page (the caller writes head and foot): heading by the kind of its
    // action, documentation; from Intermediate on its external documents, the action's details and
    // property settings; at Full its sender, receiver and activator.
    void WriteMessageBody(CPageFile& file, LPDISPATCH message) const;
    // For each instance of the list: its status ("Interaction Instance" and its name), then
    // its page; stops like PublishMessagePages. collaboration is the collaboration that owns the
    // interaction when the caller publishes a collaboration, else null (capsule structures and
    // protocols).
    void PublishInstancePages(const HostList& instances, LPDISPATCH collaboration) const;
    // The body of one instance page: what the instance stands for (its last classifier role, the
    // collaboration's package, or the interaction's owner classifier or protocol) with its language.
    void WriteInstanceBody(CPageFile& file, LPDISPATCH instance, LPDISPATCH collaboration) const;
    // The sequence diagram's contents record (in a block of its own), documentation file and page
    // with picture and map; the heading names the interaction's owner by ownerName. Nothing at all
    // without pictures or without a diagram. No status; a No to the failed-picture question stops
    // the run.
    void PublishSequenceDiagram(const CString& ownerName, LPDISPATCH diagram) const;
    // For each interaction of the list, in order: its message pages, its instance pages (with
    // the collaboration as for PublishInstancePages) and its sequence diagram; nothing for an
    // interaction whose sequence diagram is not written (no pictures, or no diagram), as only that
    // diagram leads a reader to its message and instance pages.
    void PublishInteractions(const HostList& interactions, LPDISPATCH collaboration, const CString& ownerName) const;
    // (end of interactions)

    // ---- Operations (sections/Operations.cpp) ----
    // Operations have a page folder + "op" + unique name + ".htm" in the folder of their class,
    // capsule or protocol, written from Intermediate on. Base folders of null stand for the
    // publisher's own folder.
    // The icon file name (no folder) of the operation's visibility: "operpub.gif", "operprot.gif",
    // "operpriv.gif", or "operimpl.gif" for any other value or none.
    static CString OperationVisibilityIcon(LPDISPATCH operation);
    // The icon and name of a member for a member table, the name linked to the member's page when
    // the run writes it; empty when the owner is not a class, capsule or protocol.
    CString OperationLink(LPDISPATCH operation, LPDISPATCH owner, LPCTSTR baseFolder) const;
    CString AttributeLink(LPDISPATCH attribute, LPDISPATCH owner, LPCTSTR baseFolder) const;
    // One parameter of a signature: "const int angle = 90", its type linked.
    CString ParameterText(LPDISPATCH parameter, LPCTSTR baseFolder) const;
    // The signature line: "virtual Gear& turn(const int angle = 90, Gear* )", type names linked.
    CString OperationSignature(LPDISPATCH operation, LPCTSTR baseFolder) const;
    // On the publisher of the operation's owner: posts the operation's status; unless the run is
    // to stop, writes with withContents the operation's contents record and documentation file,
    // and the page body into the open page file (whose head is written; the caller writes the foot).
    void WriteOperation(CPageFile& file, LPDISPATCH operation, BOOL withContents) const;
    // (end of operations)

    // ---- Relation links and pages (sections/RelationLinks.cpp) ----
    // Links to elements of the component, deployment and logical views and to relations: a link
    // when the target's page is written in this run, its escaped name otherwise, "None" for no
    // element. A base folder of null or "" stands for the publisher's own folder.
    CString ComponentLink(LPDISPATCH component, LPCTSTR baseFolder) const;
    CString ComponentPackageLink(LPDISPATCH package, LPCTSTR baseFolder) const;
    CString LogicalPackageLink(LPDISPATCH package, LPCTSTR baseFolder) const;
    CString ProcessorLink(LPDISPATCH processor) const;
    CString DeviceLink(LPDISPATCH device) const;
    // The relation's name, linked to its page when the run writes it; relative to the publisher's
    // folder.
    CString ComponentDependencyLink(LPDISPATCH dependency) const;
    CString ClassDependencyLink(LPDISPATCH dependency) const;
    CString GeneralizationLink(LPDISPATCH generalization) const;
    CString PackageDependencyLink(LPDISPATCH dependency) const;
    // Where a component dependency's page lies: "dep" + unique name in the folder of its client
    // (a component, component package or class); empty when the page is not written (a missing
    // client or supplier, a client of another kind). A package dependency's the same, in the
    // folder of its client logical package.
    CString ComponentDependencyPagePath(LPDISPATCH dependency) const;
    CString PackageDependencyPagePath(LPDISPATCH dependency) const;
    // The component dependency's page path when the run also links it (its client is published);
    // empty otherwise. ComponentDependencyLink links exactly these pages, so a writer that links or
    // draws a dependency writes its page (WriteComponentDependencyPage) as well.
    CString LinkedComponentDependencyPagePath(LPDISPATCH dependency) const;
    // A list table of the associations of a list, each linked to its page when the run writes it.
    void WriteAssociationList(CPageFile& file, const HostList& associations, const CString& title,
                              LPCTSTR baseFolder) const;
    // A component dependency's page in its client's folder; nothing when it has none.
    void WriteComponentDependencyPage(LPDISPATCH dependency) const;
    // The whole page, head and foot included.
    void WriteComponentDependencyBody(CPageFile& file, LPDISPATCH dependency) const;
    // The page of a class dependency or generalization in the publisher's folder (its client's),
    // and the page's body.
    void WriteClassDependencyPage(LPDISPATCH dependency) const;
    void WriteClassDependencyBody(CPageFile& file, LPDISPATCH dependency) const;
    void WriteGeneralizationPage(LPDISPATCH generalization) const;
    void WriteGeneralizationBody(CPageFile& file, LPDISPATCH generalization) const;
    // (end of relation links and pages)

    // ---- Collaborations (sections/Collaborations.cpp) ----
    // A collaboration (of a logical package, class, use case or capsule) is published by the
    // publisher of its owner: its role pages lie in the role folder, the folder of the publisher
    // of the collaboration's owner package, or without one of its owner classifier (a capsule,
    // class or use case), when that publisher is published; a role without role folder has no
    // page, no region and no link (its name stands instead). The collaboration diagram, folder +
    // "colld" + unique name, and the interactions' pages lie in this publisher's folder.
    // Elements are borrowed.
    // The site paths of a classifier or capsule role's page (role folder + "clrole" + unique name
    // + ".htm") and of an association role's ("assrole"); empty without role folder, and empty
    // where nothing leads a reader to the page: a role page is written when the collaboration's
    // diagram is (with pictures), or, for a classifier role, from Intermediate on when a role list
    // names it (a capsule's structure, a class's, use case's or context package's collaboration).
    static CString ClassifierRolePagePath(LPDISPATCH role);
    static CString AssociationRolePagePath(LPDISPATCH role);
    // The pages of the classifier roles, then of the association roles (each loop posts a status
    // per role and ends at the first that stops the run); then, with pictures, the collaboration
    // diagram with its contents record and, for each interaction, its message, instance and
    // sequence-diagram pages, whose records become the diagram's children. The diagram's record
    // stands in a block under the owner's record when the collaboration has an owner classifier,
    // beside the package's records when it belongs to a package. Without a diagram only the role
    // pages are written.
    void PublishCollaboration(LPDISPATCH collaboration) const;
    // The collaboration diagram's documentation file and page with picture and map, its roles
    // linked; no contents record, and written whatever the diagram type (callers test it).
    void PublishCollaborationDiagram(const CString& ownerName, LPDISPATCH diagram) const;
    // One whole role page in its role folder; nothing without role folder. The capsule structure
    // writes its capsule roles' pages through WriteClassifierRolePage too.
    void WriteClassifierRolePage(LPDISPATCH role) const;
    void WriteAssociationRolePage(LPDISPATCH role) const;
    // The role lists of the page of a capsule ("Capsule Roles", its structure's roles), a class or
    // use case, or a logical package ("Roles for <collaboration>" per collaboration); nothing for
    // other elements or none.
    void WriteRolesSection(CPageFile& file, LPDISPATCH element) const;
    // A list table of the roles of a classifier-role list behind the title, each linked to its page
    // from the page being written; nothing for no roles.
    void WriteRoleList(CPageFile& file, const HostList& roles, const CString& title) const;
    // (end of collaborations)

protected:
    // Identity of an element kind: name and unique name read from the host.
    void ReadNames();
    // The file base: the kind's prefix and the unique name, lower case, as the site map names it.
    void SetFileBase(LPCTSTR prefix);
    // A file base of the site's own ("proj"), taken as it is.
    void SetFixedFileBase(LPCTSTR fileBase) { m_fixedFileBase = fileBase; }
    // Lives where the owner lives: its folder in front, its publish state.
    void TakePlaceOf(const ElementPublisher& owner);
    // The picture part of WriteDiagramPage.
    void WriteDiagramPicture(CPageFile& file, const DiagramPage& page) const;

    CString m_name;
    CString m_uniqueName;
    CString m_folder;
    CString m_filePrefix;
    bool m_hasFileBase = false; // SetFileBase was called
    CString m_fixedFileBase;
    mutable CString m_pageStem;       // GetPageStem, once asked
    mutable CString m_pageStemFolder; // the folder it was asked in
    mutable unsigned long m_pageStemRun = 0; // and the run (RunContext::RunNumber)
    LPDISPATCH m_element;
    RunContext* m_run; // the run at construction (GetMainDialog), or null
    // The state machine whose diagrams and state pages this publisher writes now, or null.
    mutable LPDISPATCH m_machineInHand = nullptr;

protected:
    // Holds the state machine in hand while it lives (the one before comes back after it).
    class MachineInHand {
    public:
        MachineInHand(const ElementPublisher& publisher, LPDISPATCH machine)
            : m_publisher(publisher), m_before(publisher.m_machineInHand) {
            publisher.m_machineInHand = machine;
        }
        ~MachineInHand() { m_publisher.m_machineInHand = m_before; }
        MachineInHand(const MachineInHand&) = delete;
        MachineInHand& operator=(const MachineInHand&) = delete;

    private:
        const ElementPublisher& m_publisher;
        LPDISPATCH m_before;
    };

    SelectionState m_publishState = Unselected;
};
