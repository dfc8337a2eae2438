// A clean game session on the test clock, with the step trace on.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/key_tables.h"
#include "engine/core/task.h"
#include "game/data/game_settings.h"
#include "game/data/game_tables.h"
#include "game/data/level_change.h"
#include "game/session/game_session.h"
#include "platform/system/clock.h"

namespace brask_test {

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::UseTestClock(platform::MONOTONIC_COUNTER_FREQUENCY, 0);
        Zarngen::ClockInit();
        Zarngen::ResetTasks(0.0);
        Zarngen::ResetInputState();
        Zarngen::InitKeyTables();
        Zarngen::SetKeyMode(1);
        Brask::ResetGameSession();
        Brask::ResetGameTables();
        Brask::SetDefaultSettings();
        Brask::LevelChangePending = 0;
        Brask::ResumeGameClock();
    }
    void TearDown() override {
        Brask::ResetGameSession();
        Zarngen::ResetTasks(0.0);
        Zarngen::ResetInputState();
        platform::UseMonotonicClock();
    }

    // One frame after `seconds` of engine time, traced.
    std::vector<std::string> Frame(double seconds = 0.01) {
        platform::AdvanceTestClockSeconds(seconds);
        Brask::ClearStepTrace();
        Brask::SetStepTrace(true);
        Brask::GameTick(nullptr);
        Brask::SetStepTrace(false);
        return Brask::StepTrace();
    }

    static bool Has(const std::vector<std::string>& trace, const std::string& step) {
        return std::find(trace.begin(), trace.end(), step) != trace.end();
    }
    static long Count(const std::vector<std::string>& trace, const std::string& step) {
        return std::count(trace.begin(), trace.end(), step);
    }
};

} // namespace brask_test
