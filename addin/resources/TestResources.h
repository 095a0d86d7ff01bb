// For tests of the add-in's code: makes the built resource library (in $VHY_BIN_DIR, set for every
// test) the program's resource handle, as the add-in's start does for the add-in itself.
#pragma once

#include "afx/afxwinapp.h"

#include <cstdlib>
#include <string>

inline HINSTANCE UseResourceLibrary() {
    static const HINSTANCE library = [] {
        const char* folder = std::getenv("VHY_BIN_DIR");
        return LoadLibrary((std::string(folder ? folder : ".") + "/veskelhyplexivores.so").c_str());
    }();
    AfxSetResourceHandle(library);
    return library;
}
