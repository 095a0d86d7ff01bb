// procpilot: starts and stops real-time processes on a VxWorks target through the
// debugger-framework server, and resets the target. The outcome is printed; the exit status is 0.
#include "RtpControl.h"

#include "common/tooloptions.h"

int main(int argc, char** argv) {
    ResetToolOptions(ToolKind::Rtp);
    if (ParseCommandLine(argc, argv) == 1)
        RunRtpMode();
    else
        PrintRtpUsage();
    return 0;
}
