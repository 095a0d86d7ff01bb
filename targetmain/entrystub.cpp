// The main function of a target application whose run-time system enters through HYMain::entryPoint.
#include "hymain.h"

int main(int argc, char** argv) {
    return HYMain::entryPoint(argc, argv);
}
