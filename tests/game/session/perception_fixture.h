// Characters with a root bone and an eye node, for perception and AI.
#pragma once

#include "game/session/perception.h"
#include "platform/system/game_random.h"
#include "tests/game/session/level_geometry_fixture.h"

namespace brask_test {

class PerceptionTest : public LevelGeometryTest {
  protected:
    void SetUp() override {
        LevelGeometryTest::SetUp();
        Brask::ResetPerception();
        Brask::DroneViewOn = 0;
        for (int& f : Brask::IntervalFlags)
            f = 0;
        platform::GameSeed(1);
    }
    void TearDown() override {
        Brask::ResetPerception();
        LevelGeometryTest::TearDown();
    }

    // A living character at the position, facing the heading (4096 units a
    // turn), with its eye 150 above its feet.
    Brask::Perso& MakeSeer(int slot, const CVector3& at, int heading = 0, int cls = Brask::CLASS_GAZE) {
        Brask::Perso& p = MakeCharacter(slot, {});
        Zarngen::BonePart& eye = AddBone(p, "oeil", &p.Root.parts.front(), {0.0f, -150.0f, 0.0f});
        p.Eye = &eye;
        p.Class = cls;
        p.Status = Brask::S_WAIT;
        p.Angles = static_cast<std::uint32_t>(heading & 0xFFF) << 12;
        Brask::SetPersoPosition(slot, at);
        return p;
    }
};

} // namespace brask_test
