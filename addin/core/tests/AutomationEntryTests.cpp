#include "core/VHYXOInterface.h"

#include "resources/TestResources.h"
#include "ui/uidriver.h"

#include "SimHost.h"
#include "testsupport/ScriptedUiDriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using testsupport::ScriptedUiDriver;

constexpr DISPID kShowDialog = 1;
constexpr char kMainDialogCaption[] = "Orvane Veskel Halcyne Plexivo";

std::string AddInsJson(const std::vector<std::string>& names) {
    std::string addIns;
    for (std::size_t i = 0; i < names.size(); ++i) {
        addIns += std::string(i ? ", " : "") + R"({"id": "addin)" + std::to_string(i + 1) +
                  R"(", "type": "AddIn", "GetName": ")" + names[i] + R"("})";
    }
    return addIns;
}

// A host whose add-ins carry the given names, with the ids "addin1", "addin2" ... in order.
std::unique_ptr<simhost::Host> HostWith(const std::string& addIns, const std::string& managerExtra = "") {
    return simhost::Host::FromText(R"({"application": {"type": "Application",
        "GetAddInManager": {"type": "AddInManager", "GetAddIns": [)" +
                                   addIns + "]" + managerExtra + R"(},
        "GetCurrentModel": {"id": "model", "type": "Model", "GetName": "Junction"}}})");
}

// An automation object as the host holds it: one reference, given back at the end.
struct Object {
    Object() : self(new VHYXOInterface) {}
    ~Object() { Release(); }
    void Release() {
        if (self) {
            self->GetIDispatch(FALSE)->Release();
            self = nullptr;
        }
    }
    VHYXOInterface* operator->() const { return self; }
    VHYXOInterface* self;
};

// ShowDialog as the host calls it: late-bound, DISPID 1, the application as the one argument.
HRESULT ShowDialog(Object& object, IDispatch* application, EXCEPINFO* excep = nullptr) {
    VARIANT arg;
    arg.vt = VT_DISPATCH;
    arg.pdispVal = application;
    DISPPARAMS params{&arg, nullptr, 1, 0};
    EXCEPINFO ignored{};
    return object->GetIDispatch(FALSE)->Invoke(kShowDialog, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                                               excep ? excep : &ignored, nullptr);
}

class AutomationEntry : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(UseResourceLibrary(), nullptr) << LastLoadError(); }
    // No message box, and a main dialog only where a test lets the user close it: a dialog that
    // comes up off the script waits for the user, which is a failure.
    void TearDown() override {
        EXPECT_THAT(ui_.Failures(), IsEmpty());
        EXPECT_THAT(ui_.MessageBoxes(), IsEmpty());
        EXPECT_EQ(GetAddInInterface(), nullptr);
    }
    // The main dialog comes up (once per call) and the user closes it.
    void CloseMainDialog(int times = 1) {
        for (int i = 0; i < times; ++i)
            ui_.Click(IDCANCEL).In(kMainDialogCaption);
    }
    // After the object is gone: the add-in made no bad call and kept no reference.
    static void ExpectClean(const simhost::Host& host) {
        EXPECT_THAT(host.Problems(), IsEmpty());
        EXPECT_THAT(host.Leaks(), IsEmpty());
    }
    ScriptedUiDriver ui_;
};

TEST_F(AutomationEntry, NullApplicationReturnsAtOnce) {
    auto host = HostWith(AddInsJson({"VeskelHY Plexivo"}));
    Object object;
    EXPECT_EQ(ShowDialog(object, nullptr), S_OK);
    EXPECT_THAT(host->Calls(), IsEmpty());
    EXPECT_EQ(object->GetApplication()->m_lpDispatch, nullptr);
    EXPECT_EQ(object->GetModel()->m_lpDispatch, nullptr);
}

TEST_F(AutomationEntry, FindsItsOwnEntryByTheExactName) {
    struct Case {
        std::vector<std::string> names;
        int entry; // 1-based; 0 for none
    };
    const Case cases[] = {
        {{"Other", "VeskelHY Plexivo"}, 2},
        {{"veskelhy plexivo", "VESKELHY PLEXIVO", "VeskelHY plexivo"}, 0},
        {{"VeskelHY Plexivo", "VeskelHY Plexivo"}, 1},
        {{"VeskelHY Plexivo ", "VeskelHY Plexiv", "VeskelHY Plexivo"}, 3},
        {{}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.names));
        auto host = HostWith(AddInsJson(c.names));
        Object object;
        CloseMainDialog();
        ASSERT_EQ(ShowDialog(object, host->Application()), S_OK);
        EXPECT_EQ(object->GetApplication()->m_lpDispatch, host->Application());
        EXPECT_EQ(object->GetModel()->m_lpDispatch, host->Find("model"));
        const simhost::HostObject* entry = c.entry ? host->Find("addin" + std::to_string(c.entry)) : nullptr;
        EXPECT_EQ(object->GetAddIn()->m_lpDispatch, entry);
        object.Release();
        ExpectClean(*host);
    }
}

TEST_F(AutomationEntry, LaterCallKeepsTheFirstApplicationButTakesTheModelOpenNow) {
    auto first = HostWith(AddInsJson({"VeskelHY Plexivo"}));
    auto second = HostWith(AddInsJson({"VeskelHY Plexivo"}));
    Object object;
    CloseMainDialog(2);
    ASSERT_EQ(ShowDialog(object, first->Application()), S_OK);
    EXPECT_EQ(object->GetModel()->m_lpDispatch, first->Find("model"));

    first->SetProperty("application", "GetCurrentModel",
                       R"({"id": "model2", "type": "Model", "GetName": "Next"})");
    first->SetProperty("addin1", "GetName", R"("Renamed")");
    ASSERT_EQ(ShowDialog(object, second->Application()), S_OK);
    EXPECT_EQ(object->GetApplication()->m_lpDispatch, first->Application());
    EXPECT_EQ(object->GetModel()->m_lpDispatch, first->Find("model2"));
    // No add-in carries the name any more: the entry found before stays.
    EXPECT_EQ(object->GetAddIn()->m_lpDispatch, first->Find("addin1"));
    EXPECT_THAT(second->Calls(), IsEmpty());

    object.Release();
    ExpectClean(*first);
    ExpectClean(*second);
}

TEST_F(AutomationEntry, HostErrorIsTheMethodsException) {
    auto host =
        HostWith(AddInsJson({"VeskelHY Plexivo"}),
                 R"(, "fail": {"GetAddIns": {"description": "Add-ins unavailable", "code": "0x80040201"}})");
    Object object;
    EXCEPINFO excep{};
    EXPECT_EQ(ShowDialog(object, host->Application(), &excep), DISP_E_EXCEPTION);
    EXPECT_STREQ(excep.bstrDescription, "Add-ins unavailable");
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrHelpFile);
    object.Release();
    ExpectClean(*host);
}

// The process-wide pointer names the object whose ShowDialog runs, not the newest object.
TEST_F(AutomationEntry, PointerNamesTheObjectWhoseShowDialogRuns) {
    std::vector<VHYXOInterface*> seen;
    simhost::RegisterComputedOperation("AddInProxy", "GetName",
                                       [&](const simhost::ComputedCall&) -> simhost::HostValue {
                                           seen.push_back(GetAddInInterface());
                                           return std::string("VeskelHY Plexivo");
                                       });
    auto host = HostWith(R"({"id": "addin1", "type": "AddIn"})");
    Object older;
    Object newer;
    VHYXOInterface* const olderObject = older.self;
    VHYXOInterface* const newerObject = newer.self;
    CloseMainDialog(3);
    ASSERT_EQ(ShowDialog(older, host->Application()), S_OK);
    EXPECT_EQ(GetAddInInterface(), nullptr);
    ASSERT_EQ(ShowDialog(newer, host->Application()), S_OK);
    newer.Release();
    ASSERT_EQ(ShowDialog(older, host->Application()), S_OK);
    EXPECT_THAT(seen, ElementsAre(olderObject, newerObject, olderObject));
    simhost::UnregisterComputedOperation("AddInProxy", "GetName");
    older.Release();
    ExpectClean(*host);
}

} // namespace
