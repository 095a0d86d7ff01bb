// Test aids for the publishing core and the publishers: the shared test support these tests use,
// and a tiny model.
#pragma once

#include "testsupport/FakeRunContext.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/ScriptedUiDriver.h"

#include "SimHost.h"
#include "resources/TestResources.h"

#include <memory>

using testsupport::FakeRunContext;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::ScriptedUiDriver;
using testsupport::WriteFile;

// A host whose model holds one class "Motor" (id "class") in the root package "Logical View".
inline std::unique_ptr<simhost::Host> TinyModel() {
    return simhost::Host::FromText(R"({"application": {"type": "Application", "GetCurrentModel": {
        "id": "model", "type": "Model", "GetName": "M",
        "GetFirstRootLogicalPackage": {"id": "lv", "type": "LogicalPackage", "GetName": "Logical View",
            "IsRootPackage": true, "GetClasses": [{"id": "class", "type": "Class", "GetName": "Motor"}]}}}})");
}
