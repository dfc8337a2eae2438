// An 800 x 600 game window with the show's HUD pictures loaded from an objects archive written into a
// temporary data folder; the device's draws recorded, the HUD state reset around each test.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "game/combat/dropped_items.h"
#include "game/data/archive_set.h"
#include "game/session/game_session.h"
#include "game/view/hud.h"
#include "game/view/hud_pictures.h"
#include "game/view/view_rows.h"
#include "tests/frontend/sprites/frontend_fixture.h"
#include "tools/show/hud_content.h"

namespace brask_test {

class HudTest : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        std::vector<ArchiveFile> files;
        for (const BraskShow::ShowFile& f : BraskShow::ShowHudPictures())
            files.push_back({f.path, std::string(f.bytes.begin(), f.bytes.end())});
        WriteArchive(folder, "Datas/objects.gtz", files);
        Brask::OpenArchive(Brask::ArchiveId::Objects, "Datas/objects.gtz");
        Brask::LoadHudPictures();
        Brask::ResetHud();
        Brask::FrameCounter = 1;
        Brask::FrameTime = 0.0;
        Brask::GamePaused = 0;
        Brask::HudViewX = Brask::HudViewY = 0.0f;
        Brask::PickedUpItem = -1;
        SetGameClock(0.0);
        Device().ClearCalls();
    }
    void TearDown() override {
        Brask::FreeHudPictures(1);
        Brask::ResetHud();
        Brask::GamePaused = 0;
        Brask::FrameCounter = 0;
        Brask::HudViewX = Brask::HudViewY = 0.0f;
        FrontendTest::TearDown();
    }

    // The game clock reads the time from now.
    static void SetGameClock(double seconds) {
        Brask::GameClock.Base = Zarngen::ClockNow();
        Brask::GameClock.Offset = seconds;
    }

    // The quad of a draw: its top-left and bottom-right corners and the texture coordinates there.
    struct Quad {
        float x1, y1, x2, y2, u1, v1, u2, v2;
        std::uint32_t diffuse;
        float CentreX() const { return (x1 + x2) / 2.0f; }
        float CentreY() const { return (y1 + y2) / 2.0f; }
    };
    static std::vector<Quad> Quads() {
        std::vector<Quad> quads;
        for (const auto& v : Draws())
            if (v.size() >= 3)
                quads.push_back(
                    {v[0].x, v[0].y, v[2].x, v[2].y, v[0].u1, v[0].v1, v[2].u1, v[2].v1, v[0].diffuse.argb});
        return quads;
    }
    static int Alpha(const Quad& q) { return static_cast<int>(q.diffuse >> 24); }
    // The digit a quad of the sheet shows (10 for the point).
    static int Digit(const Quad& q) { return static_cast<int>(std::lround(q.u1 / 0.09375f)); }
};

} // namespace brask_test
