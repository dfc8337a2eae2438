// The game's own random generator: 0 to 32767, the same sequence on every
// machine (state x 214013 + 2531011, bits 16 to 30 of the state, seed 1).
#pragma once

#include <cstdint>

namespace platform {

constexpr int GAME_RANDOM_MAX = 32767;

class RandomGenerator {
  public:
    explicit RandomGenerator(std::uint32_t seed = 1) : m_state(seed) {}
    void Seed(std::uint32_t seed) { m_state = seed; }
    // Next value, 0 to GAME_RANDOM_MAX.
    int Next() {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

  private:
    std::uint32_t m_state;
};

// The generator the whole game shares.
int GameRandom();
void GameSeed(std::uint32_t seed);

} // namespace platform
