// gb53: the door's entry point.
#include "main/door_main.h"

int main(int argc, char** argv) {
    return DoorMain(argc, argv);
}
