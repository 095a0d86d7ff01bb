/*
 * Drives the wtx calls against a simulated target server and checks both what they return and what
 * the simulator's JSON state document holds afterwards. A test describes its world as JSON, hands
 * it to wtxsim::Reset, opens a session with wtxInitialize, attaches to the server "tgt" and then
 * works through the handle. The first tests keep the state in the process, while the WtxStateFile
 * tests point WTXSIM_STATE at a file, so that reading, locking and replacing that file are
 * exercised too. The simulator counts open sessions and results, so a test has to terminate its
 * handles and free its results, or a count shows the leak. Errors of calls that have no usable
 * handle are read through a null handle.
 */
#include "wtx/wtx.h"
#include "wtx/SimState.h"
#include "wtx/wtxsim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using nlohmann::json;

namespace {

// The world most tests start from. Symbol values are offsets into a module's text, so "main" at 32
// is found at the load address plus 32. The second file gives neither a size nor undefined
// symbols, and its path holds a space. Tests that need other addresses, limits or a log alter a
// copy, and some refer to registry entries by their position here.
const json kWorld = json::parse(R"({
  "servers": { "tgt": { "cpu": 91, "fpp": true } },
  "files": {
    "/prj/app.out": { "size": 256, "symbols": { "rtsMain": 16, "main": 32 }, "undefined": [ "a", "b" ] },
    "/prj/my dir/lib.o": { "symbols": { "main": 0 } }
  },
  "registry": [
    { "name": "dfw1", "type": "dfwserver", "key": "dfwserver.miport;1;hostip;127.0.0.1" },
    { "name": "tgt", "type": "tgtsvr", "key": "" },
    { "name": "dfw2", "type": "dfwserver", "key": "dfwserver.miport;2" }
  ]
})");

// Gives a test an attached session on kWorld whose state lives in the process alone. TearDown
// expects no open session, so a test that opens a second handle must end it itself.
class WtxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With a state file named in the environment, wtxInitialize would read that file instead
        // of the world given to Reset.
        unsetenv("WTXSIM_STATE");
        Start(kWorld);
    }
    void TearDown() override {
        // A test that ends the session for good sets h to null, so that it isn't terminated a
        // second time here.
        if (h != nullptr)
            wtxTerminate(h);
        EXPECT_EQ(wtxsim::OpenSessions(), 0u);
    }

    // Replaces the world, then opens and attaches a new session in h. The old handle is
    // overwritten, so a test that calls this again must terminate h first, or that session stays
    // open and TearDown reports it.
    void Start(const json& world) {
        wtxsim::Reset(world);
        ASSERT_EQ(wtxInitialize(&h), kWtxOk);
        ASSERT_EQ(wtxToolAttach(h, "tgt", "VeskelHY"), kWtxOk);
    }

    // The caller owns the result and gives it back with wtxResultFree; a failed load gives null.
    WtxLoadResult* Load(const char* path) {
        WtxModuleFile file;
        file.path = path;
        file.loadFlags = 6;
        return wtxObjModuleLoad(h, 0, &file, 0);
    }

    // Returns a copy of the server's state at this moment. Later calls don't show in it, so a test
    // asks again after each change.
    json Server() { return wtxsim::State()["servers"]["tgt"]; }

    HWTX h = nullptr;
};

// Copies the names out of the linked list, so the vector stays usable once the result is freed. A
// null list gives an empty vector.
std::vector<std::string> Names(const WtxSymbolName* list) {
    std::vector<std::string> names;
    for (; list != nullptr; list = list->next)
        names.push_back(list->name);
    return names;
}

TEST_F(WtxTest, AttachNeedsAKnownServerAndTargetCallsNeedAnAttachedOne) {
    EXPECT_EQ(wtxToolAttach(h, "nosuch", "VeskelHY"), kWtxError);
    EXPECT_EQ(wtxErrGet(h), kWtxErrNoServer);
    EXPECT_STREQ(wtxErrMsgGet(h), "no target server named 'nosuch'");
    // The refused attach has left the attachment made by Start in place, so the values of "tgt"
    // can still be read.
    EXPECT_EQ(wtxTargetCpuTypeGet(h), 91);
    EXPECT_EQ(wtxTargetHasFppGet(h), 1);
    EXPECT_EQ(wtxToolDetach(h), kWtxOk);
    // After the detach the query gives its failure value -1 instead of the 91 seen before.
    EXPECT_EQ(wtxTargetCpuTypeGet(h), -1);
    EXPECT_EQ(wtxTargetReset(h), kWtxError);
    EXPECT_EQ(wtxErrGet(h), kWtxErrNoServer);
}

TEST_F(WtxTest, ATerminatedHandleIsRefused) {
    HWTX other = nullptr;
    ASSERT_EQ(wtxInitialize(&other), kWtxOk);
    EXPECT_EQ(wtxsim::OpenSessions(), 2u);
    EXPECT_EQ(wtxTerminate(other), kWtxOk);
    // The variable still holds the old handle value, which must be recognised as ended. As that
    // handle can't carry an error, the reason is read through a null handle.
    EXPECT_EQ(wtxToolAttach(other, "tgt", "VeskelHY"), kWtxError);
    EXPECT_EQ(wtxErrGet(nullptr), kWtxErrBadHandle);
}

TEST_F(WtxTest, LoadedModuleIsFoundDescribedSearchedAndUnloaded) {
    WtxLoadResult* load = Load("/prj/app.out");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(Names(load->undefinedSymbols), (std::vector<std::string>{"a", "b"}));
    // A module is looked up by the last part of its path, "app.out", not by the path it was loaded
    // from.
    WtxModuleId id = wtxObjModuleFindId(h, 0, "app.out");
    EXPECT_EQ(id, load->moduleId);
    EXPECT_NE(id, 0u);

    WtxModuleInfo* info = wtxObjModuleInfoGet(h, 0, id);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "app.out");
    EXPECT_STREQ(info->path, "/prj/app.out");
    EXPECT_EQ(info->textAddr, load->textAddr);

    WtxSymbolQuery query;
    query.name = "main";
    query.moduleId = id;
    query.moduleName = "app.out";
    WtxSymbol* symbol = wtxSymFind(h, &query);
    ASSERT_NE(symbol, nullptr);
    // kWorld puts "main" at offset 32, so its address is the start of the loaded text plus 32.
    EXPECT_EQ(symbol->value, load->textAddr + 32);
    query.name = "nosuch";
    EXPECT_EQ(wtxSymFind(h, &query), nullptr);
    EXPECT_EQ(wtxErrGet(h), kWtxErrNoSymbol);

    // Three results are open: the load, the module description and the found symbol. The search
    // for "nosuch" gave null and adds nothing to the count.
    EXPECT_EQ(wtxsim::OpenResults(), 3u);
    for (void* result : {static_cast<void*>(load), static_cast<void*>(info), static_cast<void*>(symbol)})
        EXPECT_EQ(wtxResultFree(h, result), kWtxOk);
    EXPECT_EQ(wtxsim::OpenResults(), 0u);
    // A result can be given back once; the second attempt is refused.
    EXPECT_EQ(wtxResultFree(h, symbol), kWtxError);

    EXPECT_EQ(wtxObjModuleUnload(h, 0, 2, id), kWtxOk);
    EXPECT_EQ(wtxObjModuleFindId(h, 0, "app.out"), kWtxNoId);
    // The id went with the module, so unloading it again or asking for its description fails.
    EXPECT_EQ(wtxObjModuleUnload(h, 0, 2, id), kWtxError);
    EXPECT_EQ(wtxObjModuleInfoGet(h, 0, id), nullptr);
}

TEST_F(WtxTest, LoadTakesAQuotedPathAndRefusesAnUnknownOne) {
    // The quotation marks around the path are not part of the file's name: the world lists it
    // without them. The file has no "undefined" list, which shows as a null list in an otherwise
    // good result.
    WtxLoadResult* load = Load("\"/prj/my dir/lib.o\"");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->undefinedSymbols, nullptr);
    wtxResultFree(h, load);
    EXPECT_NE(wtxObjModuleFindId(h, 0, "lib.o"), kWtxNoId);

    EXPECT_EQ(Load("/prj/none.out"), nullptr);
    EXPECT_EQ(wtxErrGet(h), kWtxErrNoFile);
    EXPECT_STREQ(wtxErrMsgGet(h), "cannot open object file '/prj/none.out'");
}

TEST_F(WtxTest, MemoryIsWrittenOnlyInsideAllocatedBlocks) {
    WtxTargetAddr a = wtxMemAlloc(h, 0, 4);
    ASSERT_NE(a, 0u);
    // Four bytes are the three letters and the terminating zero, which the state keeps as
    // hexadecimal: 61 62 63 00.
    EXPECT_EQ(wtxMemWrite(h, 0, "abc", a, 4, 2), 4u);
    EXPECT_EQ(Server()["memory"][0]["data"], "61626300");
    // A write must fit in the block as a whole. Five bytes into a block of four write nothing, and
    // a + 4 is already the first address past its end.
    EXPECT_EQ(wtxMemWrite(h, 0, "abcde", a, 5, 2), 0u);
    EXPECT_EQ(wtxMemWrite(h, 0, "abc", a + 4, 3, 2), 0u);
    EXPECT_EQ(wtxErrGet(h), kWtxErrNoMemory);

    EXPECT_EQ(wtxMemFree(h, 0, a), kWtxOk);
    EXPECT_EQ(wtxMemWrite(h, 0, "abc", a, 4, 2), 0u);
    // A refused write, even to a freed block, is an ordinary error and leaves the fault list
    // empty. Freeing the same block twice fails as well, but is also recorded as a fault.
    EXPECT_EQ(wtxsim::State()["faults"].size(), 0u);
    EXPECT_EQ(wtxMemFree(h, 0, a), kWtxError);
    EXPECT_EQ(wtxsim::State()["faults"].size(), 1u);
}

TEST_F(WtxTest, AllocationStopsAtTheEndOfTargetMemory) {
    json world = kWorld;
    world["servers"]["tgt"]["nextAddress"] = 4096;
    world["servers"]["tgt"]["memoryEnd"] = 4096 + 64;
    wtxTerminate(h);
    Start(world);
    // The target has 64 bytes left, from 4096 to 4160. The first 60 go out at 4096, yet one more
    // byte is refused although 60 + 1 is below 64: a block takes up more address space than the
    // size asked for.
    EXPECT_EQ(wtxMemAlloc(h, 0, 60), 4096u);
    EXPECT_EQ(wtxMemAlloc(h, 0, 1), 0u);
    EXPECT_EQ(wtxErrGet(h), kWtxErrNoMemory);
}

// The blocks' bytes are kept in the state, which reads at most 64 MiB of them: no more are given out.
TEST_F(WtxTest, AllocationStopsAt64MiBOfBlocksInAll) {
    json world = kWorld;
    // The other server's block holds 32 bytes less than 64 MiB. The session is attached to "tgt",
    // so this also shows that the bound counts the blocks of every server together.
    world["servers"]["other"]["memory"] = json::array({{{"addr", 0}, {"size", (64 << 20) - 32}}});
    wtxTerminate(h);
    Start(world);
    // One byte more than is left is refused and must not count towards the total, as the next call
    // still gets the remaining 32 bytes. After that the bound is reached exactly and a single byte
    // is too much.
    EXPECT_EQ(wtxMemAlloc(h, 0, 33), 0u);
    EXPECT_EQ(wtxErrGet(h), kWtxErrNoMemory);
    EXPECT_NE(wtxMemAlloc(h, 0, 32), 0u);
    EXPECT_EQ(wtxMemAlloc(h, 0, 1), 0u);
}

// Each id names one module or task, also when a state written by hand holds ids above nextAddress;
// a file loaded again replaces the module of its name.
TEST_F(WtxTest, IdsAndModuleNamesStayUnique) {
    json world = kWorld;
    world["servers"]["tgt"]["nextAddress"] = 4096;
    world["servers"]["tgt"]["modules"] = json::array({{{"id", 4096}, {"name", "old.out"}}});
    // Where the first task would go: after the module's id (64 bytes) and text (256 bytes).
    world["servers"]["tgt"]["tasks"] = json::array({{{"id", 4096 + 64 + 64 + 256}}});
    wtxTerminate(h);
    Start(world);
    WtxLoadResult* first = Load("/prj/app.out");
    ASSERT_NE(first, nullptr);
    // The next address, 4096, is already the id of old.out, so the new module gets the next step,
    // 4160. Its text then starts at 4224 and, being 256 bytes long, ends at 4480, which is the id
    // given to the task above.
    EXPECT_EQ(first->moduleId, 4096u + 64);
    WtxContextDesc desc;
    desc.name = "t";
    desc.entry = 16;
    const WtxContextId task = wtxContextCreate(h, &desc);
    EXPECT_NE(task, kWtxNoId);
    // The task can't be given 4480, as a task of that id is already there.
    EXPECT_NE(task, 4096u + 64 + 64 + 256);

    WtxLoadResult* again = Load("/prj/app.out");
    ASSERT_NE(again, nullptr);
    // Loading the file again makes a new module with a new id, and a search by name finds that
    // one. The old module is gone from the server, though the first result must still be freed.
    EXPECT_NE(again->moduleId, first->moduleId);
    EXPECT_EQ(wtxObjModuleFindId(h, 0, "app.out"), again->moduleId);
    wtxResultFree(h, first);
    wtxResultFree(h, again);
    std::vector<std::string> names;
    // The copy needs a name of its own: a loop over Server()["modules"] would refer into a
    // temporary that is destroyed before the first pass.
    const json server = Server();
    for (const json& m : server["modules"])
        names.push_back(m["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"old.out", "app.out"}));
    EXPECT_NO_THROW(wtxsim::Reset(wtxsim::State())); // what the server holds reads again
}

// A started task with one argument in target memory.
struct TaskFixture : WtxTest {
    void SetUp() override {
        WtxTest::SetUp();
        // Three bytes hold "hi" and its terminating zero. The task is given the address of this
        // block, not the text itself.
        arg = wtxMemAlloc(h, 0, 3);
        ASSERT_EQ(wtxMemWrite(h, 0, "hi", arg, 3, 2), 3u);
        WtxContextDesc desc;
        desc.name = "app.out";
        desc.priority = 100;
        desc.options = 1;
        desc.stackSize = 0x10000;
        desc.entry = 0x1234;
        desc.argc = 1;
        // The argument vector is an array of target addresses, here just one. It points at the
        // member, so it stays valid after SetUp has returned.
        desc.argv = &arg;
        ref.contextId = wtxContextCreate(h, &desc);
        ASSERT_NE(ref.contextId, kWtxNoId);
    }
    WtxTargetAddr arg = 0;
    WtxContextRef ref;
};

TEST_F(TaskFixture, TaskReadsItsArgumentsWhenFirstResumedAndEndsWhenKilled) {
    EXPECT_EQ(Server()["tasks"][0]["state"], "created");
    EXPECT_EQ(wtxContextResume(h, &ref), kWtxOk);
    // The text is fetched from target memory at the first resume. Up to then the task holds only
    // the address, so the block must stay allocated and filled until it runs.
    EXPECT_EQ(Server()["tasks"][0]["args"], json::array({"hi"}));
    EXPECT_EQ(Server()["tasks"][0]["state"], "running");
    EXPECT_EQ(wtxContextSuspend(h, &ref), kWtxOk);
    EXPECT_EQ(Server()["tasks"][0]["state"], "suspended");
    EXPECT_EQ(wtxContextKill(h, &ref, 0), kWtxOk);
    EXPECT_EQ(Server()["tasks"].size(), 0u);
    // A killed task is removed from the server, so its id is refused by the calls that accepted it
    // before.
    for (auto call : {wtxContextResume, wtxContextSuspend})
        EXPECT_EQ(call(h, &ref), kWtxError);
    EXPECT_EQ(wtxContextKill(h, &ref, 0), kWtxError);
    EXPECT_EQ(wtxErrGet(h), kWtxErrNoContext);
    // Once the task is gone its argument may be freed.
    EXPECT_EQ(wtxMemFree(h, 0, arg), kWtxOk);
    EXPECT_EQ(wtxsim::State()["faults"].size(), 0u);
}

TEST_F(TaskFixture, FreeingArgumentsOfALivingTaskIsAFault) {
    // Both calls report success, since the misuse shows only in the fault list. The free is
    // recorded because a living task still refers to the block, and the resume because the block
    // is gone when the argument is read.
    EXPECT_EQ(wtxMemFree(h, 0, arg), kWtxOk);
    EXPECT_EQ(wtxContextResume(h, &ref), kWtxOk);
    json faults = wtxsim::State()["faults"];
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_NE(faults[0].get<std::string>().find("may still read its argument"), std::string::npos);
    EXPECT_NE(faults[1].get<std::string>().find("read an argument from unallocated memory"),
              std::string::npos);
}

// Every case starts from a description with a name and an entry address, which is enough to create
// a task, and spoils one thing. A refusal can therefore be put down to that change.
TEST_F(WtxTest, ContextCreationRefusesBadDescriptions) {
    // Holds a single element although one case claims 11 arguments, so that case has to be refused
    // by its count, before the vector is read.
    WtxTargetAddr argv[1] = {0};
    struct Case {
        const char* what;
        std::function<void(WtxContextDesc&)> change;
    } cases[] = {
        {"priority", [](WtxContextDesc& d) { d.priority = 256; }},
        {"type", [](WtxContextDesc& d) { d.contextType = 1; }},
        {"name", [](WtxContextDesc& d) { d.name = nullptr; }},
        {"entry", [](WtxContextDesc& d) { d.entry = 0; }},
        {"argc", [&](WtxContextDesc& d) { d.argc = 11, d.argv = argv; }},
        {"argv", [](WtxContextDesc& d) { d.argc = 1; }},
    };
    for (const Case& c : cases) {
        WtxContextDesc desc;
        desc.name = "t";
        desc.entry = 16;
        c.change(desc);
        EXPECT_EQ(wtxContextCreate(h, &desc), kWtxNoId) << c.what;
        EXPECT_EQ(wtxErrGet(h), kWtxErrBadArgument) << c.what;
    }
}

TEST_F(WtxTest, ResetEmptiesTheTarget) {
    // Puts a module and, with the next line, a block on the target first, so that the empty lists
    // after the reset prove something.
    wtxResultFree(h, Load("/prj/app.out"));
    wtxMemAlloc(h, 0, 8);
    EXPECT_EQ(wtxTargetReset(h), kWtxOk);
    json server = Server();
    EXPECT_EQ(server["resets"], 1);
    EXPECT_TRUE(server["modules"].empty());
    EXPECT_TRUE(server["memory"].empty());
}

TEST_F(WtxTest, RegistryListsEntriesByPatternAndUpdatesKeys) {
    wtxToolDetach(h); // the registry needs no target server
    WtxRegistryEntry* list = wtxInfoQ(h, ".*", "dfwserver", ".*");
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    // One call returns all matches as a linked list in the order of the registry. The entry of
    // type "tgtsvr" is left out, and freeing the head gives back the list.
    for (WtxRegistryEntry* e = list; e != nullptr; e = e->next)
        names.push_back(std::string(e->name) + "=" + e->key);
    EXPECT_EQ(names, (std::vector<std::string>{"dfw1=dfwserver.miport;1;hostip;127.0.0.1",
                                               "dfw2=dfwserver.miport;2"}));
    EXPECT_EQ(wtxResultFree(h, list), kWtxOk);
    // No match and a bad pattern both give null, and the error code tells them apart. A lone "("
    // is not a valid regular expression, so it counts as a bad argument.
    EXPECT_EQ(wtxInfoQ(h, ".*", "nosuch", ".*"), nullptr);
    EXPECT_EQ(wtxErrGet(h), kWtxErrNoEntry);
    EXPECT_EQ(wtxInfoQ(h, "(", ".*", ".*"), nullptr);
    EXPECT_EQ(wtxErrGet(h), kWtxErrBadArgument);

    // This call reports success as a nonzero value and failure as 0, unlike the calls that return
    // kWtxOk or kWtxError.
    EXPECT_NE(wtxRegistryEntryUpdate(h, "dfw2", "k;v", nullptr), 0);
    EXPECT_EQ(wtxsim::State()["registry"][2]["key"], "k;v");
    EXPECT_EQ(wtxRegistryEntryUpdate(h, "nosuch", "k;v", nullptr), 0);
}

TEST_F(WtxTest, RegistryPatternsMatchLongTexts) {
    // A million characters would exhaust the stack of a matcher that recurses once for each
    // character.
    const std::string key(1000000, 'k');
    // Reset changes the world under the open session. The new world has no servers at all, which
    // doesn't matter to registry calls.
    wtxsim::Reset({{"registry", {{{"name", "dfw"}, {"type", "dfwserver"}, {"key", key}}}}});
    WtxRegistryEntry* list = wtxInfoQ(h, ".*", "dfwserver", ".*");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->key, key);
    EXPECT_EQ(list->next, nullptr);
    EXPECT_EQ(wtxResultFree(h, list), kWtxOk);
}

TEST_F(WtxTest, RegistryUpdateMustReachTheServedRegistryHost) {
    json world = kWorld;
    world["registryHost"] = "reghost";
    wtxTerminate(h);
    Start(world);
    // An update that names a host other than the one in the state is refused. An empty host name
    // is accepted, like the null one used when the world names no registry host.
    EXPECT_EQ(wtxRegistryEntryUpdate(h, "dfw1", "x", "otherhost"), 0);
    EXPECT_NE(wtxRegistryEntryUpdate(h, "dfw1", "x", "reghost"), 0);
    EXPECT_NE(wtxRegistryEntryUpdate(h, "dfw1", "y", ""), 0);
}

// Every call that can fail gives its failure value when the state asks for a failure.
TEST_F(WtxTest, EveryCallCanBeMadeToFail) {
    WtxModuleFile file;
    file.path = "/prj/app.out";
    WtxSymbolQuery query;
    query.name = "main";
    // A null result is a failure; any other is given back at once.
    auto none = [&](void* result) { return result == nullptr || (wtxResultFree(h, result), false); };
    WtxContextRef ref;
    // Creates a new task at each use, since a kill removes the one it is given. If the creation
    // itself fails, ref holds kWtxNoId, which is what the wtxContextCreate case looks for.
    auto task = [&] {
        WtxContextDesc desc;
        desc.name = "t";
        desc.entry = 16;
        ref.contextId = wtxContextCreate(h, &desc);
        return &ref;
    };
    // The id is looked up by name each time, because every load gives the module a new one.
    auto module = [&] { return wtxObjModuleFindId(h, 0, "app.out"); };
    struct Case {
        // The call whose failure is asked for. It has to be the last wtx call that the function
        // below makes when it fails, so that the error read afterwards belongs to it.
        const char* call;
        std::function<bool()> failed; // runs the call; true when it gave its failure value
    } cases[] = {
        {"wtxToolAttach", [&] { return wtxToolAttach(h, "tgt", "x") == kWtxError; }},
        {"wtxTargetAttach", [&] { return wtxTargetAttach(h) == kWtxError; }},
        {"wtxTimeoutSet", [&] { return wtxTimeoutSet(h, 5) == kWtxError; }},
        {"wtxTargetCpuTypeGet", [&] { return wtxTargetCpuTypeGet(h) == -1; }},
        {"wtxTargetHasFppGet", [&] { return wtxTargetHasFppGet(h) == 0; }},
        {"wtxObjModuleLoad", [&] { return none(wtxObjModuleLoad(h, 0, &file, 0)); }},
        {"wtxObjModuleFindId", [&] { return module() == kWtxNoId; }},
        {"wtxObjModuleInfoGet", [&] { return none(wtxObjModuleInfoGet(h, 0, module())); }},
        {"wtxSymFind", [&] { return none(wtxSymFind(h, &query)); }},
        {"wtxObjModuleUnload", [&] { return wtxObjModuleUnload(h, 0, 2, module()) == kWtxError; }},
        {"wtxMemAlloc", [&] { return wtxMemAlloc(h, 0, 8) == 0; }},
        {"wtxMemWrite", [&] { return wtxMemWrite(h, 0, "x", wtxMemAlloc(h, 0, 8), 2, 2) == 0; }},
        {"wtxMemFree", [&] { return wtxMemFree(h, 0, wtxMemAlloc(h, 0, 8)) == kWtxError; }},
        {"wtxContextCreate", [&] { return task()->contextId == kWtxNoId; }},
        {"wtxContextResume", [&] { return wtxContextResume(h, task()) == kWtxError; }},
        {"wtxContextSuspend", [&] { return wtxContextSuspend(h, task()) == kWtxError; }},
        {"wtxContextKill", [&] { return wtxContextKill(h, task(), 0) == kWtxError; }},
        {"wtxInfoQ", [&] { return none(wtxInfoQ(h, ".*", "dfwserver", ".*")); }},
        {"wtxRegistryEntryUpdate", [&] { return wtxRegistryEntryUpdate(h, "dfw1", "k", nullptr) == 0; }},
        {"wtxResultFree", [&] { return wtxResultFree(h, wtxInfoQ(h, ".*", ".*", ".*")) == kWtxError; }},
        {"wtxTargetReset", [&] { return wtxTargetReset(h) == kWtxError; }},
        {"wtxToolDetach", [&] { return wtxToolDetach(h) == kWtxError; }}, // last: it leaves no server
    };
    for (const Case& c : cases) {
        // Every run loads the module again, so the module calls have one to work on.
        json world = wtxsim::State();
        // Replaces the failure left by the previous case but keeps the rest of the state. The
        // session stays open and attached across the Reset, so no case has to attach again.
        world["failures"] =
            json::array({{{"call", c.call}, {"after", 1}, {"times", 1}, {"message", "boom"}}});
        wtxsim::Reset(world);
        // The first run succeeds (after: 1), the second fails (times: 1), the third succeeds.
        for (bool fails : {false, true, false}) {
            // Loading and freeing are left out for the two calls they consist of. They would count
            // towards "after" and "times" there and move the failure to another run.
            if (std::string(c.call) != "wtxObjModuleLoad" && std::string(c.call) != "wtxResultFree")
                wtxResultFree(h, wtxObjModuleLoad(h, 0, &file, 0));
            // The detach case loses its server in the first run. Its second run still fails with
            // the injected error, and its third succeeds although nothing is attached.
            EXPECT_EQ(c.failed(), fails) << c.call;
            if (fails) {
                EXPECT_EQ(wtxErrGet(h), kWtxErrInjected) << c.call;
                EXPECT_STREQ(wtxErrMsgGet(h), "boom") << c.call;
            }
        }
    }
    EXPECT_EQ(wtxsim::OpenResults(), 0u);
}

TEST_F(WtxTest, InitializeAndTerminateCanBeMadeToFail) {
    wtxTerminate(h);
    h = nullptr;
    // Neither entry has an "after", so the first matching call already fails. Without a "message",
    // the error text is the name of the call followed by "failed".
    wtxsim::Reset({{"failures", {{{"call", "wtxInitialize"}}, {{"call", "wtxTerminate"}, {"times", 1}}}}});
    HWTX other = nullptr;
    EXPECT_EQ(wtxInitialize(&other), kWtxError);
    EXPECT_STREQ(wtxErrMsgGet(nullptr), "wtxInitialize failed");
    json world = wtxsim::State();
    // Removes the entry for wtxInitialize, which comes first, so that a session can be opened. The
    // one for wtxTerminate stays.
    world["failures"].erase(0);
    wtxsim::Reset(world);
    ASSERT_EQ(wtxInitialize(&other), kWtxOk);
    EXPECT_EQ(wtxTerminate(other), kWtxError);
    EXPECT_EQ(wtxsim::OpenSessions(), 0u); // the session ended all the same
}

TEST_F(WtxTest, LogRecordsCallsWhenAsked) {
    json world = kWorld;
    // Calls are recorded when the state has a "log" list, even an empty one. The old session is
    // ended before the Reset in Start, so its wtxTerminate is not in the new log.
    world["log"] = json::array();
    wtxTerminate(h);
    Start(world);
    wtxTimeoutSet(h, 7);
    EXPECT_EQ(wtxsim::State()["log"],
              json::array({"wtxInitialize", "wtxToolAttach tgt VeskelHY", "wtxTimeoutSet 7"}));
}

TEST(WtxState, MalformedDocumentsNameTheKeyAtFault) {
    struct Case {
        const char* document;
        // The whole text is compared. It starts with the path to the value at fault, with list
        // positions counted from 0. Keys are joined with "/" and left as they are, so the key "/a"
        // under "files" gives "files//a".
        const char* message;
    } cases[] = {
        {R"({"server": {}})", "server: unknown key"},
        {R"({"servers": {"t": {"cpu": "ppc"}}})", "servers/t/cpu: expected an integer"},
        {R"({"servers": {"t": {"nextAddress": -1}}})",
         "servers/t/nextAddress: expected a 32-bit unsigned integer"},
        {R"({"servers": {"t": {"nextAddress": 4294967296}}})",
         "servers/t/nextAddress: expected a 32-bit unsigned integer"},
        {R"({"servers": {"t": {"modules": [{"name": "m"}]}}})", "servers/t/modules/0/id: missing"},
        {R"({"servers": {"t": {"tasks": [{"id": 1, "state": "gone"}]}}})",
         "servers/t/tasks/0/state: expected \"created\", \"running\" or \"suspended\""},
        {R"({"servers": {"t": {"memory": [{"addr": 1, "size": 2, "data": "zz00"}]}}})",
         "servers/t/memory/0/data: not hexadecimal"},
        {R"({"servers": {"t": {"memory": [{"addr": 1, "size": 2, "data": "00"}]}}})",
         "servers/t/memory/0/data: expected 2 bytes in hexadecimal"},
        {R"({"servers": {"t": {"memory": [{"addr": 0, "size": 4294967295}]}}})",
         "servers/t/memory/0/size: the blocks hold more than the simulator keeps (64 MiB in all)"},
        {R"({"files": {"/a": {"symbols": {"main": "x"}}}})",
         "files//a/symbols/main: expected a 32-bit unsigned integer"},
        {R"({"servers": {"t": {"tasks": [{"id": 1}, {"id": 2}, {"id": 1}]}}})",
         "servers/t/tasks/2/id: a second task of this id"},
        {R"({"servers": {"t": {"modules": [{"id": 1, "name": "a.out"}, {"id": 2, "name": "a.out"}]}}})",
         "servers/t/modules/1/name: a second module of this name"},
        {R"({"servers": {"t": {"modules": [{"id": 1, "name": "a.out"}, {"id": 1, "name": "b.out"}]}}})",
         "servers/t/modules/1/id: a second module of this id"},
        {R"({"registry": [{"name": "x"}]})", "registry/0/type: missing"},
        {R"({"failures": [{"call": "wtxNothing"}]})", "failures/0/call: no call named \"wtxNothing\""},
        {R"([])", "(document): expected an object"},
    };
    for (const Case& c : cases) {
        try {
            // The documents are all valid JSON, so parsing them succeeds and the StateError comes
            // from Reset.
            wtxsim::Reset(json::parse(c.document));
            ADD_FAILURE() << "accepted " << c.document;
        } catch (const wtxsim::StateError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.document;
        }
    }
}

// Every block's bytes are kept, so the blocks of a document are bounded in all, across servers.
TEST(WtxState, BlocksHoldAtMost64MiBInAll) {
    // Builds a document with two servers that have one block each. The blocks give a size and no
    // data, so the bound is checked against sizes alone.
    auto blocks = [](std::uint32_t first, std::uint32_t second) {
        return json{{"servers",
                     {{"a", {{"memory", {{{"addr", 0}, {"size", first}}}}}},
                      {"b", {{"memory", {{{"addr", 0}, {"size", second}}}}}}}}};
    };
    EXPECT_NO_THROW(wtxsim::Reset(blocks(32 << 20, 32 << 20)));
    // Twice 32 MiB is exactly 64 MiB and was accepted above; one byte more is refused, though
    // neither block is too large by itself.
    EXPECT_THROW(wtxsim::Reset(blocks(32 << 20, (32 << 20) + 1)), wtxsim::StateError);
    // Drops the large blocks, so that later tests don't carry them along.
    wtxsim::Reset(json::object());
}

// Texts that are not UTF-8 are kept in the document losslessly; UTF-8 text stays as it is.
TEST(WtxState, BytesThatAreNotUtf8AreEscapedLosslessly) {
    // A byte that is not part of valid UTF-8 becomes the code point U+F700 plus its value: 0xE9
    // turns into U+F7E9, written as EF 9F A9. Text that already holds such a code point has its
    // three bytes escaped one by one; otherwise unescaping would turn it into a single byte.
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"abc", "abc"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"caf\xe9", "caf\xef\x9f\xa9"},                                           // Latin-1: U+F7E9
        {"\xff\x80", "\xef\x9f\xbf\xef\x9e\x80"},                                 // U+F7FF U+F780
        {"\xc3", "\xef\x9f\x83"},                                                 // a sequence cut short
        {"\xc0\xaf", "\xef\x9f\x80\xef\x9e\xaf"},                                 // an overlong form
        {"\xed\xa0\x80", "\xef\x9f\xad\xef\x9e\xa0\xef\x9e\x80"},                 // a surrogate
        {"\xf4\x90\x80\x80", "\xef\x9f\xb4\xef\x9e\x90\xef\x9e\x80\xef\x9e\x80"}, // beyond U+10FFFF
        {"\xef\x9e\x80", "\xef\x9f\xaf\xef\x9e\x9e\xef\x9e\x80"}, // U+F780 itself: its three bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wtxsim::EscapeBytes(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(wtxsim::UnescapeBytes(c.text), c.bytes) << c.bytes;
    }
    std::string every;
    // Takes in every byte value, the zero byte too, so the functions must go by the string's
    // length. The string is doubled below so that 0xFF is also followed by another byte.
    for (int b = 0; b < 256; ++b)
        every += static_cast<char>(b);
    EXPECT_EQ(wtxsim::UnescapeBytes(wtxsim::EscapeBytes(every + every)), every + every);
}

// The state file: read by wtxInitialize, written back after each call.
class WtxStateFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time from sharing a file.
        path = std::filesystem::temp_directory_path() / ("wtxsim-" + std::to_string(getpid()) + ".json");
        setenv("WTXSIM_STATE", path.c_str(), 1);
        wtxsim::Reset(json::object());
    }
    void TearDown() override {
        unsetenv("WTXSIM_STATE");
        // Removes a link itself and not the file it names, so tests that make further files remove
        // those themselves.
        std::filesystem::remove(path);
    }
    // The stream is a temporary, so the text is flushed and the file closed before the next
    // statement can read it.
    void Write(const std::string& text) { std::ofstream(path) << text; }
    // Reads the file and not the copy held in the process, and throws if it isn't valid JSON.
    json Read() { return json::parse(std::ifstream(path)); }

    std::filesystem::path path;
};

TEST_F(WtxStateFile, ChangesPersistAcrossSessions) {
    Write(kWorld.dump());
    HWTX h = nullptr;
    ASSERT_EQ(wtxInitialize(&h), kWtxOk);
    ASSERT_EQ(wtxToolAttach(h, "tgt", "VeskelHY"), kWtxOk);
    WtxModuleFile file;
    file.path = "/prj/app.out";
    wtxResultFree(h, wtxObjModuleLoad(h, 0, &file, 0));
    wtxTerminate(h);
    // The session has ended, so this checks what reached the file.
    EXPECT_EQ(Read()["servers"]["tgt"]["modules"][0]["name"], "app.out");

    wtxsim::Reset(json::object()); // forget the process's copy: the next session reads the file
    ASSERT_EQ(wtxInitialize(&h), kWtxOk);
    ASSERT_EQ(wtxToolAttach(h, "tgt", "VeskelHY"), kWtxOk);
    EXPECT_NE(wtxObjModuleFindId(h, 0, "app.out"), kWtxNoId);
    wtxTerminate(h);
}

TEST_F(WtxStateFile, MissingOrMalformedFileFailsInitializeWithItsReason) {
    // Serves as a marker that is recognised by its address, so the table must use this constant
    // and not another literal with the same text.
    constexpr const char* kFolder = ""; // a folder in the file's place
    struct Case {
        const char* content; // null: no file
        const char* message;
    } cases[] = {
        {nullptr, "cannot read the target-server state file"},
        {"{ not json", "is not JSON"},
        {R"({"servers": {"t": {"cpu": true}}})", "is malformed: servers/t/cpu: expected an integer"},
        // A key given twice is not read as one of them: the file would be written back without it.
        {R"({"servers": {"t": {"resets": 1}, "u": {}, "t": {}}})",
         "is malformed: servers/t: a second key of this name"},
        {R"({"files": {"/a": {"symbols": {"main": 1, "init": 2, "main": 3}}}})",
         "is malformed: files//a/symbols/main: a second key of this name"},
        {R"({"servers": {"t": {"tasks": [{"id": 1}, {"id": 2, "name": "x", "id": 1}]}}})",
         "is malformed: servers/t/tasks/1/id: a second key of this name"},
        {R"({"log": [], "registry": [[], {"a": [1, {"b": 2}]}], "log": []})",
         "is malformed: log: a second key of this name"},
        {kFolder, "cannot read the target-server state file"},
    };
    for (const Case& c : cases) {
        // The previous case may have left a file or a folder here.
        std::filesystem::remove_all(path);
        // Compares pointers, not texts. This has to come before the test for null, as the marker
        // is a pointer like any other content.
        if (c.content == kFolder)
            std::filesystem::create_directory(path);
        else if (c.content)
            Write(c.content);
        HWTX h = nullptr;
        EXPECT_EQ(wtxInitialize(&h), kWtxError);
        EXPECT_EQ(wtxErrGet(nullptr), kWtxErrState);
        EXPECT_NE(std::string(wtxErrMsgGet(nullptr)).find(c.message), std::string::npos)
            << wtxErrMsgGet(nullptr);
        // The message must also name the file, so that the user knows which one to look at.
        EXPECT_NE(std::string(wtxErrMsgGet(nullptr)).find(path.string()), std::string::npos);
        if (c.content && c.content != kFolder) {
            std::ifstream in(path);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.content); // never overwritten
        }
    }
}

// Names, paths and arguments that are not UTF-8 are written to the file and read back unchanged.
TEST_F(WtxStateFile, TextsThatAreNotUtf8SurviveTheFile) {
    json world = kWorld;
    // The key has to be escaped by hand because dump() refuses strings that are not UTF-8. The wtx
    // calls below are given the raw bytes instead.
    world["files"][wtxsim::EscapeBytes("/prj/caf\xe9.out")] = {{"symbols", {{"rtsMain", 0}}}};
    world["log"] = json::array();
    Write(world.dump());
    HWTX h = nullptr;
    ASSERT_EQ(wtxInitialize(&h), kWtxOk);
    // Fails, as there is no such server, but puts a raw 0xFE byte into the log, which must not
    // spoil the file either.
    EXPECT_EQ(wtxToolAttach(h, "tgt\xfe", "VeskelHY"), kWtxError); // logged with its name
    ASSERT_EQ(wtxToolAttach(h, "tgt", "VeskelHY"), kWtxOk);
    WtxModuleFile file;
    file.path = "/prj/caf\xe9.out";
    WtxLoadResult* load = wtxObjModuleLoad(h, 0, &file, 0);
    ASSERT_NE(load, nullptr) << wtxErrMsgGet(h);
    wtxResultFree(h, load);
    WtxTargetAddr block = wtxMemAlloc(h, 0, 3);
    // Three bytes are written: 0xFF, 0xFE and the zero that ends the argument. The task reads them
    // when it is resumed below.
    ASSERT_EQ(wtxMemWrite(h, 0, "\xff\xfe", block, 3, 0), 3u);
    WtxContextDesc desc;
    desc.name = "task\xff";
    desc.entry = 16;
    desc.argc = 1;
    desc.argv = &block;
    WtxContextRef ref;
    ref.contextId = wtxContextCreate(h, &desc);
    ASSERT_EQ(wtxContextResume(h, &ref), kWtxOk) << wtxErrMsgGet(h);
    wtxTerminate(h);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
    const json written = Read(); // valid JSON
    EXPECT_EQ(written["servers"]["tgt"]["tasks"][0]["args"][0], wtxsim::EscapeBytes("\xff\xfe"));

    wtxsim::Reset(json::object()); // the next session reads the file
    ASSERT_EQ(wtxInitialize(&h), kWtxOk);
    ASSERT_EQ(wtxToolAttach(h, "tgt", "VeskelHY"), kWtxOk);
    EXPECT_NE(wtxObjModuleFindId(h, 0, "caf\xe9.out"), kWtxNoId);
    wtxTerminate(h);
    // What the second session read from the file equals what the first one wrote, so nothing is
    // escaped twice or lost on the way.
    EXPECT_EQ(wtxsim::State()["servers"], written["servers"]);
}

// A state file that names no regular file, or one past the bound of what is read, fails
// wtxInitialize at once with the reason, and is left as it was.
TEST_F(WtxStateFile, WhatIsNoRegularFileOrTooLargeIsRefused) {
    // The second name, used by the links that lead nowhere or in a circle. TearDown doesn't know
    // it, so the test removes it at the end.
    const std::filesystem::path other = path.string() + ".other";
    const struct {
        const char* name;
        // Puts the object of the case at the path. Opening a pipe that has no writer can block,
        // and /dev/zero has no end, so a plain open and read would hang instead of failing.
        std::function<void()> make;
        const char* message;
    } cases[] = {
        {"a pipe without a writer", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
        {"a device, through a link", [&] { std::filesystem::create_symlink("/dev/zero", path); },
         "not a regular file"},
        {"past 256 MiB",
         [&] {
             // Grows a valid document to 268435457 bytes, one more than 256 MiB, so it is the size
             // that gets it refused.
             Write("{}");
             std::filesystem::resize_file(path, (std::uintmax_t{256} << 20) + 1); // sparse: no disk
         },
         "larger than 256 MiB"},
        {"a link that leads nowhere", [&] { std::filesystem::create_symlink(other, path); },
         "No such file or directory"},
        {"a loop of links",
         [&] {
             std::filesystem::create_symlink(other, path);
             std::filesystem::create_symlink(path, other);
         },
         "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        std::filesystem::remove(other);
        c.make();
        // Looks at the path without following a link, so that a link replaced by a regular file
        // would be noticed.
        const auto before = std::filesystem::symlink_status(path).type();
        wtxsim::Reset(json::object());
        HWTX h = nullptr;
        EXPECT_EQ(wtxInitialize(&h), kWtxError);
        EXPECT_EQ(wtxErrGet(nullptr), kWtxErrState);
        const std::string message = wtxErrMsgGet(nullptr);
        EXPECT_NE(message.find("cannot read the target-server state file '" + path.string() + "'"),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), before);
        EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
    }
    std::filesystem::remove(other);
}

// A process that holds the state file's lock for ever (stopped, or hung) holds no call longer than
// the bound: the call fails with the reason, and the next one after the lock is given back works.
TEST_F(WtxStateFile, AHeldLockIsWaitedForNoLongerThanTheBound) {
    Write(kWorld.dump());
    // Shortens the wait to 200 ms, so that the test needn't sit through a longer one.
    setenv("VESKELHY_WTX_LOCK_MS", "200", 1);
    // A lock of its own, as another process's, on the file as it is now: every call writes a new one.
    auto hold = [this] {
        // A flock lock belongs to the open file description, so a separate open() conflicts with
        // the simulator's own lock even within one process. Closing the descriptor gives the lock
        // back.
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(flock(fd, LOCK_EX), 0);
        return fd;
    };
    int holder = hold();
    HWTX h = nullptr;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(wtxInitialize(&h), kWtxError);
    auto waited = std::chrono::steady_clock::now() - start;
    // The lower limit proves that the call did wait for the lock. The upper one is generous, to
    // allow for a slow machine.
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_EQ(wtxErrGet(nullptr), kWtxErrState);
    EXPECT_EQ(std::string(wtxErrMsgGet(nullptr)), "the target-server state file '" + path.string() +
                                                      "' is locked: held by another process for longer "
                                                      "than 200 ms");
    close(holder);
    ASSERT_EQ(wtxInitialize(&h), kWtxOk);
    ASSERT_EQ(wtxToolAttach(h, "tgt", "VeskelHY"), kWtxOk);

    // The session's own time-out bounds the wait when it is shorter.
    setenv("VESKELHY_WTX_LOCK_MS", "60000", 1);
    wtxTerminate(h);
    ASSERT_EQ(wtxInitialize(&h), kWtxOk); // reads the bound again: no session was open
    ASSERT_EQ(wtxToolAttach(h, "tgt", "VeskelHY"), kWtxOk);
    // The time-out is in seconds: 1 gives 1000 ms, which is less than the 60000 ms above and
    // therefore decides.
    ASSERT_EQ(wtxTimeoutSet(h, 1), kWtxOk);
    // Taken after wtxTimeoutSet, which also replaces the file: a lock taken earlier would sit on
    // the old file and hold up nobody.
    holder = hold();
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(wtxTargetReset(h), kWtxError);
    waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::seconds(1));
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_NE(std::string(wtxErrMsgGet(h)).find("longer than 1000 ms"), std::string::npos) << wtxErrMsgGet(h);
    close(holder);
    // The session has survived the failed call and works again without a new attach.
    EXPECT_EQ(wtxTargetReset(h), kWtxOk);
    wtxTerminate(h);
    // The variable would otherwise remain set for the tests that follow in this process.
    unsetenv("VESKELHY_WTX_LOCK_MS");
}

// A state file that is a symbolic link stays one: the file it names is read and replaced.
TEST_F(WtxStateFile, ALinkIsWrittenThroughToTheFileItNames) {
    const std::filesystem::path target = path.string() + ".target";
    std::ofstream(target) << kWorld.dump();
    // The file is replaced by a new one, so its permissions have to be carried over. They are
    // compared again at the end.
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    std::filesystem::create_symlink(target.filename(), path); // relative to the link's folder
    HWTX h = nullptr;
    ASSERT_EQ(wtxInitialize(&h), kWtxOk) << wtxErrMsgGet(h);
    ASSERT_EQ(wtxToolAttach(h, "tgt", "VeskelHY"), kWtxOk);
    WtxModuleFile file;
    file.path = "/prj/app.out";
    wtxResultFree(h, wtxObjModuleLoad(h, 0, &file, 0));
    wtxTerminate(h);

    // The link still holds the same relative name, so it was neither replaced by a file nor
    // rewritten.
    EXPECT_EQ(std::filesystem::read_symlink(path), target.filename());
    EXPECT_EQ(json::parse(std::ifstream(target))["servers"]["tgt"]["modules"][0]["name"], "app.out");
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".tmp"));
    // TearDown removes the link at the path, not the file it leads to.
    std::filesystem::remove(target);
}

// Runs at the same time, each in a process of its own, take turns at the state file: every task
// that a run created is in the file, each with an id of its own, and every call is logged.
TEST_F(WtxStateFile, RunsAtTheSameTimeLoseNothing) {
    constexpr int kRuns = 3, kTasksPerRun = 4;
    json world = kWorld;
    world["log"] = json::array();
    Write(world.dump());
    // Works as a starting gun: nothing is written to the pipe, and the reads return when its last
    // write end is closed.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> runs;
    for (int r = 0; r < kRuns; ++r) {
        const pid_t pid = fork();
        if (pid == 0) {
            // The child inherits a write end of its own. Unless it closes it, its read below would
            // never see the end of the pipe.
            close(start[1]);
            char go;
            (void)!read(start[0], &go, 1); // every run begins when the pipe closes
            int failures = 0;
            for (int t = 0; t < kTasksPerRun; ++t) {
                // Opens a new session for every task, so the runs have many chances to get in
                // between each other.
                HWTX h = nullptr;
                failures += wtxInitialize(&h) != kWtxOk;
                failures += wtxToolAttach(h, "tgt", "VeskelHY") != kWtxOk;
                WtxContextDesc desc;
                desc.name = "t";
                desc.entry = 16;
                failures += wtxContextCreate(h, &desc) == kWtxNoId;
                failures += wtxTerminate(h) != kWtxOk;
            }
            // Failures are counted and passed on as the exit status, since a failed expectation in
            // the child would not reach the parent's test result. _exit leaves without running the
            // exit handlers and flushing the buffers copied from the parent.
            _exit(failures == 0 ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        runs.push_back(pid);
    }
    close(start[0]);
    // Closes the last write end, which lets the waiting children go at the same moment.
    close(start[1]);
    for (pid_t pid : runs) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const json state = Read();
    // Equal ids collapse in a set, so 12 entries for 3 runs of 4 tasks show that no id was given
    // twice.
    std::set<WtxContextId> ids;
    for (const json& task : state["servers"]["tgt"]["tasks"])
        ids.insert(task["id"].get<WtxContextId>());
    EXPECT_EQ(state["servers"]["tgt"]["tasks"].size(), std::size_t{kRuns * kTasksPerRun});
    EXPECT_EQ(ids.size(), std::size_t{kRuns * kTasksPerRun});
    // Each task takes four logged calls (initialize, attach, create and terminate), so 12 tasks
    // make 48 lines.
    EXPECT_EQ(state["log"].size(), std::size_t{kRuns * kTasksPerRun * 4});
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
}

// A call whose change cannot be written to the file fails with the state error and changes nothing,
// in the process or in the file; no temporary file is left behind.
TEST_F(WtxStateFile, FailedWriteChangesNothing) {
    Write(kWorld.dump());
    HWTX h = nullptr;
    ASSERT_EQ(wtxInitialize(&h), kWtxOk);
    ASSERT_EQ(wtxToolAttach(h, "tgt", "VeskelHY"), kWtxOk);
    const json before = wtxsim::State();
    // Keeps the exact bytes, as the file must stay untouched and not merely mean the same.
    const std::string text = [&] {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const std::filesystem::path temp = path.string() + ".tmp";
    // A folder of that name can't be opened for writing, which makes the write fail even for a
    // user whom permissions don't stop.
    std::filesystem::create_directory(temp); // in the way of the temporary file
    WtxModuleFile file;
    file.path = "/prj/app.out";
    EXPECT_EQ(wtxObjModuleLoad(h, 0, &file, 0), nullptr);
    EXPECT_EQ(wtxErrGet(h), kWtxErrState);
    EXPECT_NE(std::string(wtxErrMsgGet(h)).find(temp.string()), std::string::npos) << wtxErrMsgGet(h);
    // The load failed as a whole, so no result is left that the caller would have to free.
    EXPECT_EQ(wtxsim::OpenResults(), 0u);
    EXPECT_EQ(wtxsim::State(), before);
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);

    std::filesystem::remove(temp);
    // With the obstacle gone, the same load succeeds in the same session, so the failure has left
    // nothing behind that blocks later calls.
    WtxLoadResult* load = wtxObjModuleLoad(h, 0, &file, 0);
    EXPECT_NE(load, nullptr);
    wtxResultFree(h, load);
    wtxTerminate(h);
    EXPECT_FALSE(std::filesystem::exists(temp));
}

} // namespace
