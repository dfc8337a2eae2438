// Entry point of the game program.
#include "engine/core/app_main.h"
#include "game/session/game_session.h"

int main(int argc, char** argv) {
    Brask::RegisterAppHooks();
    Zarngen::AppMain(argc, argv);
}
