// The main function of a target application whose run-time system enters through HYMain_entryPoint.
#include "hymain.h"

int main(int argc, char** argv) {
    return HYMain_entryPoint(argc, argv);
}
