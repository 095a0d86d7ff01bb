/*
 * Answers help requests without a viewer. Each HtmlHelp call is appended to a global list with its
 * outcome, while window types live in a separate map, so a type that was set is found by later
 * gets even after the list is cleared.
 */
#include "htmlhelp/htmlhelp.h"

#include <filesystem>
#include <map>

namespace {

// Owns the strings that the pointers in view refer to.
struct WindowType {
    std::string type;
    std::string caption;
    HH_WINTYPE view;
};

std::vector<HtmlHelpRequest> g_requests;
std::map<std::string, WindowType> g_types; // "file>Type"
// Only a non-null mark for "answered"; there is no window behind it.
HWND__* const kHelpWindow = reinterpret_cast<HWND__*>(0x4848);

bool FileExists(const std::string& file) {
    std::error_code error;
    // "a.chm::/t.htm" is checked as "a.chm". With the error code overload, a failed lookup counts
    // as no file instead of throwing.
    return std::filesystem::is_regular_file(file.substr(0, file.find("::")), error);
}

} // namespace

HWND HtmlHelp(HWND, LPCTSTR file, UINT command, DWORD_PTR data) {
    const std::string name = file ? file : "";
    HtmlHelpRequest request{command, name, "", false};
    switch (command) {
    case HH_DISPLAY_TOPIC:
        request.answered = FileExists(name);
        break;
    case HH_GET_WIN_TYPE: {
        const std::size_t mark = name.find('>');
        const std::string helpFile = name.substr(0, mark);
        request.windowType = mark == std::string::npos ? "" : name.substr(mark + 1);
        auto found = g_types.find(name);
        if (found == g_types.end() && request.windowType == "Default" && FileExists(helpFile)) {
            found = g_types.emplace(name, WindowType{"Default", "", {}}).first;
        }
        if (found != g_types.end()) {
            WindowType& type = found->second;
            // Set on each get, because HH_SET_WIN_TYPE stores an entry whose view is still empty.
            type.view.pszType = type.type.c_str();
            type.view.pszCaption = type.caption.c_str();
            if (data) {
                *reinterpret_cast<HH_WINTYPE**>(data) = &type.view;
            }
            request.answered = true;
        }
        break;
    }
    case HH_SET_WIN_TYPE: {
        const HH_WINTYPE* type = reinterpret_cast<const HH_WINTYPE*>(data);
        if (type && type->pszType) {
            request.windowType = type->pszType;
            // "a.chm" with type "Main" is stored as "a.chm>Main", the form a get asks for; an
            // earlier definition is replaced.
            g_types[name + ">" + request.windowType] =
                WindowType{request.windowType, type->pszCaption ? type->pszCaption : "", {}};
            request.answered = true;
        }
        break;
    }
    default:
        break;
    }
    // Unanswered and unknown commands are recorded too.
    g_requests.push_back(request);
    return request.answered ? kHelpWindow : nullptr;
}

std::vector<HtmlHelpRequest> HtmlHelpRequests() {
    return g_requests;
}

void ClearHtmlHelpRequests() {
    g_requests.clear();
}
