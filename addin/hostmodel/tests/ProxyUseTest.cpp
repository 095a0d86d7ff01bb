// Proxies in use on a simulated host: failures become the class library's exceptions, and a scope
// of proxy use gives back every reference it took.
#include "SimHost.h"
#include "hostmodel/HostProxies.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using simhost::Host;
using ::testing::IsEmpty;

namespace {

// The entries under "fail" make three of the model's operations fail in different ways, which the
// failure tests rely on; GetAllCapsules is empty so that asking for its first element is out of
// range.
const char* const kModel = R"({
  "host": {"lacks": [7292]},
  "application": {"type": "Application",
    "GetAddInManager": {"type": "AddInManager", "GetAddIns": [
      {"type": "AddIn", "GetName": "Other"},
      {"id": "plexivo", "type": "AddIn", "GetName": "VeskelHY Plexivo", "GetInstallDirectory": "/opt/plexivo",
       "GetToolNames": ["RTC++", "Analysis"]}]},
    "GetCurrentModel": {"id": "model", "type": "Model", "GetName": "Junction",
      "GetAllClasses": [{"type": "Property", "GetName": "Red", "GetValue": "1"},
                        {"type": "Property", "GetName": "Amber", "GetValue": "2"}],
      "GetAllCapsules": [],
      "fail": {"GetDocumentation": "missing",
               "GetFileName": {"description": "Model unit not loaded", "source": "Host", "code": "0x80040201",
                               "helpFile": "host.hlp", "helpContext": 12},
               "IsOwnedByModel": {"code": "0x80004005"}}}}})";

// After SetUp the fixture holds one counted reference, the model's: app_ is attached with FALSE
// and so gives nothing back, while model_ owns what GetCurrentModel returned. The reference tests
// count from this base of 1.
class ProxyUse : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = Host::FromText(kModel, "use.json");
        app_.AttachDispatch(host_->Application(), FALSE);
        model_.AttachDispatch(app_.GetCurrentModel());
    }
    // Tests that audit leaks have released model_ already; releasing an empty proxy again does
    // nothing.
    void TearDown() override { model_.ReleaseDispatch(); }

    std::unique_ptr<Host> host_;
    ApplicationProxy app_;
    ModelProxy model_;
};

CString Message(CException* e) {
    char text[256];
    e->GetErrorMessage(text, sizeof text);
    return text;
}

TEST_F(ProxyUse, AMissingOrLackedMemberRaisesMemberNotFoundOnThatCallOnly) {
    ModelElementProxy element(model_, FALSE);
    // The unary plus turns both lambdas into plain function pointers, which gives the list one
    // element type that auto can deduce.
    for (auto call : {+[](ModelElementProxy& p) { p.GetDocumentation(); },
                      +[](ModelElementProxy& p) { p.GetQualifiedName(); }}) {
        try {
            call(element);
            ADD_FAILURE() << "no exception";
        } catch (COleDispatchException* e) {
            ADD_FAILURE() << "a dispatch exception";
            e->Delete();
        } catch (COleException* e) {
            EXPECT_EQ(e->m_sc, DISP_E_MEMBERNOTFOUND);
            EXPECT_EQ(Message(e), "Member not found.");
            e->Delete();
        }
    }
    // The failures belong to the two calls above: the same proxy still answers other operations.
    EXPECT_EQ(element.GetName(), "Junction");
}

TEST_F(ProxyUse, AHostReportedErrorRaisesADispatchExceptionWithTheHostsInformation) {
    try {
        model_.GetFileName();
        FAIL() << "no exception";
    } catch (COleDispatchException* e) {
        EXPECT_EQ(e->m_strDescription, "Model unit not loaded");
        EXPECT_EQ(Message(e), "Model unit not loaded");
        EXPECT_EQ(e->m_strSource, "Host");
        EXPECT_EQ(e->m_strHelpFile, "host.hlp");
        EXPECT_EQ(e->m_dwHelpContext, 12u);
        EXPECT_EQ(e->m_scError, static_cast<SCODE>(0x80040201u));
        e->Delete();
    }
}

TEST_F(ProxyUse, APlainErrorCodeRaisesAnOleExceptionWithTheSystemText) {
    struct Case {
        const char* what;
        HRESULT code;
        void (*call)(ModelProxy&);
    };
    // The first case fails with a bare code from the model, the second because index 1 lies
    // outside an empty collection. The proxy named none owns that collection and releases it while
    // the exception unwinds.
    for (Case c : {Case{"code", E_FAIL, [](ModelProxy& m) { m.IsOwnedByModel(); }},
                   Case{"index", DISP_E_BADINDEX, [](ModelProxy& m) {
                            ModelElementCollectionProxy none(m.GetAllCapsules());
                            none.GetAt(1);
                        }}}) {
        try {
            c.call(model_);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (COleException* e) {
            EXPECT_EQ(e->m_sc, c.code) << c.what;
            EXPECT_EQ(Message(e), CString(SystemMessageText(c.code).c_str())) << c.what;
            // Without this check, two empty texts would satisfy the comparison above.
            EXPECT_FALSE(Message(e).IsEmpty()) << c.what;
            e->Delete();
        }
    }
}

TEST_F(ProxyUse, AScopeOfProxyUseReleasesEveryReferenceItTook) {
    {
        CString names;
        // Attached with FALSE to one collection and later to another, it borrows their pointers to
        // call Count and leaves the release to the proxies that own them.
        CollectionProxy count;
        ModelElementCollectionProxy classes(model_.GetAllClasses());
        count.AttachDispatch(classes, FALSE);
        for (short i = 1; i <= count.Count(); ++i) {
            PropertyProxy property(classes.GetAt(i));
            names += property.GetName() + "=" + property.GetValue() + ";";
        }
        EXPECT_EQ(names, "Red=1;Amber=2;");

        AddInManagerProxy manager(app_.GetAddInManager());
        AddInCollectionProxy addIns(manager.GetAddIns());
        AddInProxy own;
        count.AttachDispatch(addIns, FALSE);
        // Detaching hands the reference from addIn to own, so it is released once, by own. A set
        // own also ends the loop: here index 1 does not match and index 2 does.
        for (short i = 1; i <= count.Count() && !own.m_lpDispatch; ++i) {
            AddInProxy addIn(addIns.GetAt(i));
            if (addIn.GetName() == "VeskelHY Plexivo")
                own.AttachDispatch(addIn.DetachDispatch());
        }
        EXPECT_EQ(own.GetInstallDirectory(), "/opt/plexivo");
        StringCollectionProxy tools(own.GetToolNames());
        EXPECT_EQ(tools.Count(), 2);
        EXPECT_EQ(tools.GetAt(2), "Analysis");
        // The last argument comes back while the setting has no value; once "2" is written, the
        // same default no longer shows.
        EXPECT_EQ(own.ReadSetting("Options", "Detail", "1"), "1");
        own.WriteSetting("Options", "Detail", "2");
        EXPECT_EQ(own.ReadSetting("Options", "Detail", "1"), "2");
        // Shows that the count does rise within the block, so the return to 1 below means
        // something.
        EXPECT_GT(host_->LiveReferences(), 1u);
    }
    EXPECT_EQ(host_->LiveReferences(), 1u); // the model, held by the fixture
    model_.ReleaseDispatch();
    EXPECT_THAT(host_->Leaks(), IsEmpty());
    EXPECT_THAT(host_->Problems(), IsEmpty());
}

TEST_F(ProxyUse, TheAuditSeesAReferenceThatIsNotReleased) {
    {
        ModelElementCollectionProxy classes(model_.GetAllClasses());
        classes.GetAt(1); // an owned result dropped without a proxy
    }
    // The model goes first, so that the dropped element is the one entry left in the audit.
    model_.ReleaseDispatch();
    EXPECT_THAT(host_->Leaks(), ::testing::ElementsAre(::testing::HasSubstr("(Property): 1 references")));
}

TEST_F(ProxyUse, EmptyTextsAndMissingObjectsReadAsEmptyAndNull) {
    EXPECT_EQ(model_.GetRootDeploymentPackage(), nullptr);
    ExternalDocumentProxy none;
    EXPECT_TRUE(none.GetPath().IsEmpty());
    AddInProxy unattached;
    // An unattached proxy gives an empty text, not the default "1" passed in.
    EXPECT_TRUE(unattached.ReadSetting("Options", "Detail", "1").IsEmpty());
    unattached.WriteSetting("Options", "Detail", "2");
    ClassCollectionProxy classes(model_.GetAllClasses());
    // Positions count from 1, which leaves 0 free to mean not found.
    EXPECT_EQ(classes.FindFirst("Green"), 0);
    EXPECT_EQ(classes.FindFirst("Amber"), 2);
    // Released by hand because the audit below runs before the destructors.
    classes.ReleaseDispatch();
    model_.ReleaseDispatch();
    EXPECT_THAT(host_->Leaks(), IsEmpty());
}

} // namespace
