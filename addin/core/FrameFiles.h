// The site's frame files: the root page that leads into the viewer, and the viewer's files copied
// from the add-in's install folder.
#pragma once

#include "afx/afx.h"

// Writes the root page at path, whole or not at all: a script that moves on to the viewer's
// "root.html", and a link there for browsers without script. A file that cannot be written is
// reported with its path and the system's reason: FALSE.
BOOL WriteRootPage(LPCTSTR path);

// Makes the viewer's folder "webviewer/" in the output folder (ending with '/'), where the contents
// records find their icons; a symbolic link there is replaced, never followed. A run makes it
// before it writes any record, so that a folder that cannot be made stops the run before a record
// names an icon in it. A folder that cannot be made is reported with its path and the system's
// reason, as one the site does not open without: FALSE.
BOOL MakeViewerFolder(const CString& outputFolder);

// Copies the viewer's own files from the source folder (ending with '/') into the viewer's folder of
// the output folder (ending with '/'), which MakeViewerFolder made: every "*.gif" under its name in
// lower case, and "intro.html". A run copies them before it writes any record or page, all of which
// name the icons, so that a run that cannot put them in place (a full disk) stops before anything
// links them. Existing files are replaced (a symbolic link at a file's name too, never followed); a
// file that cannot be copied is reported with its path and the system's reason, as one the site does
// not open without, and skipped: FALSE when one could not be copied.
BOOL CopyViewerIcons(const CString& sourceFolder, const CString& outputFolder);

// Copies the frame pages and the browser archive from the source folder into the output folder
// itself, each under its name, replacing what stands there as CopyViewerIcons does; a run copies
// them after its root page, so that a root page named "root.html" gives way to the viewer's. A file
// that cannot be copied is reported and skipped as there.
void CopyFramePages(const CString& sourceFolder, const CString& outputFolder);

// The folder of the viewer's files: the running add-in's install folder followed by "files/", with
// '/' separators; empty when no add-in runs, the host gave it no entry or names no install folder.
CString ViewerFilesFolder();
