// procpilot: starts and stops real-time processes on a VxWorks target through the
// debugger-framework server, and resets the target. The outcome is printed; the exit status is 0.
#include "RtpControl.h"

#include "common/ToolOptions.h"

int main(int argc, char** argv) {
    return RunTool(ToolKind::Rtp, argc, argv, RunRtpMode);
}
