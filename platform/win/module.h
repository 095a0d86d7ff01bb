// Modules: shared objects loaded at run time, their file paths and their exported functions.
//
// A module may export an initialisation entry (kModuleEntrySymbol). LoadLibrary calls it with
// DLL_PROCESS_ATTACH after the first load of the module; when it answers FALSE the module is
// unloaded again and the load fails. FreeLibrary calls it with DLL_PROCESS_DETACH before the last
// reference goes.
#pragma once

#include "com/oleauto.h"

#include <string>

struct ModuleRecord;
using HMODULE = ModuleRecord*;
using HINSTANCE = HMODULE;

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;

extern "C" {
typedef BOOL (*ModuleEntryFunction)(HINSTANCE module, DWORD reason);
}
inline constexpr char kModuleEntrySymbol[] = "VhyDllMain";

// Loads the module at path (or takes one more reference on it); null on failure, with the reason
// in LastLoadError.
HMODULE LoadLibrary(const char* path);
// Gives back one reference; the module is unloaded with the last one.
BOOL FreeLibrary(HMODULE module);
// The exported symbol of a loaded module, or null.
void* GetProcAddress(HMODULE module, const char* name);

// The full path of a module's file (null: the program), cut to size - 1 characters and ended by a
// zero; gives the number of characters copied, 0 on failure.
DWORD GetModuleFileName(HMODULE module, char* buffer, DWORD size);
std::string ModuleFileName(HMODULE module);
// The module whose image holds the address (a function or object of it), or null.
HMODULE ModuleFromAddress(const void* address);

// Why the last LoadLibrary of this thread failed.
std::string LastLoadError();
