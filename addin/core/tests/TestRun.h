// Test aids for the publishing core: a run with the settings a test chooses, and a scratch folder.
#pragma once

#include "core/ElementPublisher.h"
#include "core/MainDialog.h"

#include "SimHost.h"
#include "resources/TestResources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

// A run's services with the output folder, detail level and mapped publishers a test chooses.
class TestRun : public CMainDialog {
public:
    explicit TestRun(const std::string& outputFolder = "", int detailLevel = 2) {
        UseResourceLibrary();
        m_outputFolder = outputFolder.c_str();
        m_detailLevel = detailLevel;
    }
    // As the run maps the package tree's publishers before publishing.
    void Map(ElementPublisher& publisher) { m_publisherMap.SetAt(publisher.GetUniqueName(), &publisher); }
    void Forget(LPCTSTR uniqueName) { m_publisherMap.RemoveKey(uniqueName); }
    BOOL Running() const { return m_running; }
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vhy-core-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder with a final '/', as the run keeps its output folder.
    std::string Folder() const { return m_path.string() + "/"; }
    std::filesystem::path operator/(const std::string& relative) const { return m_path / relative; }

private:
    std::filesystem::path m_path;
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A host whose model holds one class "Motor" (id "class") in the root package "Logical View".
inline std::unique_ptr<simhost::Host> TinyModel() {
    return simhost::Host::FromText(R"({"application": {"type": "Application", "GetCurrentModel": {
        "id": "model", "type": "Model", "GetName": "M",
        "GetFirstRootLogicalPackage": {"id": "lv", "type": "LogicalPackage", "GetName": "Logical View",
            "IsRootPackage": true, "GetClasses": [{"id": "class", "type": "Class", "GetName": "Motor"}]}}}})");
}
