// hostsim's progress: one line per package and element kind, whatever the names.
#include "ProgressLines.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressLines, OneLinePerPackageAndElementKind) {
    ProgressLines lines;
    lines.SetNames({"Control", "Logical View", "Motor", "Lamp", "Traffic Lamp", "Main", ""});
    struct Step {
        const char* status;
        bool begins;
    };
    const Step steps[] = {
        {"Creating Directories", true},
        {"Creating Directories", false},
        {"Publishing Package Control", true},
        {"Publishing Class Diagram Main", true}, // the kind word holds a blank
        {"Publishing Class Motor", true},
        {"Publishing Class Traffic Lamp", false}, // so does the name
        {"Creating Component list", true},
        {"Publishing Class Lamp", false}, // the status shown again after the component list
        {"Publishing Class ", false},     // an element without a name
        {"Publishing Package Logical View", true},
        {"Publishing Class Motor", true},   // the next package
        {"Publishing Widget Gadget", true}, // a name the model does not know: the first word is the kind
        {"Publishing Widget Other Gadget", false},
        {"Publishing Widget Gadget", false},
        {"Publishing Package Control", true}, // another package of the same name
        {"Publishing Widget Gadget", true},
    };
    for (const Step& step : steps)
        EXPECT_EQ(lines.Begins(step.status), step.begins) << step.status;
}

} // namespace
