/*
 * Drives a simulated host, built from JSON text, through numbered dispatch calls and checks what
 * comes back to the caller and what the host notes down about the call. Most tests follow one
 * path: load the model, find an object by id or by path, send a property get or a method call,
 * then read the variant, the HRESULT or the exception record in the reply. After that they look at
 * the host's own records: problems, logged calls, live references and opened addresses. The last
 * groups cover two kinds of state that outlive a host, the settings store file and the registered
 * computed operations, which therefore need cleaning up between tests.
 */
#include "HostTestSupport.h"
#include "testsupport/ScratchFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

using namespace simhost;
using namespace simhost::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// The numbers are written out and not looked up by name, so the tests also hold the host to these
// DISPIDs.
constexpr DISPID kGetCurrentModel = 5057, kGetAddInManager = 5064, kOpenUrl = 7080;
constexpr DISPID kGetName = 5260, kGetFileName = 7573, kGetAllClasses = 8539, kGetAllCapsules = 8557;
constexpr DISPID kIsClass = 7120, kGetTypeName = 7121, kGetQualifiedName = 7292;
// Collections of elements and collections of strings number their members differently: a count is
// 5030 on the one and 5070 on the other.
constexpr DISPID kCount = 5030, kGetAt = 7030, kFindFirst = 7031, kExists = 7039;
constexpr DISPID kStringCount = 5070, kStringAt = 7100;
constexpr DISPID kGetAddIns = 5350, kAddInName = 5191, kGetToolNames = 5193, kReadSetting = 7225,
                 kWriteSetting = 7226;
constexpr DISPID kPropertyName = 5040;

// Each oddity here serves a test. Two elements share the name Red, so position and name can be
// told apart; 7292 under "lacks" is kGetQualifiedName; and the lamp has four kinds of failure: a
// missing member, a reported error with all its fields, a bare code, and an error that stops after
// two calls. A list without an id is found by the path of its owner, such as model.GetAllClasses.
const char* const kModel = R"({
  "host": {"lacks": [7292]},
  "application": {"type": "Application",
    "GetAddInManager": {"type": "AddInManager", "GetAddIns": [
      {"id": "plexivo", "type": "AddIn", "GetName": "VeskelHY Plexivo", "GetToolNames": ["RTC++", "Analysis"]},
      {"id": "other", "type": "AddIn", "GetName": "Other"}]},
    "GetCurrentModel": {"id": "model", "type": "Model", "GetName": "Junction",
      "GetAllClasses": [{"id": "red", "type": "Property", "GetName": "Red"},
                        {"id": "amber", "type": "Property", "GetName": "Amber"},
                        {"id": "red2", "type": "Property", "GetName": "Red"}],
      "GetAllCapsules": [],
      "GetFirstRootLogicalPackage": {"id": "lamp", "type": "Class", "GetName": "Lamp",
        "fail": {"GetStereotype": "missing",
                 "GetDocumentation": {"description": "Unit not loaded", "source": "Host", "code": "0x80040201",
                                      "helpFile": "host.hlp", "helpContext": 12},
                 "GetName": {"code": "0x80004005"},
                 "GetLanguage": {"description": "Busy", "times": 2}}}}}})";

// Each test gets a host of its own, so the call count, the problems and the injected failures
// start afresh. Problems are not checked on teardown; a test that expects none has to say so.
class HostCalls : public ::testing::Test {
protected:
    void SetUp() override { host_ = Host::FromText(kModel, "calls.json"); }
    // The id must be one that kModel declares, because the result is dereferenced without a test.
    HostObject& Object(const char* id) { return *host_->Find(id); }
    std::unique_ptr<Host> host_;
};

TEST_F(HostCalls, CollectionsCountAndIndexFromOne) {
    HostObject& classes = *host_->Find("model.GetAllClasses");
    Reply count, first, last;
    Get(&classes, kCount, count);
    EXPECT_EQ(count.value.vt, VT_I2);
    EXPECT_EQ(count.value.iVal, 3);
    Method(&classes, kGetAt, {short{1}}, first);
    Method(&classes, kGetAt, {short{3}}, last);
    EXPECT_EQ(first.value.pdispVal, &Object("red"));
    // The third element has the same name as the first, so only the object's address proves that
    // index 3 was answered.
    EXPECT_EQ(last.value.pdispVal, &Object("red2"));

    // An empty list in the model is still a collection, which answers a count of 0.
    Reply empty;
    Get(host_->Find("model.GetAllCapsules"), kCount, empty);
    EXPECT_EQ(empty.value.iVal, 0);
    EXPECT_THAT(host_->Problems(), IsEmpty());
}

TEST_F(HostCalls, AnIndexOutOfRangeFailsAndIsAudited) {
    HostObject& classes = *host_->Find("model.GetAllClasses");
    // With three elements the valid indexes are 1 to 3, so 0 and 4 lie just outside either end,
    // and -1 covers the negative side.
    for (short index : {short{0}, short{4}, short{-1}}) {
        Reply reply;
        Method(&classes, kGetAt, {index}, reply);
        EXPECT_EQ(reply.hr, DISP_E_BADINDEX) << index;
    }
    // Every refused index adds one problem, in the order of the calls, so the first entry belongs
    // to index 0.
    ASSERT_EQ(host_->Problems().size(), 3u);
    EXPECT_THAT(host_->Problems()[0], HasSubstr("GetAt(0) out of range on model.GetAllClasses"));
}

TEST_F(HostCalls, FindFirstGivesTheFirstIndexOfANameOrZero) {
    struct Case {
        const char* name;
        short index;
    };
    // Red stands at 1 and 3 and gives 1. The lower-case red gives 0 because names are compared
    // with their case, and so does the empty name, which no element has. As indexes start at one,
    // 0 is free to mean "not found".
    for (Case c : {Case{"Red", 1}, Case{"Amber", 2}, Case{"red", 0}, Case{"", 0}}) {
        Reply reply;
        Method(host_->Find("model.GetAllClasses"), kFindFirst, {c.name}, reply);
        EXPECT_EQ(reply.value.iVal, c.index) << c.name;
    }
}

TEST_F(HostCalls, FindFirstFollowsANameChangedAfterItsFirstQuestion) {
    HostObject& classes = *host_->Find("model.GetAllClasses");
    auto find = [&](const char* name) {
        Reply reply;
        Method(&classes, kFindFirst, {name}, reply);
        return reply.value.iVal;
    };
    // This question has to come before the renames: a host that kept its answers from the first
    // search would go on giving 2 for Amber below.
    ASSERT_EQ(find("Amber"), 2);
    // The new value is JSON text, hence the quotes inside the raw string.
    host_->SetProperty("amber", "GetName", R"("Green")");
    host_->SetProperty("red", "GetName", R"("Blue")");
    // The list now reads Blue, Green, Red: Amber is gone, Green has taken index 2, and the first
    // Red is the former second one at index 3.
    EXPECT_EQ(find("Amber"), 0);
    EXPECT_EQ(find("Green"), 2);
    EXPECT_EQ(find("Red"), 3);
}

TEST_F(HostCalls, ExistsTestsMembershipByIdentity) {
    HostObject& classes = *host_->Find("model.GetAllClasses");
    struct Case {
        IDispatch* object;
        VARIANT_BOOL in;
    };
    // A null object is a valid question and is answered with false.
    for (Case c : {Case{&Object("amber"), VARIANT_TRUE}, Case{&Object("model"), VARIANT_FALSE},
                   Case{nullptr, VARIANT_FALSE}}) {
        Reply reply;
        Method(&classes, kExists, {c.object}, reply);
        EXPECT_EQ(reply.value.boolVal, c.in);
    }
}

TEST_F(HostCalls, StringCollectionsAnswerTheirOwnDispids) {
    HostObject& tools = *host_->Find("plexivo.GetToolNames");
    Reply count, second, elementCount;
    Get(&tools, kStringCount, count);
    Method(&tools, kStringAt, {short{2}}, second);
    // The element collections' count is not known to a string collection, so the call fails as a
    // missing member and does not fall back to the strings' own count.
    Get(&tools, kCount, elementCount);
    EXPECT_EQ(count.value.iVal, 2);
    EXPECT_EQ(second.Text(), "Analysis");
    EXPECT_EQ(elementCount.hr, DISP_E_MEMBERNOTFOUND);
}

TEST_F(HostCalls, TypeTestsKnowTheSupertypes) {
    struct Case {
        const char* name;
        VARIANT_BOOL is;
    };
    // The lamp is a Class and, through its supertype, also a Classifier. Type names are compared
    // with their case, so "class" is not recognised.
    for (Case c : {Case{"Class", VARIANT_TRUE}, Case{"Classifier", VARIANT_TRUE},
                   Case{"class", VARIANT_FALSE}, Case{"LogicalPackage", VARIANT_FALSE}}) {
        Reply reply;
        Method(&Object("lamp"), kIsClass, {c.name}, reply);
        EXPECT_EQ(reply.value.boolVal, c.is) << c.name;
    }
    Reply type;
    Method(&Object("lamp"), kGetTypeName, {}, type);
    EXPECT_EQ(type.Text(), "Class");
}

// The type tests the add-in makes: whether an element is a diagram, and whether the end of an
// analysis transition is a vertex, a decision or a synchronization.
TEST(TypeTests, DiagramsAndAnalysisVerticesAnswerForTheirCommonType) {
    // Each row asks an object of the first type whether it is of the second. The rows with false
    // matter as much as the others: they catch a host that says yes to too much, such as a swim
    // lane passing for a vertex.
    struct Case {
        const char* type;
        const char* name;
        VARIANT_BOOL is;
    };
    const Case cases[] = {
        {"ClassDiagram", "Diagram", VARIANT_TRUE},
        {"StateDiagram", "Diagram", VARIANT_TRUE},
        {"SequenceDiagram", "Diagram", VARIANT_TRUE},
        {"CollaborationDiagram", "Diagram", VARIANT_TRUE},
        {"ComponentDiagram", "Diagram", VARIANT_TRUE},
        {"DeploymentDiagram", "Diagram", VARIANT_TRUE},
        {"AnalysisDiagram", "Diagram", VARIANT_TRUE},
        {"Class", "Diagram", VARIANT_FALSE},
        {"Parameter", "Diagram", VARIANT_FALSE},
        {"AnalysisState", "AnalysisStateVertex", VARIANT_TRUE},
        {"AnalysisActivityState", "AnalysisStateVertex", VARIANT_TRUE},
        {"AnalysisDecision", "AnalysisStateVertex", VARIANT_TRUE},
        {"AnalysisSynchronization", "AnalysisStateVertex", VARIANT_TRUE},
        {"AnalysisSwimLane", "AnalysisStateVertex", VARIANT_FALSE},
        {"AnalysisObject", "AnalysisStateVertex", VARIANT_FALSE},
        {"CompositeState", "AnalysisStateVertex", VARIANT_FALSE},
        {"AnalysisDecision", "AnalysisDecision", VARIANT_TRUE},
        {"AnalysisDecision", "AnalysisSynchronization", VARIANT_FALSE},
        {"AnalysisSynchronization", "AnalysisDecision", VARIANT_FALSE},
    };
    // The list is only a place to put one object per row, whatever its type. It must be filled
    // before the file value is built below, since that takes a copy of the model.
    nlohmann::json model = {{"type", "Model"}, {"GetAllClasses", nlohmann::json::array()}};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        model["GetAllClasses"].push_back({{"id", "o" + std::to_string(i)}, {"type", cases[i].type}});
    // Row i gets the id "o" followed by i, which is how the second loop finds it again.
    nlohmann::json file = {{"application", {{"type", "Application"}, {"GetCurrentModel", model}}}};
    auto host = Host::FromText(file.dump());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Reply reply;
        Method(host->Find("o" + std::to_string(i)), kIsClass, {cases[i].name}, reply);
        EXPECT_EQ(reply.hr, S_OK) << cases[i].type;
        EXPECT_EQ(reply.value.boolVal, cases[i].is) << cases[i].type << " is a " << cases[i].name;
    }
}

TEST_F(HostCalls, InjectedFailuresAndLackedDispids) {
    HostObject& lamp = Object("lamp");
    // These members are looked up by their key in the model file, the same key under which the
    // failure was declared.
    const DISPID stereotype = lamp.Type().KeyDispid("GetStereotype");
    const DISPID documentation = lamp.Type().KeyDispid("GetDocumentation");

    Reply missing, reported, code, lacked, fine;
    Get(&lamp, stereotype, missing);
    EXPECT_EQ(missing.hr, DISP_E_MEMBERNOTFOUND);
    Get(&lamp, documentation, reported);
    EXPECT_EQ(reported.hr, DISP_E_EXCEPTION);
    EXPECT_STREQ(reported.excep.bstrDescription, "Unit not loaded");
    EXPECT_STREQ(reported.excep.bstrSource, "Host");
    EXPECT_STREQ(reported.excep.bstrHelpFile, "host.hlp");
    EXPECT_EQ(reported.excep.dwHelpContext, 12u);
    EXPECT_EQ(reported.excep.scode, static_cast<SCODE>(0x80040201u));
    // A failure with nothing but a code comes back as the HRESULT of the call itself, here
    // 0x80004005, which is E_FAIL, and not as DISP_E_EXCEPTION.
    Get(&lamp, kGetName, code);
    EXPECT_EQ(code.hr, E_FAIL);
    Method(&Object("model"), kGetQualifiedName, {}, lacked);
    EXPECT_EQ(lacked.hr, DISP_E_MEMBERNOTFOUND);
    // A failure of so many times fails the first calls alone.
    const DISPID language = lamp.Type().KeyDispid("GetLanguage");
    // The model says two times, so calls one and two fail and the third succeeds, even though the
    // model gives the lamp no language.
    for (const HRESULT expected : {DISP_E_EXCEPTION, DISP_E_EXCEPTION, S_OK}) {
        Reply busy;
        Get(&lamp, language, busy);
        EXPECT_EQ(busy.hr, expected);
    }
    // Other calls of the same objects go on working.
    Get(&Object("model"), kGetName, fine);
    EXPECT_EQ(fine.Text(), "Junction");
    // Failures the model asks for are not the caller's mistakes and leave the audit empty.
    EXPECT_THAT(host_->Problems(), IsEmpty());
}

// The fault sweep's hook fails the nth call from now on, whatever it asks, once; the calls are
// counted from the host's start.
TEST_F(HostCalls, TheNthCallFailsOnceAsAsked) {
    Reply before, missing, after;
    Get(&Object("model"), kGetName, before);
    ASSERT_EQ(host_->CallCount(), 1u);
    // One call has been made, so the second from now is call 3: call 2 still answers, call 3
    // fails, and call 4 answers again. A default Failure shows up as a missing member.
    host_->FailCall(2, Failure{});
    Get(&Object("model"), kGetName, after);
    EXPECT_EQ(after.Text(), "Junction");
    EXPECT_FALSE(host_->FailedCall());
    Get(&Object("model"), kGetName, missing);
    EXPECT_EQ(missing.hr, DISP_E_MEMBERNOTFOUND);
    ASSERT_TRUE(host_->FailedCall());
    // The host remembers which object and member the failure hit, so a sweep can tell where it
    // struck.
    EXPECT_EQ(host_->FailedCall()->object->Id(), "model");
    EXPECT_EQ(host_->FailedCall()->dispid, kGetName);
    Reply again;
    Get(&Object("model"), kGetName, again);
    EXPECT_EQ(again.Text(), "Junction");

    Failure error;
    error.kind = Failure::Kind::kReported;
    error.description = "on purpose";
    // The count starts anew with each request: 1 means the very next call, which is call 5 of this
    // host.
    host_->FailCall(1, error);
    Reply reported;
    Method(&Object("plexivo"), kReadSetting, {"s", "k", "d"}, reported);
    EXPECT_EQ(reported.hr, DISP_E_EXCEPTION);
    EXPECT_STREQ(reported.excep.bstrDescription, "on purpose");
    EXPECT_EQ(host_->CallCount(), 5u);
    // Zero asks for no failure at all, so the next call succeeds.
    host_->FailCall(0, error);
    Reply none;
    Get(&Object("model"), kGetName, none);
    EXPECT_EQ(none.hr, S_OK);
    EXPECT_THAT(host_->Problems(), IsEmpty());
}

TEST_F(HostCalls, CallsTheAddInShouldNeverMakeAreAudited) {
    HostObject& model = Object("model");
    VARIANT text;
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString("Renamed");
    // One unnamed argument. The string stays the test's own and is freed after the call.
    DISPPARAMS put{&text, nullptr, 1, 0};
    VARIANT ignored;
    VariantInit(&ignored);
    EXPECT_EQ(model.Invoke(kGetName, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, &ignored, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    SysFreeString(text.bstrVal);

    Reply wrongKind, wrongCount, wrongType, unknown;
    // GetFileName is a method, so asking for it as a property is the wrong kind of call.
    Invoke(&model, kGetFileName, DISPATCH_PROPERTYGET, {}, wrongKind);
    Method(&model, kGetFileName, {short{1}}, wrongCount);
    // The text "1" is not converted to a number; the audit names its variant type, 8, which is
    // VT_BSTR.
    Method(host_->Find("model.GetAllClasses"), kGetAt, {"1"}, wrongType);
    Get(&model, 4242, unknown); // not a problem: a host may lack a member
    EXPECT_EQ(wrongKind.hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(wrongCount.hr, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(wrongType.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(unknown.hr, DISP_E_MEMBERNOTFOUND);

    // No call has handed out a reference to this object, so a single release is already one too
    // many.
    Object("red").Release();
    // The matcher wants exactly these five entries in the order of the calls, which also proves
    // that the unknown DISPID 4242 left none.
    EXPECT_THAT(
        host_->Problems(),
        ElementsAre(HasSubstr("the model was written: model (Model), DISPID 5260"),
                    HasSubstr("GetFileName called with the wrong call kind on model (Model), DISPID 7573"),
                    HasSubstr("GetFileName called with 1 arguments"),
                    HasSubstr("argument 1 has the variant type 8"),
                    HasSubstr("red (Property) released more often")));
}

TEST_F(HostCalls, EveryCallIsLoggedWithItsArgumentsAndResult) {
    host_->ClearCalls();
    Reply name, found;
    Get(&Object("model"), kGetName, name);
    Method(host_->Find("model.GetAllClasses"), kFindFirst, {"Amber"}, found);
    ASSERT_EQ(host_->Calls().size(), 2u);
    const CallRecord& first = host_->Calls()[0];
    EXPECT_EQ(first.object, &Object("model"));
    EXPECT_EQ(first.dispid, kGetName);
    EXPECT_EQ(first.flags, DISPATCH_PROPERTYGET);
    // The log keeps host values, not variants, so results and arguments compare directly with
    // strings and shorts.
    EXPECT_EQ(first.result, HostValue(std::string("Junction")));
    const CallRecord& second = host_->Calls()[1];
    EXPECT_EQ(second.op->operation, "FindFirst");
    EXPECT_EQ(second.args, std::vector<HostValue>{std::string("Amber")});
    EXPECT_EQ(second.result, HostValue(short{2}));
}

TEST_F(HostCalls, WithoutTheWholeLogOnlyFailedCallsAreKeptAndAllAreCounted) {
    host_->ClearCalls();
    host_->KeepAllCalls(false);
    // Taken after the log was cleared, so the check below holds only the three calls that follow
    // against the counter.
    const std::size_t before = host_->CallCount();
    Reply name, stereotype, again;
    Get(&Object("model"), kGetName, name);
    Get(&Object("lamp"), kGetName, stereotype); // fails with a plain code
    Get(&Object("model"), kGetName, again);
    EXPECT_EQ(host_->CallCount(), before + 3);
    ASSERT_EQ(host_->Calls().size(), 1u);
    EXPECT_EQ(host_->Calls()[0].object, &Object("lamp"));
    EXPECT_EQ(host_->Calls()[0].hr, E_FAIL);
    EXPECT_EQ(again.value.vt, VT_BSTR); // answered all the same
}

TEST_F(HostCalls, ReferencesHandedOutAreCountedUntilReleased) {
    EXPECT_EQ(host_->LiveReferences(), 0u);
    Reply model, classes;
    Get(host_->Application(), kGetCurrentModel, model);
    // Take passes the reference to the test, which has to release it itself; until then the host
    // counts it as live.
    IDispatch* modelObject = model.Take();
    Method(modelObject, kGetAllClasses, {}, classes);
    IDispatch* classObject = classes.Take();
    EXPECT_EQ(host_->LiveReferences(), 2u);
    // The order of the leaks is left open. Each entry names the object by id or path, its type and
    // its own number of references.
    EXPECT_THAT(host_->Leaks(),
                ::testing::UnorderedElementsAre("model.GetAllClasses (Collection): 1 references",
                                                "model (Model): 1 references"));
    modelObject->Release();
    classObject->Release();
    EXPECT_EQ(host_->LiveReferences(), 0u);
    EXPECT_THAT(host_->Leaks(), IsEmpty());
}

TEST_F(HostCalls, OpenUrlIsRecorded) {
    Reply reply;
    Method(host_->Application(), kOpenUrl, {"file:///tmp/site/index.html"}, reply);
    EXPECT_EQ(reply.value.boolVal, VARIANT_TRUE);
    // Sets the answer of the call to false. The address is recorded all the same, so the list
    // below has both.
    host_->SetProperty("application", "OpenUrl", "false");
    Reply failed;
    Method(host_->Application(), kOpenUrl, {"file:///x"}, failed);
    EXPECT_EQ(failed.value.boolVal, VARIANT_FALSE);
    EXPECT_THAT(host_->OpenedUrls(), ElementsAre("file:///tmp/site/index.html", "file:///x"));
}

class Settings : public ::testing::Test {
protected:
    // Gives the fallback when the store has no value for the key, so a test picks a fallback that
    // differs from the stored value to tell the two apart.
    static std::string Read(Host& host, const char* addIn, const char* key, const char* fallback) {
        Reply reply;
        Method(host.Find(addIn), kReadSetting, {"Options", key, fallback}, reply);
        return reply.Text();
    }
    static VARIANT_BOOL Write(Host& host, const char* addIn, const char* key, const char* value) {
        Reply reply;
        Method(host.Find(addIn), kWriteSetting, {"Options", key, value}, reply);
        return reply.value.boolVal;
    }
    // Must stay declared before store_, whose initializer uses it: members are initialized in the
    // order of their declaration.
    testsupport::ScratchFolder scratch_;
    std::filesystem::path store_ = scratch_ / "settings.json";
};

TEST_F(Settings, AreKeptPerAddInInTheStoreFile) {
    {
        // The inner block ends this host before the file is read, so the second host can know the
        // value only from the file.
        auto host = Host::FromText(kModel, "m.json", store_);
        EXPECT_EQ(Read(*host, "plexivo", "Detail", "1"), "1");
        EXPECT_EQ(Write(*host, "plexivo", "Detail", "2"), VARIANT_TRUE);
        EXPECT_EQ(Read(*host, "plexivo", "Detail", "1"), "2");
        // The same section and key under another add-in still give the fallback.
        EXPECT_EQ(Read(*host, "other", "Detail", "0"), "0");
    }
    std::ifstream in(store_);
    // The file nests add-in, section and key. The add-in appears under its name and not under its
    // id in the model.
    EXPECT_EQ(nlohmann::json::parse(in)["VeskelHY Plexivo"]["Options"]["Detail"], "2");
    auto again = Host::FromText(kModel, "m.json", store_);
    EXPECT_EQ(Read(*again, "plexivo", "Detail", "1"), "2");
}

TEST_F(Settings, ABrokenStoreFileIsRefusedByName) {
    struct Case {
        const char* content; // null: a folder in the file's place
        const char* reason;
    } cases[] = {
        {R"({"VeskelHY Plexivo": {"Options": {"Detail": 2}}})", "not a settings file"},
        {nullptr, "cannot be read"},
    };
    for (const Case& c : cases) {
        // The temporary stream is closed at the end of the statement, so the content is on disk
        // before the host starts.
        if (c.content)
            std::ofstream(store_) << c.content;
        else
            std::filesystem::create_directory(store_);
        try {
            Host::FromText(kModel, "m.json", store_);
            ADD_FAILURE() << "loaded " << c.reason;
        } catch (const ModelError& e) {
            // The message has to name the store file as well as the reason, so the user knows
            // which file to look at.
            EXPECT_THAT(e.what(), HasSubstr(store_.string()));
            EXPECT_THAT(e.what(), HasSubstr(c.reason));
        }
        // Clears the path for the next case, which puts a folder where the file was; remove also
        // deletes an empty folder.
        std::filesystem::remove(store_);
    }
}

TEST_F(Settings, AWriteThatCannotBeStoredReportsFalse) {
    // The parent folders do not exist. That does not keep the host from starting; it shows only
    // when a write has to be stored.
    auto host = Host::FromText(kModel, "m.json", store_ / "no" / "such" / "folder.json");
    EXPECT_EQ(Write(*host, "plexivo", "Detail", "2"), VARIANT_FALSE);
}

class Computed : public ::testing::Test {
protected:
    // Registrations are not tied to a host, so one left behind would change the hosts of later
    // tests, and GetColour would stop them from starting. All three names are removed whichever
    // test ran.
    void TearDown() override {
        UnregisterComputedOperation("ModelProxy", "GetFileName");
        UnregisterComputedOperation("ModelElementProxy", "IsClass");
        UnregisterComputedOperation("ModelProxy", "GetColour");
    }
};

TEST_F(Computed, RegisteredOperationsAnswerForHostsStartedAfterwards) {
    RegisterComputedOperation("ModelProxy", "GetFileName", [](const ComputedCall& call) -> HostValue {
        return "/models/" + call.self.Id() + ".rtmdl";
    });
    // Registered for the base type, yet it answers for the lamp, which is a Class.
    RegisterComputedOperation("ModelElementProxy", "IsClass", [](const ComputedCall& call) -> HostValue {
        if (std::get<std::string>(call.args[0]) == "Broken")
            throw HostFault{E_FAIL, "cannot tell"};
        if (std::get<std::string>(call.args[0]) == "Crash")
            throw std::runtime_error("no such view");
        // The added mark makes "Class!" true, which is no type name, so a true answer can come
        // only from this handler.
        return std::get<std::string>(call.args[0]) == call.self.Type().name + "!";
    });
    // The host has to start after the registrations, since it takes up those it finds at its
    // start.
    auto host = Host::FromText(kModel);
    Reply file, is, broken, crashed;
    Method(host->Find("model"), kGetFileName, {}, file);
    Method(host->Find("lamp"), kIsClass, {"Class!"}, is);
    Method(host->Find("lamp"), kIsClass, {"Broken"}, broken);
    Method(host->Find("lamp"), kIsClass, {"Crash"}, crashed);
    EXPECT_EQ(file.Text(), "/models/model.rtmdl");
    EXPECT_EQ(is.value.boolVal, VARIANT_TRUE);
    // A HostFault is a failure the handler chose to report: the caller gets its description, and
    // the audit below holds no entry for it.
    EXPECT_EQ(broken.hr, DISP_E_EXCEPTION);
    EXPECT_STREQ(broken.excep.bstrDescription, "cannot tell");
    // A handler that breaks fails the call and shows in the audit, without reaching the caller.
    EXPECT_EQ(crashed.hr, E_UNEXPECTED);
    EXPECT_THAT(host->Problems(), ElementsAre(HasSubstr("no such view")));
}

TEST_F(Computed, AnUnknownOperationStopsTheHostFromStarting) {
    // Registering a name the host's table does not have goes through; the error comes only when a
    // host starts.
    RegisterComputedOperation("ModelProxy", "GetColour", [](const ComputedCall&) { return HostValue(); });
    EXPECT_THROW(Host::FromText(kModel), HostTableError);
}

} // namespace
