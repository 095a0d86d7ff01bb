#include "core/RunContext.h"

#include "core/Helpers.h"
#include "resources/ResourceIds.h"

namespace {
RunContext* g_run = nullptr;
}

RunContext::RunContext() {
    g_run = this;
}

RunContext::~RunContext() {
    if (g_run == this)
        g_run = nullptr;
}

RunContext* GetMainDialog() {
    return g_run;
}

BOOL RunContext::SetStatusForElement(UINT kindWordId, LPCTSTR name, BOOL step) {
    CString text;
    text.Format(LoadResString(IDS_PUBLISHING_ELEMENT), static_cast<LPCTSTR>(LoadResString(kindWordId)), name);
    return SetStatus(text, step);
}
