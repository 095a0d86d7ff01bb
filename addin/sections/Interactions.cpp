// Interactions: the pages of their messages and instances and the sequence diagram with its
// picture, map, documentation file and contents record, all in the folder of the publisher of
// the interaction's owner.
#include "core/DiagramPipeline.h"
#include "core/ElementPublisher.h"
#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/HostObjects.h"
#include "core/PageFile.h"
#include "core/PublisherFactory.h"
#include "core/RunContext.h"
#include "hostmodel/HostProxies.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

#include <memory>

namespace {

using sections::DetailLevel;

CString TypeNameOf(LPDISPATCH element) {
    return Ask<ModelElementProxy>(element, &ModelElementProxy::GetTypeName);
}

CString NoneText() {
    return ElementPublisher::LoadEscapedString(IDS_NONE);
}

// ---- Message kinds and their actions ----

// The kind word of a message by the host type name of its action, in the order the names are
// compared; a send action's depends on its send kind.
struct MessageKind {
    // Compared with the action's type name as a whole, so "Action" alone would match no row.
    const char* actionType;
    UINT kindWord;
};
// A marker in place of a string id. It works only as long as no kind word in the table has the id
// 0.
constexpr UINT kBySendKind = 0;
// The names are all different, so at most one row matches and the order does not affect the
// result. Two types may share a word, as DestroyAction and TerminateAction do.
constexpr MessageKind kMessageKinds[] = {
    {"Coregion", IDS_COREGION},
    {"CreateAction", IDS_CREATE_MESSAGE},
    {"ReturnAction", IDS_RETURN_MESSAGE},
    {"ReplyAction", IDS_REPLY_MESSAGE},
    {"DestroyAction", IDS_DESTROY_MESSAGE},
    {"CallAction", IDS_CALL_MESSAGE},
    {"SendAction", kBySendKind},
    {"UninterpretedAction", IDS_LOCAL_ACTION},
    {"TerminateAction", IDS_DESTROY_MESSAGE},
    {"LocalState", IDS_LOCAL_STATE},
};

// A message without an action comes here with a null action and an empty type. That matches no
// row, so the loop runs out and the plain message word is returned, as it is for a type the table
// lacks. The action itself is read only for a SendAction.
UINT MessageKindWord(LPDISPATCH action, const CString& actionType) {
    for (const MessageKind& kind : kMessageKinds) {
        if (actionType != kind.actionType)
            continue;
        if (kind.kindWord != kBySendKind)
            return kind.kindWord;
        // Kind 0 is synchronous; any other, or none, asynchronous.
        const HostRef sendKind(Ask<SendActionProxy>(action, &SendActionProxy::GetSendKind));
        // The fallback must not be 0: a send action without a send kind would then be taken for a
        // synchronous one. With -1 it fails the comparison and is named asynchronous.
        return sections::EnumValue(sendKind.get(), -1) == 0 ? IDS_SYNCHRONOUS_SEND_MESSAGE
                                                            : IDS_ASYNCHRONOUS_SEND_MESSAGE;
    }
    return IDS_MESSAGE;
}

// A row of two labelled values, or of one, the values escaped with hard blanks.
CString ValuesRow(UINT label1, const CString& value1, UINT label2, const CString& value2) {
    // Callers pass raw text. Escaping it before the call would escape it twice.
    return ElementPublisher::FourCellRow(
        ElementPublisher::LoadEscapedString(label1), ElementPublisher::EscapeAndNbsp(value1),
        ElementPublisher::LoadEscapedString(label2), ElementPublisher::EscapeAndNbsp(value2));
}
CString ValueRow(UINT label, const CString& value) {
    return ElementPublisher::LabelValueRow(ElementPublisher::LoadEscapedString(label),
                                           ElementPublisher::EscapeAndNbsp(value));
}

// The time of an action, read through the proxy of its kind.
template <class Proxy>
CString TimeOf(LPDISPATCH action) {
    // Proxy has to fit the action's real type. ActionRows ensures this by naming the proxy only
    // inside the branch that has tested the type name.
    return Ask<Proxy>(action, &Proxy::GetTime);
}

// The rows of the table of an action's details, by its type; empty for a type without details.
CString ActionRows(LPDISPATCH action, const CString& type) {
    // An empty result does more than drop the table: WriteMessageBody then leaves out the code and
    // the arguments too. A type added to kMessageKinds therefore needs a branch here as well if
    // its details are to show. A Coregion has none because its page lists the contained messages
    // instead.
    if (type == "CreateAction")
        return ValuesRow(IDS_OPERATION, Ask<CreateActionProxy>(action, &CreateActionProxy::GetOperation),
                         IDS_TIME, TimeOf<CreateActionProxy>(action));
    if (type == "ReturnAction")
        return ValueRow(IDS_TIME, TimeOf<ReturnActionProxy>(action));
    if (type == "ReplyAction")
        return ValuesRow(IDS_SIGNAL, Ask<ReplyActionProxy>(action, &ReplyActionProxy::GetSignal), IDS_TIME,
                         TimeOf<ReplyActionProxy>(action));
    if (type == "DestroyAction")
        return ValueRow(IDS_TIME, TimeOf<DestroyActionProxy>(action));
    if (type == "LocalState")
        return ValueRow(IDS_TIME, TimeOf<LocalStateProxy>(action));
    if (type == "CallAction")
        return ValuesRow(IDS_OPERATION, Ask<CallActionProxy>(action, &CallActionProxy::GetOperation),
                         IDS_TIME, TimeOf<CallActionProxy>(action));
    if (type == "SendAction") {
        // Seven values are read from one action, so a single borrowed proxy serves them all. They
        // fill three rows of two and a last row of one.
        SendActionProxy send;
        send.AttachDispatch(action, FALSE);
        return ValuesRow(IDS_TIME, send.GetTime(), IDS_DELIVERY_TIME, send.GetDeliveryTime()) +
               ValuesRow(IDS_SENDER_PORT, send.GetSenderPort(), IDS_RECEIVER_PORT, send.GetReceiverPort()) +
               ValuesRow(IDS_SIGNAL, send.GetSignal(), IDS_TARGET, send.GetTarget()) +
               ValueRow(IDS_RECURRENCE, send.GetRecurrence());
    }
    // ActionProxy is the proxy for this type, despite its general name; WriteMessageBody reads the
    // code through it as well.
    if (type == "UninterpretedAction")
        return ValueRow(IDS_TIME, TimeOf<ActionProxy>(action));
    if (type == "TerminateAction")
        return ValueRow(IDS_TIME, TimeOf<TerminateActionProxy>(action));
    return CString();
}

// The action's arguments that are not empty, one labelled block each.
void WriteArguments(CPageFile& file, LPDISPATCH action) {
    // The collection itself may be missing, which is treated like one without arguments.
    const HostRef arguments(Ask<MessageActionProxy>(action, &MessageActionProxy::GetArguments));
    if (!arguments)
        return;
    // Blocks are not numbered, so a skipped argument leaves no trace: "a", "" and "b" give two
    // blocks, and the reader cannot see that b was the third.
    ForEachString(arguments.get(), [&](const CString& argument) {
        if (!argument.IsEmpty())
            ElementPublisher::WriteLine(
                file, ElementPublisher::LabelledTextBlock(LoadResString(IDS_ARGUMENT), argument));
    });
}

// The protocol's language for the property settings of a message: that of the protocol of the
// message's interaction, empty without one.
CString MessageLanguage(LPDISPATCH message) {
    // The way leads from message to interaction to protocol, and either step may yield null. Each
    // is tested before the next is asked.
    const HostRef interaction(Ask<MessageProxy>(message, &MessageProxy::GetInteraction));
    const HostRef protocol(
        interaction ? Ask<InteractionProxy>(interaction.get(), &InteractionProxy::GetProtocol) : nullptr);
    return protocol ? Ask<ProtocolProxy>(protocol.get(), &ProtocolProxy::GetLanguage) : CString();
}

// ---- What an instance stands for ----

struct InstanceOwner {
    UINT label = IDS_PROTOCOL;
    // Finished markup, or escaped text where there is no page to link. It goes into the title and
    // the table as it stands and must not be escaped again.
    CString link;
    // WriteInstanceBody uses this three times: in the title where other pages pass a plain " ", in
    // the language cell, and as the language of the property settings. An empty default would lose
    // the blank that the title needs before the kind word.
    CString language = " "; // one blank: no language
};

// The owner linked to its page, with its language; "None" and no language without one.
void LinkOwner(const ElementPublisher& self, LPDISPATCH classifier, InstanceOwner& owner) {
    if (classifier == nullptr) {
        // The language keeps the blank it was initialised with, so the title still has its
        // separator.
        owner.link = NoneText();
        return;
    }
    // The null base folder makes the link start from the folder of self, where the instance's page
    // lies.
    owner.link = self.ClassifierLink(classifier, nullptr);
    owner.language = Ask<ClassifierProxy>(classifier, &ClassifierProxy::GetLanguage);
}

// Without a role and a collaboration's package: the owner of the instance's interaction, the
// classifier that owns its collaboration or, without a collaboration, its protocol.
InstanceOwner InteractionOwner(const ElementPublisher& self, LPDISPATCH instance) {
    InstanceOwner owner;
    const HostRef interaction(
        Ask<InteractionInstanceProxy>(instance, &InteractionInstanceProxy::GetInteraction));
    // A null interaction makes both the collaboration and the protocol null, so the function ends
    // with the protocol label and "None".
    const HostRef collaboration(
        interaction ? Ask<InteractionProxy>(interaction.get(), &InteractionProxy::GetCollaboration)
                    : nullptr);
    if (collaboration) {
        const HostRef classifier(
            Ask<CollaborationProxy>(collaboration.get(), &CollaborationProxy::GetOwnerClassifier));
        const CString type = classifier ? TypeNameOf(classifier.get()) : CString();
        // Capsule is the fallback for everything that is neither a class nor a use case, including
        // a missing classifier: a collaboration without an owner classifier shows the capsule
        // label with "None" as its value.
        owner.label = type == "Class" ? IDS_CLASS : type == "UseCase" ? IDS_USE_CASE : IDS_CAPSULE;
        LinkOwner(self, classifier.get(), owner);
        return owner;
    }
    const HostRef protocol(
        interaction ? Ask<InteractionProxy>(interaction.get(), &InteractionProxy::GetProtocol) : nullptr);
    owner.label = IDS_PROTOCOL;
    LinkOwner(self, protocol.get(), owner);
    return owner;
}

// Tries three sources in order: the role played, the package of the collaboration, then the
// interaction's own owner. The first one found decides. Only the last can supply a language; with
// a role or a package it stays one blank.
InstanceOwner OwnerOfInstance(const ElementPublisher& self, LPDISPATCH instance, LPDISPATCH collaboration) {
    // The role the instance plays: the last of its classifier roles.
    HostRef role;
    ForEachElement(ReadList<&InteractionInstanceProxy::GetClassifierRoles>(instance), [&](LPDISPATCH each) {
        // The list lends its elements, while role releases what it holds, so a reference is added
        // before Reset takes the element over. With roles A and B, role first holds A, then lets
        // it go for B, and B is what remains.
        each->AddRef();
        role.Reset(each);
    });
    InstanceOwner owner;
    if (role) {
        owner.label = Ask<ClassifierRoleProxy>(role.get(), &ClassifierRoleProxy::GetTypeName) == "CapsuleRole"
                          ? IDS_CAPSULE_ROLE
                          : IDS_CLASSIFIER_ROLE;
        // A role without role folder has no page: its name stands.
        const CString page = ElementPublisher::ClassifierRolePagePath(role.get());
        // The page path is empty when the run does not write the role's page, so the plain name
        // avoids a link that leads nowhere.
        owner.link = page.IsEmpty() ? ElementPublisher::NameOrNotNamed(
                                          Ask<ClassifierRoleProxy>(role.get(), &ClassifierRoleProxy::GetName))
                                    : self.ElementPageLink(role.get(), page, nullptr);
        return owner;
    }
    // The collaboration is handed down from PublishInteractions rather than read from the
    // instance, and null is accepted: the search then goes on to the interaction.
    const HostRef package(collaboration
                              ? Ask<CollaborationProxy>(collaboration, &CollaborationProxy::GetOwnerPackage)
                              : nullptr);
    if (package) {
        owner.label = IDS_PACKAGE;
        owner.link = self.LogicalPackageLink(package.get(), nullptr);
        return owner;
    }
    return InteractionOwner(self, instance);
}

} // namespace

// Both writing and linking go through this method, so a link and its page cannot drift apart. The
// path is computed without looking at the disk, which lets messages link to pages that are yet to
// be written.
CString ElementPublisher::MessagePagePath(LPDISPATCH message) const {
    return PagePathOf(m_folder, "msg", message);
}

// The prefix differs from that of messages, which keeps the two sets of pages apart in the one
// folder.
CString ElementPublisher::InstancePagePath(LPDISPATCH instance) const {
    return PagePathOf(m_folder, "inst", instance);
}

// ---- Message pages ----

void ElementPublisher::PublishMessagePages(const HostList& messages) const {
    // The folder is that of this publisher, so it must be the publisher of the interactions' owner
    // that makes the call.
    sections::PublishEachWithStatus(
        m_run, messages, IDS_MESSAGE, [&](LPDISPATCH message) {
            sections::WritePage(*this, MessagePagePath(message),
                                [&](CPageFile& file) { WriteMessageBody(file, message); });
        });
}

void ElementPublisher::WriteMessageBody(CPageFile& file, LPDISPATCH message) const {
    if (message == nullptr)
        return;
    MessageProxy proxy;
    proxy.AttachDispatch(message, FALSE);
    // HostRef keeps the action alive for the whole body, since the heading, the detail rows, the
    // arguments and the settings all read it.
    const HostRef action(proxy.GetAction());
    const CString actionType =
        action ? Ask<MessageActionProxy>(action.get(), &MessageActionProxy::GetTypeName) : CString();
    WriteLine(file, HeadingParagraph(TitleText(NameOrNotNamed(proxy.GetName()), proxy.GetStereotype(), " ",
                                               MessageKindWord(action.get(), actionType))));
    WriteLine(file, DocumentationBlock(proxy.GetDocumentation()));
    const int detail = DetailLevel(m_run);
    if (detail > 0)
        WriteExternalDocumentsSection(file, message);

    if (detail > 1) {
        // The instance at an end and the activator, linked to their pages; a missing one is not
        // assigned.
        auto endLink = [&](LPDISPATCH (MessageProxy::*endOf)()) {
            // The member pointer selects the sender or the receiver getter, so both ends take the
            // same route: message end, then the instance it is attached to. An end may exist
            // without an instance, and that counts as missing too.
            const HostRef end((proxy.*endOf)());
            const HostRef instance(end ? Ask<MessageEndProxy>(end.get(), &MessageEndProxy::GetInstance)
                                       : nullptr);
            return ElementPageLink(instance.get(), InstancePagePath(instance.get()), nullptr);
        };
        const HostRef activator(proxy.GetActivator());
        // The activator is itself a message, hence the message path rather than the instance path.
        const CString activatorLink =
            ElementPageLink(activator.get(), MessagePagePath(activator.get()), nullptr);
        WriteLine(
            file,
            WrapTable(FourCellRow(LoadEscapedString(IDS_SENDER), endLink(&MessageProxy::GetSenderEnd),
                                  LoadEscapedString(IDS_RECEIVER), endLink(&MessageProxy::GetReceiverEnd)) +
                      LabelValueRow(LoadEscapedString(IDS_ACTIVATOR), activatorLink)));
    }

    if (detail > 0 && actionType == "Coregion") {
        // The messages whose ends the coregion holds, each once.
        CStringList links;
        // The coregion is read through the instance proxy, and despite the getter's name the list
        // holds message ends, so each end is traced back to its message.
        ForEachElement(ReadList<&InteractionInstanceProxy::GetContainedMessages>(action.get()), [&](LPDISPATCH end) {
            const HostRef contained(Ask<MessageEndProxy>(end, &MessageEndProxy::GetMessage));
            if (contained) {
                const CString link =
                    ElementPageLink(contained.get(), MessagePagePath(contained.get()), nullptr);
                // A message with both ends in the coregion turns up twice. Its link text is the
                // same both times, so comparing texts is enough to drop the second, and the order
                // of first appearance is kept.
                if (links.Find(link) == nullptr)
                    links.AddTail(link);
            }
        });
        WriteListTable(file, links, LoadResString(IDS_CONTAINED_MESSAGES));
    } else if (detail > 0 && action) {
        // The rows decide for the whole branch: without any, neither code nor arguments are
        // written.
        const CString rows = ActionRows(action.get(), actionType);
        if (!rows.IsEmpty()) {
            WriteLine(file, WrapTable(rows));
            // Code is asked of uninterpreted actions only; for other types the empty string makes
            // the test below skip the block.
            const CString code = actionType == "UninterpretedAction"
                                     ? Ask<ActionProxy>(action.get(), &ActionProxy::GetCode)
                                     : CString();
            if (!code.IsEmpty())
                WriteLine(file, LabelledTextBlock(LoadResString(IDS_CODE), code));
            WriteArguments(file, action.get());
        }
    }
    // The action's settings, by the language of the interaction's protocol.
    if (detail > 0)
        WritePropertySettings(file, MessageLanguage(message), action.get(), TRUE);
}

// ---- Instance pages ----

void ElementPublisher::PublishInstancePages(const HostList& instances, LPDISPATCH collaboration) const {
    // The collaboration is the same for all instances of the call and is passed through untouched,
    // for OwnerOfInstance to find the package.
    sections::PublishEachWithStatus(
        m_run, instances, IDS_INTERACTION_INSTANCE, [&](LPDISPATCH instance) {
            sections::WritePage(*this, InstancePagePath(instance),
                                [&](CPageFile& file) { WriteInstanceBody(file, instance, collaboration); });
        });
}

void ElementPublisher::WriteInstanceBody(CPageFile& file, LPDISPATCH instance,
                                         LPDISPATCH collaboration) const {
    if (instance == nullptr)
        return;
    InteractionInstanceProxy proxy;
    proxy.AttachDispatch(instance, FALSE);
    // Worked out once and before anything is written, because the heading, the table and the
    // property settings all draw on it and must agree.
    const InstanceOwner owner = OwnerOfInstance(*this, instance, collaboration);
    // An instance anOrder playing the role Order is headed "anOrder : Order", with the second part
    // linked when it has a page. The language takes the place of the separator before the kind
    // word.
    WriteLine(file,
              HeadingParagraph(TitleText(NameOrNotNamed(proxy.GetName()) + " : " + owner.link,
                                         proxy.GetStereotype(), owner.language, IDS_INTERACTION_INSTANCE)));
    WriteLine(file, DocumentationBlock(proxy.GetDocumentation()));
    const int detail = DetailLevel(m_run);
    if (detail > 0)
        WriteExternalDocumentsSection(file, instance);
    // Written at every detail level, unlike the sender and receiver table of a message, which
    // needs Full.
    WriteLine(file, WrapTable(FourCellRow(LoadEscapedString(owner.label), owner.link,
                                          LoadEscapedString(IDS_LANGUAGE), EscapeAndNbsp(owner.language))));
    if (detail > 0)
        WritePropertySettings(file, owner.language, instance, TRUE);
}

// ---- Sequence diagrams ----

void ElementPublisher::PublishSequenceDiagram(const CString& ownerName, LPDISPATCH diagram) const {
    if (diagram == nullptr || m_run == nullptr || m_run->GetDiagramType() == 0)
        return;
    // The record, the documentation file and the page are all named from this one stem, which is
    // what ties them together.
    const CString stem = DiagramStem("sqd", diagram);
    SequenceDiagramProxy proxy;
    proxy.AttachDispatch(diagram, FALSE);
    const CString name = proxy.GetName();

    // TRUE puts the record in a block of its own, whereas class diagrams pass FALSE. For a
    // collaboration it must be appended while the block opened by PublishCollaboration is still
    // open; that method closes its own handle on the contents file before it calls
    // PublishInteractions.
    sections::AppendDiagramRecord(*this, DetailLevel(m_run), name, "seqdiag.gif", stem, diagram, TRUE);

    WriteTextFile(proxy.GetDocumentation(), stem + sitefile::kText);
    WriteDiagramPage({.stem = stem,
                      .kindLabel = LoadResString(IDS_SEQUENCE_DIAGRAM),
                      .ownerName = ownerName,
                      .diagramName = name,
                      .diagram = diagram,
                      .collectRegions = [&](CPtrList& regions) {
                          ForEachElement(ReadList<&DiagramProxy::GetItemViews>(diagram), [&](LPDISPATCH view) {
                              const HostRef element(
                                  Ask<ItemViewProxy>(view, &ItemViewProxy::GetModelElement));
                              // A view without a model element may still stand for another
                              // diagram, so it gets its chance as a diagram link before being
                              // passed over.
                              if (!element) {
                                  sections::AddLinkedDiagramRegion(regions, view);
                                  return;
                              }
                              // Message and instance paths are used without asking whether the
                              // page exists, because PublishInteractions goes through the pages
                              // before the diagram. Views of other types get no region.
                              const CString type = TypeNameOf(element.get());
                              if (type == "Message")
                                  AddHotRegion(regions, view, MessagePagePath(element.get()), FALSE, FALSE);
                              else if (type == "InteractionInstance")
                                  AddHotRegion(regions, view, InstancePagePath(element.get()), FALSE, FALSE);
                              else if (type == "Environment") // clickable along its border only
                                  AddHotRegion(regions, view, InstancePagePath(element.get()), FALSE, TRUE);
                          });
                      }});
}

// ownerName only labels the diagram page, while collaboration serves only the instance pages.
void ElementPublisher::PublishInteractions(const HostList& interactions, LPDISPATCH collaboration,
                                           const CString& ownerName) const {
    ForEachElement(interactions, [&](LPDISPATCH interaction) {
        InteractionProxy proxy;
        proxy.AttachDispatch(interaction, FALSE);
        // Only the sequence diagram leads a reader to the message and instance pages (which link
        // one another): without its page, written with pictures alone, they are not written.
        const HostRef sequenceDiagram(proxy.GetSequenceDiagram());
        // The diagram is tested for each interaction, so one without a sequence diagram is skipped
        // and the next still gets its turn.
        if (!sequenceDiagram || m_run == nullptr || m_run->GetDiagramType() == 0)
            return;
        PublishMessagePages(ReadList<&InteractionProxy::GetMessages>(interaction));
        PublishInstancePages(ReadList<&InteractionProxy::GetInstances>(interaction), collaboration);
        // The diagram comes last, after the pages that its image map links.
        PublishSequenceDiagram(ownerName, sequenceDiagram.get());
    });
}
