// Test aids for the page fragments: the add-in's texts from the built resource library, and the
// bytes written to a page file that is never saved.
#pragma once

#include "core/ElementPublisher.h"
#include "core/PageFile.h"

#include "afx/afx.h"
#include "resources/TestResources.h"
#include "win/module.h"

#include <gtest/gtest.h>

#include <string>

// The page texts come from the built resource library in every test of these files.
class ResourceLibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_NE(UseResourceLibrary(), nullptr) << LastLoadError(); }
};

inline ::testing::Environment* const kResourceLibraryEnvironment =
    ::testing::AddGlobalTestEnvironment(new ResourceLibraryEnvironment);

// What has been written to a page file so far.
inline std::string Written(CPageFile& file) {
    std::string bytes(static_cast<std::size_t>(file.GetLength()), '\0');
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// The markup of the pages as they must read, written out here rather than taken from the code
// under test: the small-font opening of all fragment text, and the cells and table lines built on it.
inline const std::string kSmall = "<font FACE=\"Verdana, Arial, Helvetica, Geneva, sans-serif\" SIZE=2>";
inline const std::string kTableOpenLine = "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=3>\n";
inline const std::string kTableCloseLine = "</TABLE><BR>\n";

inline std::string ValueCellOf(const std::string& text) {
    return "<TD>" + kSmall + text + "</font></TD>";
}
inline std::string LabelCellOf(const std::string& text) {
    return "<TD>" + kSmall + "<b>" + text + "</b></font></TD>";
}
inline const std::string kEmptyCell = ValueCellOf("&nbsp;");

// A publisher whose folder a test chooses, for the members that write and link from a folder.
class FolderPublisher : public ElementPublisher {
public:
    FolderPublisher(LPDISPATCH element, const CString& folder) : ElementPublisher(element) {
        m_folder = folder;
    }
    BOOL Publish() override { return FALSE; }
};
