// taskpilot: loads and unloads object modules and starts and kills kernel tasks on a VxWorks target
// through a target server, and resets the target. The outcome is printed; the exit status is 0.
#include "TaskPilot.h"

#include "common/ToolOptions.h"

int main(int argc, char** argv) {
    return RunTool(ToolKind::Task, argc, argv, RunMode);
}
