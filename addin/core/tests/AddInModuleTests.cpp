// The built add-in as the host loads it: its start, its exports and its class factory.
#include "afx/afx.h"
#include "ui/uidriver.h"
#include "win/registry.h"

#include "SimHost.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/ScriptedUiDriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using ::testing::IsEmpty;

namespace {

using testsupport::ScriptedUiDriver;

// Written as the class registry holds it, braces included: it is both parsed into clsid_ and
// compared as text with the registered entry.
constexpr char kClassId[] = "{41CE5908-503D-4755-89D7-DF68C8E03473}";

// Loads the built library from its file, as a host would, and reaches it only through its exported
// functions. Each test has its own scratch folder and class registry; a test that needs the
// library calls Load itself, so that one can also watch a load fail.
class AddInModule : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("VHY_BIN_DIR");
        ASSERT_NE(bin, nullptr) << "VHY_BIN_DIR names the folder of the built add-in";
        // Made canonical because the registration test compares this path as text with the one the
        // library registers for itself.
        addIn_ = fs::canonical(fs::path(bin) / "veskelhyplexivo.so");
        // Points the class registry at the scratch folder before any library is loaded, so that
        // registering in a test leaves other registrations alone.
        setenv("VHY_CLASS_REGISTRY", (folder_ / "classes.json").c_str(), 1);
        ASSERT_TRUE(GuidFromString(kClassId, clsid_));
    }
    void TearDown() override {
        // Null when the test never called Load or the load failed.
        if (module_) {
            EXPECT_TRUE(FreeLibrary(module_));
        }
        unsetenv("VHY_CLASS_REGISTRY");
        EXPECT_THAT(ui_.Failures(), IsEmpty());
    }

    void Load() {
        module_ = LoadLibrary(addIn_.c_str());
        ASSERT_NE(module_, nullptr) << LastLoadError();
    }
    template <typename Function>
    Function Export(const char* name) {
        // The cast cannot check the signature, so Function must be the type that belongs to the
        // export named.
        return reinterpret_cast<Function>(GetProcAddress(module_, name));
    }
    HRESULT CanUnloadNow() { return Export<DllCanUnloadNowFunction>("DllCanUnloadNow")(); }
    HRESULT ClassObject(REFCLSID clsid, IClassFactory** factory) {
        return Export<DllGetClassObjectFunction>("DllGetClassObject")(clsid, IID_IClassFactory,
                                                                      reinterpret_cast<void**>(factory));
    }

    fs::path addIn_;
    testsupport::ScratchFolder scratch_;
    // Initialised from scratch_, which therefore has to be declared before it.
    fs::path folder_ = scratch_.Path();
    CLSID clsid_;
    HMODULE module_ = nullptr;
    ScriptedUiDriver ui_;
};

// The library is copied alone into the empty scratch folder, so its resource library is not beside
// it. The load has to tell this in one ownerless error box and then fail.
TEST_F(AddInModule, FolderWithoutTheResourceLibraryFailsTheLoad) {
    const fs::path copy = folder_ / "veskelhyplexivo.so";
    fs::copy_file(addIn_, copy);
    ui_.ExpectMessageBox("Unable to load resource dll file \"" +
                             (folder_ / "veskelhyplexivores.so").string() + "\".\nAborting execution.\n",
                         IDOK, "VESKELHYPLEXIVO.DLL");
    EXPECT_EQ(LoadLibrary(copy.c_str()), nullptr);
    ASSERT_EQ(ui_.MessageBoxes().size(), 1u);
    EXPECT_EQ(ui_.MessageBoxes()[0].type, MB_OK | MB_ICONERROR);
    EXPECT_EQ(ui_.MessageBoxes()[0].owner, nullptr);
    // RTLD_NOLOAD gives a handle only for a library already in the process, so null shows that the
    // failed load left nothing behind.
    EXPECT_EQ(dlopen(copy.c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr);
}

// Follows the answer of DllCanUnloadNow through the life of an object and of a server lock:
// S_FALSE while either exists, S_OK once it is gone.
TEST_F(AddInModule, LiveObjectsAndLocksKeepTheLibrary) {
    Load();
    IClassFactory* factory = nullptr;
    // A valid identifier that is no class of the library gets no factory.
    EXPECT_EQ(ClassObject(IID_IDispatch, &factory), CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(ClassObject(clsid_, &factory), S_OK);
    // Holding the factory alone does not keep the library; only objects and locks count.
    EXPECT_EQ(CanUnloadNow(), S_OK);

    IDispatch* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)), S_OK);
    // The class identifier also names the object's dispatch interface.
    void* same = nullptr;
    ASSERT_EQ(object->QueryInterface(clsid_, &same), S_OK);
    EXPECT_EQ(same, object);
    // QueryInterface added a reference; it is given back here so that the Release below, which
    // expects a count of 0, drops the last one.
    static_cast<IUnknown*>(same)->Release();
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(CanUnloadNow(), S_OK);

    // No object lives at this point, so the lock alone accounts for the S_FALSE.
    factory->LockServer(TRUE);
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    factory->LockServer(FALSE);
    EXPECT_EQ(CanUnloadNow(), S_OK);
    factory->Release();
}

TEST_F(AddInModule, RegistrationRoundTrip) {
    Load();
    ASSERT_EQ(Export<DllRegisterServerFunction>("DllRegisterServer")(), S_OK);
    const auto entry = FindClassByProgId("VHYPlexivo.VHYXOInterface");
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry, (ClassRegistration{kClassId, "VHYPlexivo.VHYXOInterface", addIn_.string()}));
    ASSERT_EQ(Export<DllUnregisterServerFunction>("DllUnregisterServer")(), S_OK);
    // The registry held just this one class, so unregistering leaves it empty.
    EXPECT_EQ(ReadClassRegistry(), std::vector<ClassRegistration>{});

    // With a registry file that cannot be parsed, both exports report failure.
    std::ofstream(folder_ / "classes.json") << "not a registry";
    EXPECT_EQ(Export<DllRegisterServerFunction>("DllRegisterServer")(), SELFREG_E_CLASS);
    EXPECT_EQ(Export<DllUnregisterServerFunction>("DllUnregisterServer")(), SELFREG_E_CLASS);
}

// Goes the host's whole way in: factory, object, then a late-bound call of ShowDialog by its
// DISPID, 1.
TEST_F(AddInModule, ShowDialogThroughTheClassFactory) {
    auto host = simhost::Host::FromText(R"({"application": {"type": "Application",
        "GetAddInManager": {"type": "AddInManager", "GetAddIns": [{"type": "AddIn", "GetName": "VeskelHY Plexivo"}]},
        "GetCurrentModel": {"type": "Model", "GetName": "Junction"}}})");
    Load();
    IClassFactory* factory = nullptr;
    ASSERT_EQ(ClassObject(clsid_, &factory), S_OK);
    IDispatch* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)), S_OK);
    // The object does not need its factory any longer, and the host may let it go first.
    factory->Release();

    VARIANT application;
    application.vt = VT_DISPATCH;
    application.pdispVal = host->Application();
    // One positional argument and no named ones.
    DISPPARAMS params{&application, nullptr, 1, 0};
    ui_.Click(IDCANCEL).In("Orvane Veskel Halcyne Plexivo"); // the main dialog comes up; the user closes it
    EXPECT_EQ(object->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
    // ShowDialog also gives S_OK for a null application, without touching the host; the recorded
    // calls show that the argument arrived.
    EXPECT_THAT(host->Calls(), ::testing::Not(IsEmpty()));
    // The object keeps the application, the model and its add-in entry attached for its life, so
    // it must go before the host is asked about leaks.
    object->Release();
    EXPECT_THAT(host->Problems(), IsEmpty());
    EXPECT_THAT(host->Leaks(), IsEmpty());
    EXPECT_THAT(ui_.MessageBoxes(), IsEmpty());
}

} // namespace
