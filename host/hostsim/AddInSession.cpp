#include "AddInSession.h"

#include "PublishDriver.h"
#include "SimHost.h"
#include "win/module.h"
#include "win/registry.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>
#include <utility>

namespace {

constexpr char kProgId[] = "VHYPlexivo.VHYXOInterface";
constexpr DISPID kShowDialog = 1;
constexpr char kAddInFile[] = "veskelhyplexivo.so";
constexpr char kAddInName[] = "VeskelHY Plexivo";

extern "C" {
typedef HRESULT (*ServerFunction)();
typedef HRESULT (*GetClassObjectFunction)(REFCLSID clsid, REFIID iid, void** object);
}

std::string Hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// The system's text of a failure code, or the code itself.
std::string Describe(HRESULT hr) {
    const std::string text = SystemMessageText(hr);
    return text.empty() ? Hex(hr) : text + " (" + Hex(hr) + ")";
}

// A loaded library, unloaded at the end.
class Library {
public:
    explicit Library(std::string path) : path_(std::move(path)), module_(LoadLibrary(path_.c_str())) {
        if (!module_) {
            throw AddInFailure("cannot load the add-in \"" + path_ + "\": " + LastLoadError());
        }
    }
    ~Library() { FreeLibrary(module_); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    template <typename Function>
    Function Export(const char* name) const {
        if (void* symbol = GetProcAddress(module_, name)) {
            return reinterpret_cast<Function>(symbol);
        }
        throw AddInFailure("\"" + path_ + "\" does not export " + name);
    }

private:
    std::string path_;
    HMODULE module_;
};

// Releases an interface pointer at the end.
template <typename Interface>
struct Held {
    ~Held() {
        if (pointer) {
            pointer->Release();
        }
    }
    Interface* pointer = nullptr;
};

} // namespace

std::string DefaultAddIn() {
    const std::string program = ModuleFileName(nullptr);
    return program.substr(0, program.rfind('/') + 1) + kAddInFile;
}

void RegisterAddIn(const std::string& path, bool registering) {
    Library library(path);
    const char* function = registering ? "DllRegisterServer" : "DllUnregisterServer";
    const HRESULT hr = library.Export<ServerFunction>(function)();
    if (FAILED(hr)) {
        // The server answers with a code alone; the class registry knows what went wrong.
        const std::string reason = LastClassRegistryError();
        throw AddInFailure(std::string(function) + " of \"" + path +
                      "\" failed: " + (reason.empty() ? Describe(hr) : reason));
    }
}

std::filesystem::path SettingsFile() {
    std::filesystem::path file;
    if (const char* named = std::getenv("VHY_HOST_SETTINGS"); named && *named)
        file = named;
    else if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        file = std::filesystem::path(config) / "veskelhy" / "settings.json";
    else if (const char* home = std::getenv("HOME"); home && *home)
        file = std::filesystem::path(home) / ".config" / "veskelhy" / "settings.json";
    else
        return {}; // nowhere to keep them: in memory only
    // A folder that cannot be made leaves the settings in memory only: the host's writes fail.
    std::error_code ignored;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ignored);
    return file;
}

namespace {

// The host installed the add-in where it loads it from: its own entry reports that folder, other
// add-ins what the model gives.
void ReportInstallFolder(const std::string& server) {
    const std::string folder = std::filesystem::path(server).parent_path().string();
    const auto installFolder = [folder](const simhost::ComputedCall& call) -> simhost::HostValue {
        const simhost::HostValue* name = call.self.Find("GetName");
        if (name && *name == simhost::HostValue(std::string(kAddInName)))
            return folder;
        const simhost::HostValue* stored = call.self.FindAt(call.op.dispid);
        return stored ? *stored : simhost::HostValue(std::string());
    };
    simhost::RegisterComputedOperation("AddInProxy", "GetInstallDirectory", installFolder);
}

// Creates the add-in's automation object through its class factory and calls ShowDialog with the
// host's application; every reference taken here is released on return.
void ShowDialogOf(Library& library, const CLSID& clsid, simhost::Host& host) {
    Held<IClassFactory> factory;
    HRESULT hr = library.Export<GetClassObjectFunction>("DllGetClassObject")(
        clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory.pointer));
    if (FAILED(hr)) {
        throw AddInFailure("the add-in has no class factory for " + std::string(kProgId) + ": " + Describe(hr));
    }
    Held<IDispatch> object;
    hr = factory.pointer->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object.pointer));
    if (FAILED(hr)) {
        throw AddInFailure("cannot create " + std::string(kProgId) + ": " + Describe(hr));
    }

    VARIANT application;
    application.vt = VT_DISPATCH;
    application.pdispVal = host.Application();
    DISPPARAMS params{&application, nullptr, 1, 0};
    EXCEPINFO excep{};
    hr = object.pointer->Invoke(kShowDialog, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &excep, nullptr);
    const std::string description = excep.bstrDescription ? excep.bstrDescription : "";
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrHelpFile);
    if (FAILED(hr)) {
        throw AddInFailure("ShowDialog failed: " +
                      (hr == DISP_E_EXCEPTION && !description.empty() ? description : Describe(hr)));
    }
}

// For tests that must know what the add-in read (VHY_HOST_CALL_LOG names the file): every object
// and operation the add-in asked, one "id<TAB>operation" line each, once, in the order first asked.
void WriteCallLog(const simhost::Host& host, const char* file) {
    std::set<std::pair<std::string, std::string_view>> written;
    std::string lines;
    for (const simhost::CallRecord& call : host.Calls()) {
        const std::string_view operation = call.op ? call.op->operation : std::string_view("?");
        if (written.emplace(call.object->Id(), operation).second)
            lines += call.object->Id() + "\t" + std::string(operation) + "\n";
    }
    if (std::FILE* out = std::fopen(file, "w")) {
        std::fwrite(lines.data(), 1, lines.size(), out);
        std::fclose(out);
    }
}

} // namespace

void ShowAddIn(const std::string& modelFile, PublishDriver* user, const SessionHooks& hooks) {
    std::string error;
    const auto entry = FindClassByProgId(kProgId, &error);
    if (!entry) {
        // Registering helps only when the registry itself can be read.
        throw AddInFailure(ReadClassRegistry() ? error + " (run \"hostsim register\" first)" : error);
    }
    CLSID clsid;
    if (!GuidFromString(entry->clsid, clsid)) {
        throw AddInFailure("the class registry gives \"" + entry->clsid + "\" as the class identifier of " +
                      kProgId);
    }
    ReportInstallFolder(entry->server);
    simhost::Host host(modelFile, SettingsFile()); // before the add-in, so that it outlives every reference
    const char* callLog = std::getenv("VHY_HOST_CALL_LOG");
    host.KeepAllCalls(callLog && *callLog); // else the user looks at failed calls alone
    if (user)
        user->Watch(host);
    if (hooks.loaded)
        hooks.loaded(host);
    Library library(entry->server);
    const auto shown = [&] {
        if (callLog && *callLog)
            WriteCallLog(host, callLog);
        if (hooks.shown)
            hooks.shown(host);
    };
    try {
        ShowDialogOf(library, clsid, host);
    } catch (const AddInFailure&) {
        shown();
        throw;
    }
    shown();
    // The add-in has let go of everything: whatever the host still counts, or saw done wrong, is
    // the add-in's fault.
    std::string audit;
    for (const std::string& problem : host.Problems())
        audit += "\n  " + problem;
    for (const std::string& leak : host.Leaks())
        audit += "\n  not released: " + leak;
    if (!audit.empty())
        throw AddInFailure("the host's audit of the add-in's calls found:" + audit);
}

