/*
 * Publishes a protocol through the shared classifier code, adding what is particular to it: its in
 * and out signals. The page body writes the signal tables, then a page, a contents record and a
 * documentation file for each signal, then relations, the state machine and interactions. In and
 * out signals share one path through the code, and the flag `out` tells them apart in titles,
 * icons and file names. Tables and pages are written separately, so both have to build a signal's
 * path from the same folder and flag.
 */
#include "publishers/ProtocolPublisher.h"

#include "core/Helpers.h"
#include "core/PageFile.h"
#include "core/RunContext.h"
#include "core/UniqueNames.h"
#include "publishers/PageParts.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

#include <memory>

namespace {

// The first function ignores its argument because protocols share one icon. The second gives the
// client end of a realize relation.
const ClassifierKind kProtocolKind = {
    PublisherKind::Protocol,
    IDS_PROTOCOL,
    "Protocol",
    [](LPDISPATCH) { return CString("protocol.gif"); },
    IDS_MY_CAPSULE,
    [](LPDISPATCH relation) { return Ask<RealizeRelationProxy>(relation, &RealizeRelationProxy::GetClientProtocol); },
    FALSE,
};

} // namespace

ProtocolPublisher::ProtocolPublisher(LPDISPATCH element) : ClassifierPublisher(element, kProtocolKind) {}

// One step for the protocol itself and one for a state machine: 2 with a machine, 1 without.
int ProtocolPublisher::GetStepCount() {
    const HostRef machine(m_proxy.GetStateMachine());
    return 1 + (machine ? 1 : 0);
}

// Table links, contents records, pages and documentation files get their paths here. The flag goes
// into the unique name, so a caller passing the wrong `out` may link to a file that was not
// written.
CString ProtocolPublisher::SignalPagePath(const CString& folder, LPDISPATCH signal, BOOL out, LPCTSTR extension) {
    return SiteStem(folder, "sig", MakeUniqueName(signal, out), CString(), signal) + extension;
}

BOOL ProtocolPublisher::WritePageBody(CPageFile& page, LPDISPATCH element) {
    const int detail = DetailLevel();
    ProtocolProxy proxy;
    // FALSE leaves the reference with the caller: the proxy does not release the element and must
    // not be used after the caller has let go of it.
    proxy.AttachDispatch(element, FALSE);
    WriteBodyHead(page, element);
    if (detail > 1)
        WriteTwoPropertyRows(page, element);
    if (detail > 0) {
        WriteAssignedComponentsSection(page, element);
        WriteMemberAndRelationSections(page, element);
        WriteInSignalsSection(page, element);
        WriteOutSignalsSection(page, element);
        PublishMemberPages(element);
    }
    // Outside the level test above: at level 0 the page has no signal tables, yet the signal pages
    // are written and can be reached through their contents records.
    PublishSignalPages(ReadList<&ProtocolProxy::GetInSignals>(element), FALSE);
    PublishSignalPages(ReadList<&ProtocolProxy::GetOutSignals>(element), TRUE);
    PublishRelationPages(element);
    // A stop here ends the body at once, so the interactions and the property settings are left
    // out.
    if (!PublishStateMachine(element))
        return FALSE;
    // A protocol without a parent package hands on an empty package name.
    const HostRef package(Ask<ClassifierProxy>(element, &ClassifierProxy::GetParentPackage));
    const CString packageName =
        package ? Ask<LogicalPackageProxy>(package.get(), &LogicalPackageProxy::GetName) : CString();
    PublishInteractions(ReadList<&ProtocolProxy::GetInteractions>(element), nullptr, packageName);
    if (detail > 1)
        WritePropertySettings(page, proxy.GetLanguage(), element, TRUE);
    // The run is asked once more at the end, as the interactions published above may have taken a
    // while; without a run the answer is TRUE.
    return !m_run || m_run->ContinuePublishing();
}

void ProtocolPublisher::WriteInSignalsSection(CPageFile& page, LPDISPATCH protocol) const {
    WriteSignalsSection(page, ReadList<&ProtocolProxy::GetInSignals>(protocol), IDS_IN_SIGNALS, FALSE);
}

void ProtocolPublisher::WriteOutSignalsSection(CPageFile& page, LPDISPATCH protocol) const {
    WriteSignalsSection(page, ReadList<&ProtocolProxy::GetOutSignals>(protocol), IDS_OUT_SIGNALS, TRUE);
}

void ProtocolPublisher::WriteSignalsSection(CPageFile& page, const HostList& signals, UINT titleId,
                                            BOOL out) const {
    const CString base = CurrentPageFolder(page);
    CStringList rows;
    // The rows are gathered before anything is written, because only then is it known whether the
    // title and table are wanted.
    ForEachElement(signals, [&](LPDISPATCH signal) {
        SignalProxy proxy;
        proxy.AttachDispatch(signal, FALSE);
        const HostRef protocol(proxy.GetProtocol());
        const HostRef dataClass(proxy.GetDataClass());
        // The owner is taken from the signal, not from the protocol whose page this is, since the
        // page and folder of the link depend on it. Without a protocol there is no owner and the
        // name stays plain text.
        const std::unique_ptr<ElementPublisher> owner =
            protocol ? MakePublisher(PublisherKind::Protocol, protocol.get()) : nullptr;
        const CString name =
            owner && owner->IsPublished()
                ? TargetedLink(EscapeAndNbsp(proxy.GetName()),
                               SiteLink(SignalPagePath(owner->GetFolder(), signal, out), base),
                               sections::kContentsFrame)
                : NameOrNotNamed(proxy.GetName());
        rows.AddTail(WrapRow(ValueCell(name) + ValueCell(ClassifierLink(protocol.get(), nullptr)) +
                             (dataClass ? ValueCell(ClassifierLink(dataClass.get(), base)) : EmptyCell())));
    });
    // With no signals the page gets neither a title nor an empty table.
    if (rows.IsEmpty())
        return;
    WriteLine(page, SmallBoldText(LoadEscapedString(titleId)));
    WriteLine(page, TableOpen());
    WriteLine(page, WrapRow(LabelCell(LoadEscapedString(IDS_NAME)) + LabelCell(LoadEscapedString(IDS_PROTOCOL)) +
                            LabelCell(LoadEscapedString(IDS_CLASS))));
    for (POSITION at = rows.GetHeadPosition(); at != nullptr;)
        WriteLine(page, rows.GetNext(at));
    WriteLine(page, TableClose());
}

void ProtocolPublisher::PublishSignalPages(const HostList& signals, BOOL out) const {
    sections::PublishEachWithStatus(m_run, signals, IDS_SIGNAL, [&](LPDISPATCH signal) {
        // Uses this publisher's own folder, which has to agree with the folder the signal tables
        // get from the owner's publisher.
        sections::WritePage(*this, SignalPagePath(m_folder, signal, out),
                            [&](CPageFile& page) { WriteSignalPage(page, signal, out); });
    });
}

void ProtocolPublisher::WriteSignalPage(CPageFile& page, LPDISPATCH signal, BOOL out) const {
    const int detail = DetailLevel();
    const CString base = CurrentPageFolder(page);
    SignalProxy proxy;
    proxy.AttachDispatch(signal, FALSE);
    const CString name = proxy.GetName();
    const CString documentation = proxy.GetDocumentation();
    {
        // Each signal's record stands in a block of its own.
        CPageFile contents;
        OpenPageFile(contents, base + LoadResString(IDS_CONTENTS_FILE), TRUE);
        WriteChildrenOpen(contents);
        WriteLine(
            contents,
            FormatContentsEntry(
                name,
                SiteLink(CString(sections::kIconFolder) + (out ? "signal_out.gif" : "signal_in.gif"), base),
                SiteLink(SignalPagePath(base, signal, out), base),
                DocumentationLink(signal, SiteLink(SignalPagePath(base, signal, out, sitefile::kText), base)), FALSE,
                CString()));
        if (detail > 0) {
            WriteChildrenOpen(contents);
            WriteExternalDocumentEntries(contents, signal, m_folder);
            WriteChildrenClose(contents);
        }
        WriteChildrenClose(contents);
        contents.Close();
    }
    // The same arguments as in the record above, so that the documentation link there finds this
    // file.
    WriteTextFile(documentation, SignalPagePath(base, signal, out, sitefile::kText));
    const HostRef protocol(proxy.GetProtocol());
    const HostRef dataClass(proxy.GetDataClass());
    WriteLine(page, HeadingParagraph(TitleText(NameOrNotNamed(name), proxy.GetStereotype(), " ",
                                               out ? IDS_OUT_SIGNAL : IDS_IN_SIGNAL)));
    WriteLine(page, WrapTable(FourCellRow(LoadEscapedString(IDS_PROTOCOL), ClassifierLink(protocol.get(), nullptr),
                                          LoadEscapedString(IDS_CLASS), ClassifierLink(dataClass.get(), nullptr))));
    WriteLine(page, DocumentationBlock(documentation));
    if (detail > 0)
        WriteExternalDocumentsSection(page, signal);
    if (detail > 1) {
        // Filtered by the protocol's language when the data class has the same one.
        CString language;
        // Stays FALSE unless both the protocol and the data class are there and their languages
        // are equal. With "C++" on both sides the settings are filtered by "C++"; with "C++" and
        // "Java", or with either end missing, nullptr is passed instead.
        BOOL shared = FALSE;
        if (protocol && dataClass) {
            language = Ask<ProtocolProxy>(protocol.get(), &ProtocolProxy::GetLanguage);
            shared = Ask<ClassifierProxy>(dataClass.get(), &ClassifierProxy::GetLanguage) == language;
        }
        // The pointer refers to the text held by `language`, which is why that string is declared
        // outside the inner block and lives through this call.
        WritePropertySettings(page, shared ? static_cast<LPCTSTR>(language) : nullptr, signal, TRUE);
    }
}
