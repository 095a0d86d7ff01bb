#include "TaskPilot.h"

int main(int argc, char** argv) {
    return TaskPilotMain(argc, argv);
}
