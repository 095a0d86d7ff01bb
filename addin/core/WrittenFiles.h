// The files a publish run puts into its site and the pages it links, as site paths. Every link made
// to a page of the site (a site path ending in ".htm", as the link reads it) is noted, and so is
// every file the run writes or copies; a page linked and never written is one whose element no list
// of the model the run walks holds where its page is written (a model that lists it elsewhere), and
// the run tells of it and takes its links out at its end (core/UnwrittenPages.h). Only this run's
// files count: a file that an earlier run left in the folder is no page of this site.
#pragma once

#include "afx/afx.h"
#include "core/TakenNames.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

class WrittenFiles {
public:
    // Where a page was first linked: the file being written (its whole path), or else the element
    // the run was at (a text that names it).
    struct Place {
        CString text;
        bool isFile = false;
    };
    // A link to the page. The first link to a page not written yet gives its place, to be filled in
    // by the caller; every other link gives null.
    Place* NoteLinked(const CString& sitePath);
    // A file the run wrote itself (a page, a contents or documentation file): its links are the
    // run's own, and the run may mend them.
    void NoteWritten(const CString& sitePath);
    // A file the run copied or wrote whole from elsewhere (a document, the viewer's files, the root
    // page): it counts as written, and its text is never changed.
    void NoteCopied(const CString& sitePath);
    bool WasWritten(const CString& sitePath) const;
    // A file the run wrote that is not in the site after all (a file it began beside an earlier
    // one and gave up, a page that is gone from its place): it no longer counts as written, and the
    // links to it are taken out at the run's end as those to a page not written.
    void Withdraw(const CString& sitePath);
    // The files withdrawn, by site path.
    const std::set<std::string>& Withdrawn() const { return m_withdrawnPaths; }

    // The files the run wrote itself (NoteWritten), each once, in the order first written.
    template <class Each>
    void ForEachWritten(Each each) const {
        for (std::size_t at = 0; at < m_writtenPaths.size();) {
            const std::size_t end = m_writtenPaths.find('\0', at);
            const std::string_view path = std::string_view(m_writtenPaths).substr(at, end - at);
            if (m_withdrawnPaths.empty() || !m_withdrawnPaths.contains(std::string(path)))
                each(path);
            at = end + 1;
        }
    }

    // The pages linked and not written by the run, by site path, each with the place of its first
    // link.
    std::map<std::string, Place> UnwrittenPages() const;

private:
    // Whether the path is noted as written now; false when it was already.
    bool Note(const CString& sitePath);

    TakenNames m_written;       // the site paths written or copied
    std::set<std::string> m_withdrawnPaths; // written, then withdrawn
    std::string m_writtenPaths; // the paths of the files written, each ended by a NUL
    struct Linked {
        explicit Linked(const CString& page) : path(page) {}
        CString path;
        Place from; // of the first link
    };
    std::unordered_map<std::uint64_t, Linked> m_linkedUnwritten; // pages linked, not written yet
};
