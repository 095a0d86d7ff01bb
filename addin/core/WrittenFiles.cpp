/*
 * Keeps two books keyed by the hash of a site path: files already written, and pages linked but
 * still waiting. Noting a file takes its path out of the second book, so what is left there at the
 * end is the pages whose links lead nowhere. A withdrawal leaves the hash in the first book and is
 * kept apart, by the path itself.
 */
#include "core/WrittenFiles.h"

WrittenFiles::Place* WrittenFiles::NoteLinked(const CString& sitePath) {
    const std::uint64_t hash = TakenNames::Hash(sitePath);
    if (m_written.Find(hash) != nullptr)
        return nullptr;
    const auto [linked, first] = m_linkedUnwritten.try_emplace(hash, sitePath);
    // The caller fills the place in before the page is noted as written, since that erases the
    // entry.
    return first ? &linked->second.from : nullptr;
}

bool WrittenFiles::Note(const CString& sitePath) {
    const std::uint64_t hash = TakenNames::Hash(sitePath);
    if (m_written.Find(hash) != nullptr)
        return false;
    m_written.Take(hash, hash);
    m_linkedUnwritten.erase(hash);
    return true;
}

void WrittenFiles::NoteWritten(const CString& sitePath) {
    if (!Note(sitePath))
        return;
    m_writtenPaths.append(sitePath.View());
    m_writtenPaths += '\0';
}

void WrittenFiles::NoteCopied(const CString& sitePath) {
    Note(sitePath);
}

bool WrittenFiles::WasWritten(const CString& sitePath) const {
    return m_written.Find(TakenNames::Hash(sitePath)) != nullptr &&
           (m_withdrawnPaths.empty() || !m_withdrawnPaths.contains(std::string(sitePath)));
}

void WrittenFiles::Withdraw(const CString& sitePath) {
    if (m_written.Find(TakenNames::Hash(sitePath)) != nullptr)
        m_withdrawnPaths.insert(std::string(sitePath));
}

std::map<std::string, WrittenFiles::Place> WrittenFiles::UnwrittenPages() const {
    std::map<std::string, Place> pages;
    for (const auto& [hash, linked] : m_linkedUnwritten)
        pages.emplace(std::string(linked.path), linked.from);
    return pages;
}
