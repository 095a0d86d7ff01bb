// The ground of the tests that run hostsim as a user does: the built programs (VHY_BIN_DIR, which
// CTest sets) and a class registry and host settings store of the test's own in a scratch folder, so
// no test reads or writes the user's.
#pragma once

#include "testsupport/Programs.h"
#include "testsupport/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace hostsimtest {

class HostsimTest : public ::testing::Test {
protected:
    // registers: whether the add-in beside hostsim is registered before each test.
    explicit HostsimTest(bool registers = true) : registers_(registers) {}

    void SetUp() override {
        const char* bin = std::getenv("VHY_BIN_DIR");
        ASSERT_NE(bin, nullptr) << "VHY_BIN_DIR names the folder of the built programs";
        bin_ = std::filesystem::canonical(bin);
        setenv("VHY_CLASS_REGISTRY", (folder_ / "classes.json").c_str(), 1);
        setenv("VHY_HOST_SETTINGS", SettingsFile().c_str(), 1);
        if (registers_) {
            ASSERT_EQ(testsupport::RunProgram(HostsimPath(), {"register"}).status, 0);
        }
    }
    void TearDown() override {
        unsetenv("VHY_CLASS_REGISTRY");
        unsetenv("VHY_HOST_SETTINGS");
    }

    // The host's store of the add-ins' settings (its folder is made when needed).
    virtual std::filesystem::path SettingsFile() const { return folder_ / "settings.json"; }
    std::string HostsimPath() const { return (bin_ / "hostsim").string(); }

    // Runs hostsim with the arguments as a shell reads them (paths in them quoted by the caller).
    testsupport::ProgramRun HostsimShell(const std::string& arguments,
                                         const testsupport::ProgramOptions& options = {}) const {
        return testsupport::RunProgram("/bin/sh", {"-c", "'" + HostsimPath() + "' " + arguments}, options);
    }

    std::filesystem::path bin_;
    testsupport::ScratchFolder scratch_;
    std::filesystem::path folder_ = scratch_.Path();

private:
    bool registers_;
};

} // namespace hostsimtest
