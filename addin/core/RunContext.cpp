#include "core/RunContext.h"

#include "core/Helpers.h"
#include "core/PageFile.h"
#include "resources/ResourceIds.h"
#include "win/files.h"

namespace {
RunContext* g_run = nullptr;
}

RunContext::RunContext() {
    g_run = this;
    CPageFile::StartRun();
}

RunContext::~RunContext() {
    if (g_run == this)
        g_run = nullptr;
}

RunContext* GetMainDialog() {
    return g_run;
}

void PassOverHostError(CException* error) {
    if (g_run != nullptr)
        g_run->PassOverHostError(error);
    else
        error->Delete();
}

void RunContext::MakeRealFolderOnce(const CString& folder) {
    if (m_realFolders.contains(folder))
        return;
    if (MakeRealFolder(folder))
        m_realFolders.insert(folder);
}

BOOL RunContext::SetStatusForElement(UINT kindWordId, LPCTSTR name, BOOL step) {
    CString text;
    text.Format(LoadResString(IDS_PUBLISHING_ELEMENT), static_cast<LPCTSTR>(LoadResString(kindWordId)), name);
    return SetStatus(text, step);
}

CString RunContext::CaseDistinctName(const CString& uniqueName) {
    CString lower = uniqueName;
    lower.MakeLower();
    const std::uint64_t self = TakenNames::Hash(uniqueName);
    const std::uint64_t* owner = m_taken.Find(TakenNames::Hash(lower));
    if (owner == nullptr) {
        m_taken.Take(TakenNames::Hash(lower), self);
        return uniqueName;
    }
    if (*owner == self)
        return uniqueName;
    if (const auto found = m_caseTwins.find(uniqueName); found != m_caseTwins.end())
        return found->second;
    CString name;
    for (int count = 1;; ++count) {
        name.Format("%s~%08x", static_cast<LPCTSTR>(uniqueName), static_cast<unsigned>(TextHash(uniqueName)));
        if (count > 1)
            name.AppendFormat("-%d", count);
        lower = name;
        lower.MakeLower();
        if (m_taken.Find(TakenNames::Hash(lower)) == nullptr)
            break;
    }
    m_taken.Take(TakenNames::Hash(lower), TakenNames::Generated);
    m_caseTwins.emplace(uniqueName, name);
    return name;
}

CString RunContext::UnnamedElementName(LPDISPATCH element, const CString& composed) {
    const auto key = std::make_pair(element, composed);
    if (const auto found = m_unnamed.find(key); found != m_unnamed.end())
        return found->second;
    CString lowerComposed = composed;
    lowerComposed.MakeLower();
    int& count = m_unnamedCount[lowerComposed];
    CString name, lower;
    do {
        name.Format("%s~%d", static_cast<LPCTSTR>(composed), ++count);
        lower = name;
        lower.MakeLower();
    } while (m_taken.Find(TakenNames::Hash(lower)) != nullptr);
    m_taken.Take(TakenNames::Hash(lower), TakenNames::Generated);
    m_unnamed.emplace(key, name);
    return name;
}

void RunContext::PassOverHostError(CException* error) {
    ++m_hostErrorsPassedOver;
    TellPassedOverError(error);
}

void RunContext::TellPassedOverError(CException* error) {
    error->Delete();
}
