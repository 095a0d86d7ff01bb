// HTML Help, headless: window types are kept per help file, topics are "shown" when their help
// file exists, and every request is recorded.
#pragma once

#include "ui/window.h"

#include <string>
#include <vector>

#pragma GCC visibility push(default)

constexpr UINT HH_DISPLAY_TOPIC = 0x0000;
constexpr UINT HH_SET_WIN_TYPE = 0x0004;
constexpr UINT HH_GET_WIN_TYPE = 0x0005;

// A window type: its name and caption (what the add-in passes on).
struct HH_WINTYPE {
    int cbStruct = sizeof(HH_WINTYPE);
    LPCTSTR pszType = nullptr;
    LPCTSTR pszCaption = nullptr;
};

// command HH_DISPLAY_TOPIC: shows the file ("file.chm" or "file.chm::/topic.htm"); gives a window
// when the file exists, else null.
// HH_GET_WIN_TYPE: file "file.chm>Type"; data is an HH_WINTYPE** that receives the type; gives a
// window when the type is known (a file that exists knows the type "Default"), else null.
// HH_SET_WIN_TYPE: file "file.chm"; data is the HH_WINTYPE* to define; gives a window.
HWND HtmlHelp(HWND caller, LPCTSTR file, UINT command, DWORD_PTR data);

struct HtmlHelpRequest {
    UINT command;
    std::string file;
    std::string windowType; // the type set or got
    bool answered;          // a window was given
};
std::vector<HtmlHelpRequest> HtmlHelpRequests();
void ClearHtmlHelpRequests();

#pragma GCC visibility pop
