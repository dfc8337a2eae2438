/*
 * Holds the process-wide generator; draws and seeding change it without a lock.
 */
#include "platform/system/game_random.h"

namespace platform {

namespace {
RandomGenerator g_gameRandom;
} // namespace

int GameRandom() {
    return g_gameRandom.Next();
}

void GameSeed(std::uint32_t seed) {
    g_gameRandom.Seed(seed);
}

} // namespace platform
