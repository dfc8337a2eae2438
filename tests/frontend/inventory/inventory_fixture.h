// The inventory's tests: carried lists built from item classes, and the
// screen on the 800 x 600 null display with the test clock and scripted keys.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "engine/core/clock.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/key_tables.h"
#include "frontend/inventory/inventory_rings.h"
#include "frontend/inventory/inventory_screen.h"
#include "game/data/item_defs.h"
#include "game/data/weapon_defs.h"
#include "game/session/carried_items.h"
#include "game/view/view_rows.h"
#include "platform/system/clock.h"
#include "tests/frontend/sprites/frontend_fixture.h"

namespace brask_test {

// Item numbers by class, free for the tests.
constexpr int WEAPON_ITEM = 0;
// The bases lie 20 apart, so a test can carry up to 20 weapons and 20 spells before the numbers of
// one class run into the next.
constexpr int SPELL_ITEM = 20;
constexpr int FOUND_ITEM = 40;

class InventoryListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The carried list, the rings and the frame time are globals shared by the tests, so they
        // are reset both before and after each one.
        Brask::ResetCarriedItems();
        Brask::ResetInventoryRings();
        Brask::FrameTime = 0.0;
    }
    void TearDown() override {
        // Carry writes classes into the global item table, and SetUp does not clear them, so they
        // have to be undone here or they would leak into the next test.
        for (Brask::ItemDef& def : Brask::TabItemDef) {
            def.type = Brask::I_TYPE_UNKNOWN;
            def.angle = 0;
            def.textId = -1;
            def.name.clear();
        }
        Brask::ResetCarriedItems();
        Brask::ResetInventoryRings();
        Brask::FrameTime = 0.0;
    }

    // Carries one item of each class in turn, numbered from the class's base.
    static void Carry(std::initializer_list<int> classes) {
        // Each class counts up on its own: weapon, spell, weapon gives items 0, 20 and 1. A class
        // that is neither weapon nor spell is numbered from the found items.
        int weapon = WEAPON_ITEM, spell = SPELL_ITEM, found = FOUND_ITEM;
        for (int c : classes) {
            const int item = c == Brask::I_TYPE_WEAPON  ? weapon++
                             : c == Brask::I_TYPE_SPELL ? spell++
                                                        : found++;
            // The class is set first, so the item already has it when it enters the carried list.
            Brask::TabItemDef[item].type = c;
            Brask::AddInventoryItem(item, 1);
        }
    }
    static Zarngen::CVector3 At(int index) { return Brask::InventoryEntryPosition(index); }
};

class InventoryScreenTest : public FrontendTest {
  protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so it surrounds everything done
        // here.
        FrontendTest::SetUp();
        // The clock source is switched before ClockInit, both here and in TearDown, so that the
        // engine's clock starts from the source it will go on using.
        platform::UseTestClock(1000, 10000);
        Zarngen::ClockInit();
        // Press finds scan codes through these tables, so they must be filled before a test
        // presses a key.
        Zarngen::InitKeyTables();
        Zarngen::SetKeyMode(1);
        Brask::ResetCarriedItems();
        Brask::ResetInventoryScreen();
        // No view on the display: the game's frames draw nothing.
        for (Brask::ViewRow& row : Brask::TabMonitor)
            row.camera = -1;
    }
    void TearDown() override {
        // Also undoes the cameras that SetUp switched off in the view rows.
        Brask::ResetViewRows();
        Brask::ResetInventoryScreen();
        Brask::ResetCarriedItems();
        for (Brask::ItemDef& def : Brask::TabItemDef) {
            def.type = Brask::I_TYPE_UNKNOWN;
            def.name.clear();
        }
        Zarngen::KeyDownHandler.Clear();
        Zarngen::KeyUpHandler.Clear();
        Zarngen::MouseButtons = 0;
        Zarngen::MouseDeltaX = Zarngen::MouseDeltaY = 0;
        Zarngen::InitKeyTables();
        platform::UseMonotonicClock();
        Zarngen::ClockInit();
        FrontendTest::TearDown();
    }

    static void Carry(std::initializer_list<int> classes) {
        int weapon = WEAPON_ITEM, spell = SPELL_ITEM, found = FOUND_ITEM;
        for (int c : classes) {
            const int item = c == Brask::I_TYPE_WEAPON  ? weapon++
                             : c == Brask::I_TYPE_SPELL ? spell++
                                                        : found++;
            Brask::TabItemDef[item].type = c;
            Brask::AddInventoryItem(item, 1);
        }
    }
    static void Press(int code, bool down = true) {
        // Sets the key's state directly, and it stays down over later frames until it is released
        // with false or through ReleaseAll.
        Zarngen::KeyState[Zarngen::TabKeyToScanCode[code]] = down ? 1 : 0;
    }
    static void ReleaseAll() {
        for (std::uint8_t& k : Zarngen::KeyState)
            k = 0;
        Zarngen::MouseButtons = 0;
        Zarngen::MouseDeltaX = Zarngen::MouseDeltaY = 0;
    }
    // One task frame after the clock moved by the step.
    static void Frame(double seconds) {
        // Time moves first, so the task sees the step within the same frame.
        platform::AdvanceTestClockSeconds(seconds);
        Brask::InventoryScreenTask(&Brask::Inv.task);
    }
    // Frames of the step until the state changes; answers the time they took.
    static double RunState(double step, int limit = 1000) {
        const Brask::InventoryState state = Brask::Inv.state;
        double total = 0.0;
        // The limit keeps a state that does not end from hanging the test. With a step of 0.01 the
        // loop gives up after 1000 frames and answers about 10 seconds. Otherwise the answer is a
        // whole number of steps, so it can exceed the real duration by up to one step.
        for (int i = 0; i < limit && Brask::Inv.state == state; ++i) {
            Frame(step);
            total += step;
        }
        return total;
    }
    static void Open() {
        // Leaves the screen started but runs no frame; the test drives it on with Frame or
        // RunState.
        Brask::InitInventoryScreen(0);
        Brask::StartInventoryScreen();
    }
};

} // namespace brask_test
