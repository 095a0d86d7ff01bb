/*
 * Feeds model texts and files to the host's loader and checks what is refused, what is served and
 * how names and paths are resolved. Broken texts must raise a ModelError whose message names the
 * file, the object and the key. Good texts are built around one model object by WithModel, loaded
 * into a host and read back either by id or by invoking a dispatch id, as an automation client
 * would. Tests on real files write them into a scratch folder first, because relative paths and
 * pipes only matter there.
 */
#include "HostTestSupport.h"
#include "testsupport/ScratchFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace simhost;
using namespace simhost::testing;
using ::testing::HasSubstr;

namespace {

// A model file whose model object (id "model") has the given keys.
std::string WithModel(const std::string& modelKeys) {
    // Takes the keys as a list without braces around it and adds the comma only when there are
    // any, since JSON allows no trailing comma. The three braces at the end close the model, the
    // application and the root.
    return R"({"application": {"type": "Application", "GetCurrentModel": {"id": "model", "type": "Model")" +
           std::string(modelKeys.empty() ? "" : ", ") + modelKeys + "}}}";
}

// A model file with a chain of logical packages, each the parent package of the one before, below
// the model.
std::string NestedPackages(int count) {
    // Built from the inside out: it starts with null, and each pass wraps the text in one more
    // package. A count of 2 gives a package whose parent is a package whose parent is null.
    std::string chain = "null";
    for (int i = 0; i < count; ++i)
        chain = R"({"type": "LogicalPackage", "GetParentPackage": )" + chain + "}";
    return WithModel(R"("GetFirstRootLogicalPackage": )" + chain);
}

// An array nested as deep as given, with a text at its bottom.
std::string DeepArray(int depth) {
    // A depth of 2 gives [["bottom"]]. The text is made directly, without recursion, so that even
    // very large depths cost the test nothing but memory.
    return std::string(depth, '[') + "\"bottom\"" + std::string(depth, ']');
}

// One text to refuse. The name becomes part of the test's name and so may hold only letters and
// digits.
struct BadFile {
    const char* name;
    std::string text;
    std::vector<std::string> fragments; // all in the message
};

class BadModelFile : public ::testing::TestWithParam<BadFile> {};

// A text that loads without complaint reaches FAIL. Only ModelError is caught, so any other
// exception also fails the test. The name passed beside the text has to open the message, as the
// only clue to which file was wrong.
TEST_P(BadModelFile, IsRefusedWithFileObjectAndKey) {
    const BadFile& bad = GetParam();
    try {
        Host::FromText(bad.text, "fixture.json");
        FAIL() << "loaded";
    } catch (const ModelError& e) {
        const std::string message = e.what();
        EXPECT_THAT(message, ::testing::StartsWith("fixture.json: "));
        for (const std::string& fragment : bad.fragments)
            EXPECT_THAT(message, HasSubstr(fragment));
    }
}

// The rows sit close to the limits they test: a short ends at 32767 and -32768, so 32768 and
// -32769 are the first values outside. Elements are counted from 1, so in ["C++", 4] the fault is
// at element 2, and an object without a usable id is named by its place, as in
// model.GetAllClasses.1. The very deep arrays must be refused without printing them, and a text of
// 100000 letters is quoted with its first 60 only.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadModelFile,
    ::testing::Values(
        BadFile{"NotJson", R"({"application": )", {"not JSON"}},
        BadFile{"NotAnObject", "[1, 2]", {"one JSON object"}},
        BadFile{"NumberBeyondDouble", WithModel(R"("GetName": 1e400)"), {"not JSON", "1e400"}},
        BadFile{"NestedTooDeep", NestedPackages(1000), {"nested more than 256 objects deep"}},
        BadFile{"NoApplication", "{}", {"key \"application\"", "missing"}},
        BadFile{"UnknownRootKey",
                R"({"models": {}, "application": {"type": "Application"}})",
                {"key \"models\"", "unknown key"}},
        BadFile{"UnknownKey",
                WithModel(R"("GetColour": "red")"),
                {"object \"model\"", "key \"GetColour\"", "unknown key"}},
        BadFile{"TextExpected",
                WithModel(R"("GetName": 5)"),
                {"object \"model\"", "key \"GetName\"", "expected a text, not a number"}},
        BadFile{"BoolExpected",
                WithModel(R"("IsOwnedByModel": "yes")"),
                {"key \"IsOwnedByModel\"", "expected true or false, not a text"}},
        BadFile{"ObjectExpected",
                WithModel(R"("GetName": "m", "GetExternalDocuments": 1.5)"),
                {"key \"GetExternalDocuments\"", "expected an object"}},
        BadFile{"ShortTooLarge",
                WithModel(R"("GetAllClasses": [{"id": "e", "value": 32768}])"),
                {"object \"e\"", "key \"value\"", "32768 is out of the range of a short"}},
        BadFile{"ShortTooSmall",
                WithModel(R"("GetAllClasses": [{"id": "e", "value": -32769}])"),
                {"object \"e\"", "key \"value\"", "-32769 is out of the range of a short"}},
        BadFile{"ShortNotWhole",
                WithModel(R"("GetAllClasses": [{"id": "e", "value": 2.5}])"),
                {"object \"e\"", "key \"value\"", "expected a short"}},
        BadFile{
            "DanglingId",
            WithModel(R"("GetFirstRootLogicalPackage": "nowhere")"),
            {"object \"model\"", "key \"GetFirstRootLogicalPackage\"", "no object has the id \"nowhere\""}},
        BadFile{"DanglingIdInCollection",
                WithModel(R"("GetAllClasses": ["model", "nowhere"])"),
                {"object \"model.GetAllClasses\"", "key \"GetAllClasses\"", "\"nowhere\""}},
        BadFile{
            "DuplicateId",
            WithModel(
                R"("GetAllClasses": [{"id": "twin", "type": "Property"}, {"id": "twin", "type": "Property"}])"),
            {"object \"twin\"", "key \"id\"", "duplicate id"}},
        BadFile{"UnknownType",
                WithModel(R"("GetAllClasses": [{"id": "g", "type": "Gizmo"}])"),
                {"object \"g\"", "key \"type\"", "unknown host type \"Gizmo\""}},
        BadFile{"MissingType",
                WithModel(R"("GetAllClasses": [{"id": "g", "GetName": "x"}])"),
                {"object \"g\"", "key \"type\"", "missing"}},
        BadFile{"IdNotText",
                WithModel(R"("GetAllClasses": [{"id": 7, "type": "Property"}])"),
                {"object \"model.GetAllClasses.1\"", "key \"id\"", "expected a non-empty text"}},
        BadFile{"AnsweredByHost",
                WithModel(R"("GetTypeName": "Gizmo")"),
                {"object \"model\"", "key \"GetTypeName\"", "answers this operation itself"}},
        BadFile{"EnumerationKey",
                WithModel(R"("GetAllClasses": [{"id": "e", "value": 1, "GetName": "x"}])"),
                {"object \"e\"", "key \"GetName\"", "unknown key"}},
        BadFile{"StringItemNotText",
                WithModel(R"("GetAllClasses": [{"id": "a", "type": "AddIn", "GetToolNames": ["C++", 4]}])"),
                {"object \"a.GetToolNames\"", "key \"GetToolNames\"", "element 2: expected a text"}},
        BadFile{"ItemNotObject",
                WithModel(R"("GetAllClasses": [true])"),
                {"object \"model.GetAllClasses\"", "element 1: expected an id or an object"}},
        BadFile{"FailureUnknownOperation",
                WithModel(R"("fail": {"GetColour": "missing"})"),
                {"object \"model\"", "key \"fail.GetColour\"", "unknown key"}},
        BadFile{"FailureUnknownForm",
                WithModel(R"("fail": {"GetName": "sometimes"})"),
                {"object \"model\"", "key \"fail.GetName\"", "expected \"missing\""}},
        BadFile{"FailureWithoutDescriptionOrCode",
                WithModel(R"("fail": {"GetName": {"source": "Host"}})"),
                {"key \"fail.GetName\"", "a description"}},
        BadFile{"FailureBadCode",
                WithModel(R"("fail": {"GetName": {"code": "0xZZ"}})"),
                {"key \"fail.GetName.code\"", "expected an error code"}},
        BadFile{"FailureSuccessCode",
                WithModel(R"("fail": {"GetName": {"code": 0}})"),
                {"key \"fail.GetName.code\"", "negative"}},
        BadFile{"LacksNotDispids",
                R"({"host": {"lacks": ["GetName"]}, "application": {"type": "Application"}})",
                {"object \"host\"", "key \"lacks\"", "expected a DISPID"}},
        // Values nested however deep are named by their kind, never printed whole.
        BadFile{"DeepFailure", WithModel(R"("fail": {"GetName": )" + DeepArray(200000) + "}"),
                {"object \"model\"", "key \"fail.GetName\"", "not an array"}},
        BadFile{"DeepLacks",
                R"({"host": {"lacks": [)" + DeepArray(200000) + R"(]}, "application": {"type": "Application"}})",
                {"object \"host\"", "key \"lacks\"", "not an array"}},
        BadFile{"LongTextIsCut", WithModel(R"("fail": {"GetName": ")" + std::string(100000, 'x') + "\"}"),
                {"key \"fail.GetName\"", "not \"" + std::string(60, 'x') + "\"..."}},
        BadFile{"ApplicationOfOtherType",
                R"({"application": {"type": "Model"}})",
                {"object \"application\"", "key \"type\"", "type Application"}}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// The path has to be in the message, since the caller has no other hint which file could not be
// opened.
TEST(ModelFile, UnreadableFileIsRefusedByName) {
    try {
        Host host("/nonexistent/model.json");
        FAIL() << "loaded";
    } catch (const ModelError& e) {
        EXPECT_THAT(e.what(), HasSubstr("/nonexistent/model.json"));
    }
}

// A model file is mapped where it is a regular file and read otherwise (a pipe, as a shell's process
// substitution gives); an empty file and a folder in the file's place are refused by name.
TEST(ModelFile, IsReadFromAPipeAndRefusedEmptyOrAsAFolder) {
    namespace fs = std::filesystem;
    const testsupport::ScratchFolder scratch;
    const std::string text = WithModel(R"("GetName": "Junction")");
    const fs::path pipe = scratch / "pipe.json";
    // Fatal, because without the pipe the writer would create an ordinary file of that name and
    // the test would no longer exercise a pipe.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    {
        // Opening a pipe waits until its other end is opened too, so the writer needs a thread of
        // its own; on one thread both sides would wait for ever. The thread is joined at the end
        // of the block, after the host, declared later, is gone.
        std::jthread writer([&] { std::ofstream(pipe) << text; });
        const Host host(pipe);
        const HostValue* name = host.Find("model")->Find("GetName");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(std::get<std::string>(*name), "Junction");
    }

    // Opening and closing the stream is enough to leave a file of zero bytes.
    std::ofstream(scratch / "empty.json").close();
    fs::create_directory(scratch / "folder.json");
    // The two are refused for different reasons: the empty file can be read but holds no JSON,
    // while the folder cannot be read at all.
    for (const auto& [name, problem] : {std::pair{"empty.json", "not JSON"}, {"folder.json", "cannot be read"}}) {
        try {
            Host host(scratch / name);
            // Records the failure without leaving the test, so that the second name is tried as
            // well.
            ADD_FAILURE() << name << " loaded";
        } catch (const ModelError& e) {
            EXPECT_THAT(e.what(), HasSubstr((scratch / name).string() + ": " + problem));
        }
    }
}

// Builds a new host for each test, unlike a fixture that shares one, so a test may change the
// model with SetProperty without touching the others.
class LoadedModel : public ::testing::Test {
protected:
    void SetUp() override {
        // Each entry stands for one way of giving a value: a key with its proxy in front, an
        // explicit null, an id that refers to an object elsewhere, a nested object without an id,
        // a collection written as an array or as an object with items, and an enumeration with
        // value and text. The class "lamp" is nested in "sub" and only referred to from
        // GetAllClasses, while "stray" is nested there too but denies its parent.
        host_ = Host::FromText(WithModel(R"(
            "ModelProxy::GetName": "Junction",
            "IsOwnedByModel": true,
            "GetRootComponentPackage": null,
            "GetSecondRootLogicalPackage": "model",
            "GetFirstRootLogicalPackage": {"type": "LogicalPackage", "GetName": "Logical View",
                "GetSubPackages": [{"id": "sub", "type": "LogicalPackage", "GetName": "Control",
                    "GetClasses": [{"id": "lamp", "type": "Class", "GetName": "Lamp"},
                                   {"id": "stray", "type": "Class", "GetParentPackage": null}]}]},
            "GetAllClasses": ["lamp", {"id": "pump", "type": "Class", "GetUniqueId": "U-1"}],
            "GetAllCapsules": {"type": "Collection", "id": "caps", "items": ["sub"]},
            "GetExternalDocuments": {"value": -3, "text": "Implementation"})"));
    }
    // The id must be one that is loaded: a reference has no way to say that there is no object.
    HostObject& Object(const char* id) {
        HostObject* object = host_->Find(id);
        EXPECT_NE(object, nullptr) << id;
        return *object;
    }
    // The object an operation gives, released at once (the host keeps its objects).
    HostObject* ObjectAt(IDispatch* object, DISPID dispid, WORD flags = DISPATCH_PROPERTYGET) {
        Reply reply;
        Invoke(object, dispid, flags, {}, reply);
        EXPECT_EQ(reply.hr, S_OK);
        // Take hands the reference over to this function, which then has to release it. The
        // pointer is still used after that, for the cast, which works because the host holds the
        // object too. A null result stays null.
        IDispatch* result = reply.Take();
        if (result)
            result->Release();
        return dynamic_cast<HostObject*>(result);
    }
    // The flags choose between reading a property and calling a method; pass DISPATCH_METHOD for
    // operations that are served as methods.
    std::string TextAt(IDispatch* object, DISPID dispid, WORD flags = DISPATCH_PROPERTYGET) {
        Reply reply;
        Invoke(object, dispid, flags, {}, reply);
        EXPECT_EQ(reply.hr, S_OK);
        return reply.Text();
    }
    std::unique_ptr<Host> host_;
};

TEST_F(LoadedModel, ValuesAreServedByTheirResultKinds) {
    HostObject& model = Object("model");
    EXPECT_EQ(ObjectAt(host_->Application(), 5057), &model);
    // The name was given under a key with the proxy in front and is served like one given under
    // the plain key.
    EXPECT_EQ(TextAt(&model, 5260), "Junction");
    Reply owned;
    Method(&model, 7578, {}, owned);
    // The type of the variant is checked as well as its value. VARIANT_TRUE is -1, so a comparison
    // with 1 would fail.
    EXPECT_EQ(owned.value.vt, VT_BOOL);
    EXPECT_EQ(owned.value.boolVal, VARIANT_TRUE);
    Reply control;
    Method(&model, 7579, {}, control); // not given: false
    EXPECT_EQ(control.value.boolVal, VARIANT_FALSE);
    // The link given as null answers with no object, and the one given by the id "model" leads
    // back to the model itself.
    EXPECT_EQ(ObjectAt(&model, 6335), nullptr);
    EXPECT_EQ(ObjectAt(&model, 6334), &model);
    EXPECT_EQ(ObjectAt(&model, 6341), nullptr); // not given: no object
    // A text that was not given is served as an empty one, with success and not as an error.
    EXPECT_EQ(TextAt(&model, 5630), "");

    HostObject* enumeration = ObjectAt(&model, 5633);
    ASSERT_NE(enumeration, nullptr);
    // The file names no type for this object; the loader takes it as an enumeration because of the
    // operation it is given for.
    EXPECT_EQ(enumeration->Type().name, "EnumValue");
    Reply value;
    // Dispatch id 0 is the default value of an automation object. It comes as a 16-bit integer,
    // and -3 shows that the sign survives.
    Get(enumeration, 0, value);
    EXPECT_EQ(value.value.vt, VT_I2);
    EXPECT_EQ(value.value.iVal, -3);
    EXPECT_EQ(TextAt(enumeration, 7737), "Implementation");
}

// Clients compare elements by pointer, so an object must be the same whether it is reached by id,
// through a collection or by asking again. This holds for the collection as well.
TEST_F(LoadedModel, OneElementIsAlwaysOnePointer) {
    HostObject& model = Object("model");
    HostObject* classes = ObjectAt(&model, 8539, DISPATCH_METHOD);
    ASSERT_NE(classes, nullptr);
    EXPECT_EQ(classes, ObjectAt(&model, 8539, DISPATCH_METHOD));
    // Fatal, as the lines below index the items. They also pin the order to that of the file:
    // "lamp", given by its id, comes before "pump", given in place.
    ASSERT_EQ(classes->Items().size(), 2u);
    EXPECT_EQ(classes->Items()[0], &Object("lamp"));
    EXPECT_EQ(classes->Items()[1], &Object("pump"));
    EXPECT_EQ(Object("caps").Items(), std::vector<HostObject*>{&Object("sub")});
    // A collection with an id of its own can be found by that id and is the one the operation
    // gives.
    EXPECT_EQ(ObjectAt(&model, 8557, DISPATCH_METHOD), &Object("caps"));
}

TEST_F(LoadedModel, UniqueIdIsTheIdUnlessGiven) {
    // The class "lamp" gives no unique id and answers with the id from the file; "pump" has one,
    // which goes before its id "pump".
    EXPECT_EQ(TextAt(&Object("lamp"), 7291, DISPATCH_METHOD), "lamp");
    EXPECT_EQ(TextAt(&Object("pump"), 7291, DISPATCH_METHOD), "U-1");
    // Objects without an id are named by where they stand.
    HostObject* root = host_->Find("model.GetFirstRootLogicalPackage");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(TextAt(root, 7291, DISPATCH_METHOD), "model.GetFirstRootLogicalPackage");
    // Enumeration values get an id from their place just like elements do.
    EXPECT_NE(host_->Find("model.GetExternalDocuments"), nullptr);
}

TEST_F(LoadedModel, ParentsFollowFromNestingUnlessGiven) {
    HostObject& sub = Object("sub");
    HostObject* root = host_->Find("model.GetFirstRootLogicalPackage");
    // The number is looked up in each type, since the same key can have a different dispatch id in
    // a class and in a package.
    const DISPID classParent = Object("lamp").Type().KeyDispid("GetParentPackage");
    const DISPID packageParent = sub.Type().KeyDispid("GetParentPackage");
    // The collections between parent and child are passed over: "lamp" stands in the GetClasses
    // collection of "sub", yet its parent is the package.
    EXPECT_EQ(ObjectAt(&Object("lamp"), classParent), &sub);
    EXPECT_EQ(ObjectAt(&sub, packageParent), root);
    EXPECT_EQ(ObjectAt(root, packageParent), nullptr); // the model is not a package
    // Nested in "sub" as well, but its null is a given value and wins over the nesting.
    EXPECT_EQ(ObjectAt(&Object("stray"), classParent), nullptr);
}

TEST_F(LoadedModel, SetPropertyReplacesAValueAsTheFileWould) {
    // The value is written as JSON, so a text needs its own quotes inside the raw string, and a
    // bare 7 is a number.
    host_->SetProperty("model", "GetName", R"("Crossing")");
    EXPECT_EQ(TextAt(&Object("model"), 5260), "Crossing");
    // A text given for an operation that yields an object is taken as an id and looked up, as in a
    // file.
    host_->SetProperty("model", "GetRootDeploymentPackage", R"("sub")");
    EXPECT_EQ(ObjectAt(&Object("model"), 6341), &Object("sub"));
    // The same rules as on loading apply: a value of the wrong kind, an id that no object has, an
    // unknown object to change, and a number beyond the range of a double are each refused with a
    // ModelError.
    EXPECT_THROW(host_->SetProperty("model", "GetName", "7"), ModelError);
    EXPECT_THROW(host_->SetProperty("model", "GetRootDeploymentPackage", R"("nowhere")"), ModelError);
    EXPECT_THROW(host_->SetProperty("nobody", "GetName", R"("x")"), ModelError);
    EXPECT_THROW(host_->SetProperty("model", "GetName", "1e400"), ModelError);
}

// The application and the model take two levels; 254 packages below them reach the bound.
TEST(ModelFile, NestingIsBounded) {
    // 2 + 254 makes 256 levels, the most allowed, and 255 packages make 257. The null at the end
    // of the chain is not an object and adds no level.
    EXPECT_NO_THROW(Host::FromText(NestedPackages(254)));
    EXPECT_THROW(Host::FromText(NestedPackages(255)), ModelError);
}

} // namespace

namespace {

// A key given twice is one value, the later, as a JSON reader takes it: a nested object or
// collection given twice is made once, and keys of the same text in other objects stay.
TEST(ModelFile, AKeyGivenTwiceHoldsItsLaterValue) {
    // The model's two names stand around a package with a name of its own, and each GetAllClasses
    // holds a class with a different id. This shows both which value is kept and that nothing is
    // left of the dropped one.
    auto host = Host::FromText(WithModel(R"(
        "GetName": "first", "GetAllClasses": [{"id": "a", "type": "Class", "GetName": "A"}],
        "GetFirstRootLogicalPackage": {"id": "pkg", "type": "LogicalPackage", "GetName": "P"},
        "GetName": "second", "GetAllClasses": [{"id": "b", "type": "Class", "GetName": "B"}])"));
    HostObject& model = *host->Find("model");
    EXPECT_EQ(*model.TextAt(5260), "second");
    // The class from the earlier array must not exist at all, not even as an object that only its
    // id can reach.
    EXPECT_EQ(host->Find("a"), nullptr);
    ASSERT_NE(host->Find("model.GetAllClasses"), nullptr);
    // Both arrays would get the id model.GetAllClasses from their place. As ids must be unique,
    // making the first one too would have the file refused as a duplicate.
    EXPECT_EQ(host->Find("model.GetAllClasses")->Items(), std::vector<HostObject*>{host->Find("b")});
    EXPECT_EQ(*host->Find("pkg")->TextAt(5260), "P");
}

// One object may hold two unnamed collections under one operation name of two proxies.
TEST(ModelFile, UnnamedCollectionsOfTwoProxiesKeepTheirOwnIds) {
    // Both lists belong to one state and end in the same operation name. Their ids keep the proxy
    // in front; with the bare name both would be top.GetTransitions, and the loader refuses an id
    // given twice.
    auto host = Host::FromText(WithModel(R"(
        "GetFirstRootLogicalPackage": {"id": "pkg", "type": "LogicalPackage",
            "GetClasses": [{"id": "c", "type": "Class",
                "GetStateMachine": {"id": "sm", "type": "StateMachine",
                    "GetTopState": {"id": "top", "type": "CompositeState",
                        "StateProxy::GetTransitions": [], "StateVertexProxy::GetTransitions": []}}}]})"));
    EXPECT_NE(host->Find("top.StateProxy::GetTransitions"), nullptr);
    EXPECT_NE(host->Find("top.StateVertexProxy::GetTransitions"), nullptr);
    // States have no host id of their own; classes do.
    for (auto [id, expected] : {std::pair{"top", ""}, std::pair{"c", "c"}}) {
        Reply reply;
        Invoke(host->Find(id), 7291, DISPATCH_METHOD, {}, reply);
        EXPECT_EQ(reply.Text(), expected) << id;
    }
}

} // namespace

namespace {

// A file document's relative path lies in the model file's folder, so that the document is found
// from any current folder; other paths, and every path of a model read from a text, stand as given.
TEST(ModelFile, RelativeDocumentPathsLieInTheModelFilesFolder) {
    namespace fs = std::filesystem;
    const testsupport::ScratchFolder scratch;
    const fs::path folder = scratch.Path();
    fs::create_directories(folder / "docs");
    std::ofstream(folder / "docs" / "timing.txt") << "timing";
    // The backslashes are doubled for JSON, not for C++, as the text is a raw string: the loader
    // reads C:\Docs\a.txt and \\server\share\a.txt.
    const std::string text = WithModel(R"("GetExternalDocuments": [
        {"id": "relative", "type": "ExternalDocument", "GetPath": "docs/timing.txt"},
        {"id": "absolute", "type": "ExternalDocument", "GetPath": "/srv/docs/a.txt"},
        {"id": "drive", "type": "ExternalDocument", "GetPath": "C:\\Docs\\a.txt"},
        {"id": "share", "type": "ExternalDocument", "GetPath": "\\\\server\\share\\a.txt"},
        {"id": "empty", "type": "ExternalDocument", "GetPath": ""},
        {"id": "url", "type": "ExternalDocument", "IsUrl": true, "GetUrl": "docs/page.html"}])");
    // The unnamed stream is closed at the end of the statement, so the file is complete before a
    // host opens it.
    std::ofstream(folder / "model.json") << text;

    // Reads one text property of a document by id. The default dispatch id serves the paths; the
    // document that is a URL is read with another.
    auto path = [](Host& host, const char* id, DISPID dispid = 5420) {
        Reply reply;
        Get(host.Find(id), dispid, reply);
        EXPECT_EQ(reply.hr, S_OK) << id;
        return reply.Text();
    };
    const std::string resolved = (folder / "docs/timing.txt").string();
    // The same file is opened by its full path and by one relative to the current folder. Both
    // must give the same absolute document path, so the loader cannot simply put the model's
    // folder in front as it was spelt.
    for (const fs::path& file : {folder / "model.json", fs::relative(folder / "model.json")}) {
        Host host(file);
        EXPECT_EQ(path(host, "relative"), resolved) << file;
        EXPECT_EQ(path(host, "absolute"), "/srv/docs/a.txt");
        // On a POSIX system std::filesystem takes a drive or share path for a relative one, so
        // asking is_absolute alone would wrongly put the folder before it.
        EXPECT_EQ(path(host, "drive"), "C:\\Docs\\a.txt");
        EXPECT_EQ(path(host, "share"), "\\\\server\\share\\a.txt");
        // Joining an empty path to the folder would name the folder itself, so empty has to stay
        // empty. The URL below stays as given too, though it looks like a relative path.
        EXPECT_EQ(path(host, "empty"), "");
        EXPECT_EQ(path(host, "url", 5421), "docs/page.html");
    }
    // Ties the expected text to the file written above, so that the comparison is not only one of
    // strings.
    EXPECT_TRUE(fs::is_regular_file(resolved));
    // Here "model.json" is just a name for messages. A model read from a text lies in no folder,
    // so its relative paths have nothing to be joined to.
    auto fromText = Host::FromText(text, "model.json");
    EXPECT_EQ(path(*fromText, "relative"), "docs/timing.txt");
}

// The model's own file name follows the same rule: a relative name lies in the model file's folder.
TEST(ModelFile, RelativeModelFileNameLiesInTheModelFilesFolder) {
    namespace fs = std::filesystem;
    const testsupport::ScratchFolder scratch;
    const fs::path folder = scratch.Path();
    auto fileName = [](Host& host) {
        Reply reply;
        Method(host.Find("model"), 7573, {}, reply);
        EXPECT_EQ(reply.hr, S_OK);
        return reply.Text();
    };
    // Pairs of the model's keys and the file name expected. The last gives no keys at all: a
    // missing name stays empty and does not turn into the folder.
    const std::pair<const char*, std::string> cases[] = {
        {R"("GetFileName": "junction.model")", (folder / "junction.model").string()},
        {R"("GetFileName": "/srv/models/junction.model")", "/srv/models/junction.model"},
        {R"("GetFileName": "C:\\Models\\junction.model")", "C:\\Models\\junction.model"},
        {"", ""},
    };
    for (const auto& [keys, expected] : cases) {
        // Every pass overwrites the same file, and the stream is closed before the host on the
        // next line reads it.
        std::ofstream(folder / "model.json") << WithModel(keys);
        Host host(folder / "model.json");
        EXPECT_EQ(fileName(host), expected) << keys;
    }
    // Read from a text, the same relative name comes back unchanged.
    auto fromText = Host::FromText(WithModel(R"("GetFileName": "junction.model")"), "model.json");
    EXPECT_EQ(fileName(*fromText), "junction.model");
}

} // namespace
