/*
 * Loads a small test module and checks reference counting, paths, symbols, resources and the
 * messages of failed loads. The module's entry notes each attach and detach in an environment
 * variable that Events reads back, while StillMapped asks the dynamic loader whether the module is
 * still in the process. Tests share that process, so each one has to free what it loaded: a
 * reference left behind would keep the module mapped, and the next load would not run its entry.
 */
#include "win/module.h"
#include "win/resource.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Events() {
    const char* events = std::getenv("WIN_TEST_MODULE_EVENTS");
    return events ? events : "";
}

std::string RealPath(const char* path) {
    char resolved[PATH_MAX];
    return realpath(path, resolved) ? resolved : "";
}

// RTLD_NOLOAD gives a handle only if the module is already loaded. That handle counts as a
// reference, so it must be closed again, or the question itself would keep the module mapped.
bool StillMapped() {
    void* handle = dlopen(WIN_TEST_MODULE, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) {
        dlclose(handle);
    }
    return handle != nullptr;
}

class ModuleTest : public ::testing::Test {
protected:
    // Cleared before each test, so that events of an earlier test do not show up in the expected
    // strings.
    void SetUp() override {
        unsetenv("WIN_TEST_MODULE_EVENTS");
        unsetenv("WIN_TEST_MODULE_FAIL");
    }
    void TearDown() override { unsetenv("WIN_TEST_MODULE_FAIL"); }
};

TEST_F(ModuleTest, EntryRunsOnFirstLoadAndLastFree) {
    HMODULE first = LoadLibrary(WIN_TEST_MODULE);
    ASSERT_NE(first, nullptr) << LastLoadError();
    HMODULE second = LoadLibrary(WIN_TEST_MODULE);
    EXPECT_EQ(second, first);
    EXPECT_EQ(Events(), "attach;");

    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(Events(), "attach;");
    EXPECT_TRUE(StillMapped());
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(Events(), "attach;detach;");
    EXPECT_FALSE(StillMapped());
    // The count is already at zero, so one more free is refused.
    EXPECT_FALSE(FreeLibrary(first));

    // Loaded again, the module keeps its handle.
    EXPECT_EQ(LoadLibrary(WIN_TEST_MODULE), first);
    EXPECT_TRUE(FreeLibrary(first));
}

TEST_F(ModuleTest, FailingEntryFailsTheLoadAndUnloads) {
    setenv("WIN_TEST_MODULE_FAIL", "1", 1);
    EXPECT_EQ(LoadLibrary(WIN_TEST_MODULE), nullptr);
    EXPECT_NE(LastLoadError().find("initialisation"), std::string::npos) << LastLoadError();
    // The entry ran and refused, so there is no matching detach, and the module is unmapped at
    // once.
    EXPECT_EQ(Events(), "attach;");
    EXPECT_FALSE(StillMapped());

    unsetenv("WIN_TEST_MODULE_FAIL");
    HMODULE module = LoadLibrary(WIN_TEST_MODULE);
    ASSERT_NE(module, nullptr);
    // The failed load leaves nothing behind that would spare the next one its entry, hence a
    // second attach.
    EXPECT_EQ(Events(), "attach;attach;");
    FreeLibrary(module);
}

TEST_F(ModuleTest, MissingFileFails) {
    EXPECT_EQ(LoadLibrary("/nonexistent/folder/none.so"), nullptr);
    EXPECT_NE(LastLoadError().find("none.so"), std::string::npos) << LastLoadError();
    EXPECT_EQ(LoadLibrary(nullptr), nullptr);
}

TEST_F(ModuleTest, PathsAndSymbols) {
    HMODULE module = LoadLibrary(WIN_TEST_MODULE);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(ModuleFileName(module), RealPath(WIN_TEST_MODULE));

    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "TestModuleAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(ModuleFromAddress(reinterpret_cast<void*>(answer)), module);
    // A symbol of a library the module depends on is not the module's own.
    EXPECT_EQ(GetProcAddress(module, "malloc"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "NoSuchSymbol"), nullptr);

    // Code of the program itself belongs to the program, whose path is that of the executable.
    HMODULE program = ModuleFromAddress(reinterpret_cast<void*>(&Events));
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(ModuleFileName(program), RealPath("/proc/self/exe"));
    EXPECT_EQ(ModuleFileName(nullptr), RealPath("/proc/self/exe"));
    FreeLibrary(module);
}

TEST_F(ModuleTest, ModuleFileNameIsCutToTheBuffer) {
    HMODULE module = LoadLibrary(WIN_TEST_MODULE);
    ASSERT_NE(module, nullptr);
    const std::string path = ModuleFileName(module);
    char buffer[2048];
    EXPECT_EQ(GetModuleFileName(module, buffer, sizeof buffer), path.size());
    EXPECT_EQ(buffer, path);
    char small[5];
    // Five bytes hold four characters and the terminating zero. The result counts the characters
    // copied, without the zero.
    EXPECT_EQ(GetModuleFileName(module, small, sizeof small), 4u);
    EXPECT_EQ(std::string(small), path.substr(0, 4));
    EXPECT_EQ(GetModuleFileName(module, small, 0), 0u);
    FreeLibrary(module);
}

TEST_F(ModuleTest, Resources) {
    HMODULE module = LoadLibrary(WIN_TEST_MODULE);
    ASSERT_NE(module, nullptr);
    struct Case {
        std::uint32_t id;
        std::optional<std::string_view> text;
    };
    // 3 names no resource, and 7 exists only as a dialog, so neither gives a text.
    for (const Case& c : {Case{1, "one"}, Case{2, ""}, Case{40000, "line\nbreak"}, Case{3, std::nullopt},
                          Case{7, std::nullopt}}) {
        EXPECT_EQ(LoadStringResource(module, c.id), c.text) << c.id;
    }
    const DialogTemplate* dialog = LoadDialogResource(module, 7);
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->caption, "Test");
    ASSERT_EQ(dialog->itemCount, 1u);
    EXPECT_EQ(dialog->items[0].kind, DialogControl::DefPushButton);
    // Type and number must both match: 1 is a string, not a dialog.
    EXPECT_EQ(LoadDialogResource(module, 1), nullptr);
    EXPECT_EQ(LoadBitmapResource(module, 7), nullptr);
    EXPECT_EQ(LoadIconResource(module, 7), nullptr);
    EXPECT_EQ(LoadStringResource(nullptr, 1), std::nullopt);
    FreeLibrary(module);
}

} // namespace
