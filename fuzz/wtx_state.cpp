// Loads a WTXSIM_STATE file from arbitrary text. A malformed file (duplicate ids or module names
// included) must make wtxInitialize fail with the state error and leave no session open. A file that
// loads must list its registry the way the debugger-framework client asks for it, and must serve the
// calls the tools make on its first target server, each of which writes the state back to the file:
// what is written (texts that are not UTF-8 included, a module loaded twice, new tasks beside those of
// the file) must read again as the state the simulator holds, with no temporary file left. The state
// file is a symbolic link, which must stay one: the file it names is what is read and replaced.
#include "Check.h"
#include "wtx/wtx.h"
#include "wtx/wtxsim.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string g_folder;

// The link that WTXSIM_STATE names, to the file "target.json" beside it.
const char* StateFile() {
    static std::string file = [] {
        char folder[] = "/tmp/vhy_fuzz_wtx_XXXXXX";
        FUZZ_CHECK(mkdtemp(folder) != nullptr);
        g_folder = folder;
        const std::string link = g_folder + "/state.json";
        FUZZ_CHECK(symlink("target.json", link.c_str()) == 0);
        return link;
    }();
    return file.c_str();
}

// The calls of taskpilot, in memory, on the first server and the first files of the state.
void Exercise(const nlohmann::json& state) {
    HWTX h = nullptr;
    if (wtxInitialize(&h) != kWtxOk)
        return;
    const nlohmann::json& servers = state["servers"];
    wtxToolAttach(h, "\xfe\xff", "fuzz\xc3"); // not UTF-8: logged when the state keeps a log
    if (!servers.empty() && wtxToolAttach(h, servers.begin().key().c_str(), "fuzz") == kWtxOk) {
        wtxTargetAttach(h);
        wtxTargetCpuTypeGet(h);
        wtxTargetHasFppGet(h);
        int files = 0;
        for (const auto& [path, file] : state["files"].items()) {
            if (++files > 3)
                break;
            WtxModuleFile module;
            module.path = path.c_str();
            module.loadFlags = 6;
            if (WtxLoadResult* load = wtxObjModuleLoad(h, 0, &module, 0)) {
                // Loaded again, the module of its name is replaced, never doubled.
                if (WtxLoadResult* again = wtxObjModuleLoad(h, 0, &module, 0))
                    wtxResultFree(h, again);
                WtxSymbolQuery query;
                query.name = "rtsMain";
                query.moduleId = load->moduleId;
                if (WtxSymbol* symbol = wtxSymFind(h, &query))
                    wtxResultFree(h, symbol);
                if (WtxModuleInfo* info = wtxObjModuleInfoGet(h, 0, load->moduleId))
                    wtxResultFree(h, info);
                wtxObjModuleUnload(h, 0, 2, load->moduleId);
                wtxResultFree(h, load);
            }
        }
        for (const nlohmann::json& task : servers.begin().value()["tasks"]) {
            WtxContextRef ref;
            ref.contextId = task["id"].get<WtxContextId>();
            wtxContextResume(h, &ref);
            wtxContextSuspend(h, &ref);
            wtxContextKill(h, &ref, 0);
        }
        WtxTargetAddr block = wtxMemAlloc(h, 0, 4);
        if (block != 0) {
            wtxMemWrite(h, 0, "a\xff\x80", block, 4, 0);
            WtxContextDesc desc;
            desc.name = "fuzz\xef\x9e\x80";
            desc.entry = 16;
            desc.argc = 1;
            desc.argv = &block;
            WtxContextRef ref;
            ref.contextId = wtxContextCreate(h, &desc);
            wtxContextResume(h, &ref);
            wtxContextKill(h, &ref, 0);
            wtxMemFree(h, 0, block);
        }
        wtxTargetReset(h);
    }
    wtxTerminate(h);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* file = StateFile();
    std::FILE* out = std::fopen(file, "wb");
    FUZZ_CHECK(out != nullptr);
    FUZZ_CHECK(std::fwrite(data, 1, size, out) == size);
    std::fclose(out);

    setenv("WTXSIM_STATE", file, 1);
    HWTX handle = nullptr;
    if (wtxInitialize(&handle) != kWtxOk) {
        FUZZ_CHECK(handle == nullptr && wtxsim::OpenSessions() == 0);
        const int error = wtxErrGet(nullptr);
        FUZZ_CHECK(error == kWtxErrState || error == kWtxErrInjected);
        return 0;
    }
    if (WtxRegistryEntry* entries = wtxInfoQ(handle, ".*", "dfwserver", ".*"))
        wtxResultFree(handle, entries);
    wtxTerminate(handle);
    FUZZ_CHECK(wtxsim::OpenSessions() == 0 && wtxsim::OpenResults() == 0);

    // The tools' calls, each written back to the file; the next session reads the file again.
    const nlohmann::json state = wtxsim::State();
    Exercise(state);
    FUZZ_CHECK(wtxsim::OpenSessions() == 0 && wtxsim::OpenResults() == 0);
    struct stat link {};
    FUZZ_CHECK(lstat(file, &link) == 0 && S_ISLNK(link.st_mode));
    FUZZ_CHECK(access((g_folder + "/target.json.tmp").c_str(), F_OK) != 0);
    const nlohmann::json written = nlohmann::json::parse(std::ifstream(file));
    FUZZ_CHECK(written == wtxsim::State());
    wtxsim::Reset(written);
    FUZZ_CHECK(wtxsim::State() == written);
    unsetenv("WTXSIM_STATE");
    return 0;
}
