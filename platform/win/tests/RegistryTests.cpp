/*
 * Exercises a JSON file of class registrations: adding, replacing, finding and removing entries,
 * and the messages given when the file cannot be read or written. The functions find the file
 * through VHY_CLASS_REGISTRY, which the fixture points into a temporary folder before each test,
 * so the user's own registry stays untouched. One test removes that variable to check the default
 * path, and redirects the configuration folder instead.
 */
#include "win/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process number and test name keep apart runs that happen at the same time.
        folder_ =
            fs::temp_directory_path() / ("vhy-registry-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        // The folder "nested" is not created here, so the first registration has to make it.
        file_ = folder_ / "nested" / "classes.json";
        setenv("VHY_CLASS_REGISTRY", file_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VHY_CLASS_REGISTRY");
        fs::remove_all(folder_);
    }
    fs::path folder_;
    fs::path file_;
};

const ClassRegistration kPublisher{"{11111111-2222-3333-4444-555555555555}", "Lib.Publisher",
                                   "/opt/a b/lib.so"};
const ClassRegistration kOther{"{AAAAAAAA-2222-3333-4444-555555555555}", "Lib.Other", "/opt/other.so"};

TEST_F(RegistryTest, RoundTrip) {
    EXPECT_EQ(ClassRegistryPath(), file_.string());
    // A file that does not exist reads as an empty registry, not as an error.
    ASSERT_EQ(ReadClassRegistry(), std::vector<ClassRegistration>{});
    std::string error;
    EXPECT_FALSE(FindClassByProgId("Lib.Publisher", &error));
    EXPECT_NE(error.find("Lib.Publisher"), std::string::npos);

    ASSERT_TRUE(RegisterClassServer(kPublisher));
    ASSERT_TRUE(RegisterClassServer(kOther));
    EXPECT_EQ(FindClassByProgId("Lib.Publisher"), kPublisher);

    // Registering again replaces the entry of the same class or ProgID.
    ClassRegistration moved = kPublisher;
    moved.server = "/elsewhere/lib.so";
    ASSERT_TRUE(RegisterClassServer(moved));
    // The replaced entry moves to the end: publisher, other becomes other, moved publisher.
    EXPECT_EQ(ReadClassRegistry(), (std::vector<ClassRegistration>{kOther, moved}));

    ASSERT_TRUE(UnregisterClassServer(kPublisher.clsid));
    EXPECT_FALSE(FindClassByProgId("Lib.Publisher"));
    EXPECT_EQ(FindClassByProgId("Lib.Other"), kOther);
    // Removing a class that is no longer there still counts as success.
    EXPECT_TRUE(UnregisterClassServer(kPublisher.clsid));
    // The new content is first written to a temporary file named after the process, which must not
    // be left behind.
    EXPECT_FALSE(fs::exists(file_.string() + "." + std::to_string(::getpid()) + ".tmp"));
}

TEST_F(RegistryTest, DamagedOrUnreadableFileFailsEveryCall) {
    struct Case {
        const char* content; // null: a folder in the file's place
        const char* reason;
    } cases[] = {
        {"{\"classes\": [ {\"clsid\": 1} ]", "is damaged"},
        {nullptr, "cannot read the class registry"},
    };
    for (const Case& c : cases) {
        fs::remove_all(file_);
        // Without content the path of the file itself becomes a folder, which exists but cannot be
        // read as a file.
        fs::create_directories(c.content ? file_.parent_path() : file_);
        if (c.content)
            std::ofstream(file_) << c.content;
        std::string error;
        EXPECT_FALSE(ReadClassRegistry(&error));
        EXPECT_NE(error.find(file_.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // Changing the registry means reading it first, so a damaged file is reported and not
        // overwritten.
        EXPECT_FALSE(RegisterClassServer(kPublisher, &error));
        EXPECT_FALSE(UnregisterClassServer(kPublisher.clsid, &error));
        EXPECT_FALSE(FindClassByProgId("Lib.Publisher", &error));
    }
}

// A registry that cannot be written names the file or folder and the system's reason, also to a
// caller that learns only the result (LastClassRegistryError).
TEST_F(RegistryTest, UnwritableRegistryNamesFileAndReason) {
    fs::create_directories(folder_);
    // A plain file under this name stops the registry's folder from being made.
    std::ofstream(folder_ / "nested") << "a file where the registry's folder should be";
    EXPECT_FALSE(RegisterClassServer(kPublisher));
    EXPECT_EQ(LastClassRegistryError(), "cannot make the folder \"" + (folder_ / "nested").string() +
                                            "\" of the class registry: Not a directory");

    fs::remove(folder_ / "nested");
    // Must match the temporary name that the writer uses, or the obstacle would stand in the wrong
    // place and the registration would succeed.
    const fs::path temporary = file_.string() + "." + std::to_string(::getpid()) + ".tmp";
    fs::create_directories(temporary); // a folder where the new registry is written
    std::string error;
    EXPECT_FALSE(RegisterClassServer(kPublisher, &error));
    EXPECT_EQ(error, "cannot write the class registry \"" + temporary.string() + "\": Is a directory");
    EXPECT_EQ(LastClassRegistryError(), error);
}

TEST_F(RegistryTest, DefaultPathFollowsTheConfigFolder) {
    unsetenv("VHY_CLASS_REGISTRY");
    const char* before = std::getenv("XDG_CONFIG_HOME");
    // Copied before the variable changes, because the pointer from getenv may not outlive that.
    // The test for null below tells an unset variable from an empty one.
    const std::string saved = before ? before : "";
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    EXPECT_EQ(ClassRegistryPath(), (folder_ / "veskelhy" / "classes.json").string());
    if (before) {
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

} // namespace
