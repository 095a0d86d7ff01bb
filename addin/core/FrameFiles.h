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

// Copies the viewer's files from the source folder (ending with '/') into the output folder (ending
// with '/'): every "*.gif" into "webviewer/" under its name in lower case, "intro.html" into
// "webviewer/", and the frame pages and the browser archive into the output folder itself. Existing
// files are replaced (a symbolic link at "webviewer/" or at a file's name too, never followed); a
// file that cannot be copied is reported with its path and the system's reason, as one the site
// does not open without, and skipped.
void CopyViewerFiles(const CString& sourceFolder, const CString& outputFolder);

// The folder of the viewer's files: the running add-in's install folder followed by "files/", with
// '/' separators; empty when no add-in runs, the host gave it no entry or names no install folder.
CString ViewerFilesFolder();
