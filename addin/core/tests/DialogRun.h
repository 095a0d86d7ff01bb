// The main dialog as the run, without its window, with the output folder and detail level a test
// chooses: for the tests of the dialog's own run services.
#pragma once

#include "core/ElementPublisher.h"
#include "core/MainDialog.h"
#include "resources/TestResources.h"

#include <string>

class DialogRun : public CMainDialog {
public:
    explicit DialogRun(const std::string& outputFolder = "", int detailLevel = 2) {
        UseResourceLibrary();
        m_outputFolder = outputFolder.c_str();
        m_detailLevel = detailLevel;
    }
    // As the run maps the package tree's publishers before publishing.
    void Map(ElementPublisher& publisher) { m_publisherMap.SetAt(publisher.GetUniqueName(), &publisher); }
};
