// Entry point of the game program.
#include "engine/core/app_main.h"

int main(int argc, char** argv) {
    Zarngen::AppMain(argc, argv);
}
