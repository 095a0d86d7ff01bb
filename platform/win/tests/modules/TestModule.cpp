// A module for the loader tests: its initialisation entry appends "attach;" or "detach;" to the
// environment variable WIN_TEST_MODULE_EVENTS and fails when WIN_TEST_MODULE_FAIL is set; it also
// carries a few resources.
#include "win/resource.h"

#include <cstdlib>
#include <string>

namespace {

void Record(const char* event) {
    const char* before = std::getenv("WIN_TEST_MODULE_EVENTS");
    std::string events = before ? before : "";
    setenv("WIN_TEST_MODULE_EVENTS", (events + event).c_str(), 1);
}

constexpr DialogItemTemplate kItems[] = {
    {1, DialogControl::DefPushButton, "OK", 10, 20, 50, 14, WS_TABSTOP},
};
constexpr DialogTemplate kDialog{"Test", "MS Sans Serif", 8, 100, 50, DS_MODALFRAME, kItems, 1};

constexpr ResourceEntry kEntries[] = {
    {RT_DIALOG, 7, &kDialog, sizeof kDialog},
    {RT_STRING, 1, "one", 3},
    {RT_STRING, 2, "", 0},
    {RT_STRING, 40000, "line\nbreak", 10},
};
constexpr ResourceDirectory kDirectory{kEntries, sizeof kEntries / sizeof kEntries[0]};

} // namespace

extern "C" __attribute__((visibility("default"))) BOOL VhyDllMain(HINSTANCE, DWORD reason) {
    Record(reason == DLL_PROCESS_ATTACH ? "attach;" : "detach;");
    return reason == DLL_PROCESS_ATTACH && std::getenv("WIN_TEST_MODULE_FAIL") ? FALSE : TRUE;
}

extern "C" __attribute__((visibility("default"))) const ResourceDirectory* VhyResourceDirectory() {
    return &kDirectory;
}

extern "C" __attribute__((visibility("default"))) int TestModuleAnswer() {
    return 42;
}
