// The menu on the null backend: the show's skin and texts loaded, the test
// clock, the key-state table and mouse written by the test, and the menu's
// sounds played on a silent mixer whose channels the test reads.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/key_tables.h"
#include "engine/core/task.h"
#include "frontend/menu/dialog_box.h"
#include "frontend/menu/key_display.h"
#include "frontend/menu/menu_input.h"
#include "frontend/menu/menu_page.h"
#include "frontend/menu/menu_pointer.h"
#include "frontend/menu/menu_task.h"
#include "frontend/text/text_manager.h"
#include "game/data/game_settings.h"
#include "game/session/game_input.h"
#include "media/sound/mixer_device.h"
#include "media/sound/sound_system.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/audio_wave.h"
#include "platform/system/clock.h"
#include "tests/frontend/sprites/frontend_fixture.h"
#include "tools/show/inventory_content.h"
#include "tools/show/menu_skin_content.h"
#include "tools/show/menu_sounds_content.h"
#include "tools/show/text_content.h"

namespace brask_test {

class MenuFixture : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        platform::UseTestClock(1000, 0);
        Zarngen::ClockInit();
        Zarngen::ResetInputState();
        Zarngen::InitKeyTables();
        Brask::ResetMenuTask();
        Brask::ResetMenuState();
        Brask::JoystickOpen = 0;
        Brask::JoystickState = {};
        for (const BraskShow::ShowFile& f : BraskShow::BuildTextFiles(BraskShow::DefaultTextList()))
            folder.Write(f.path, std::string(f.bytes.begin(), f.bytes.end()));
        ASSERT_TRUE(Brask::TextManager::LoadTable("datas/textes/Us.qjt"));

        platform::SetAudioTestConfig({});
        Brask::ResetMixerDeviceCount();
        Brask::CSoundSystem::Reset();
        Brask::GameSettings = Brask::SettingsRecord{};
        std::vector<BraskShow::ShowSound> sounds = BraskShow::ShowMenuSounds();
        for (BraskShow::ShowSound& s : BraskShow::ShowChoiceSounds())
            sounds.push_back(std::move(s));
        for (BraskShow::ShowSound& s : BraskShow::ShowInventorySounds())
            if (s.name == "menus/select") sounds.push_back(std::move(s));
        for (BraskShow::ShowSound& s : BraskShow::ShowSamples())
            if (s.name == Brask::MENU_LOOP_SOUND) sounds.push_back(std::move(s));
        for (const BraskShow::ShowSound& s : sounds)
            folder.Write("datas/sound/" + s.name + ".wav", std::string(s.bytes.begin(), s.bytes.end()));
        Brask::CSoundSystem::Start();
        ASSERT_TRUE(Brask::CSoundSystem::Mixer);
        Brask::CSoundSystem::Mixer->SetManualTime(true);

        OpenShowMenus();
        Brask::LoadMenuSkin();
        Device().ClearCalls();
    }
    void TearDown() override {
        Brask::ResetMenuTask();
        Brask::ResetMenuState();
        Brask::CSoundSystem::Reset();
        platform::SetAudioTestConfig({});
        Brask::ResetMixerDeviceCount();
        Brask::JoystickOpen = 0;
        Brask::JoystickState = {};
        Brask::TextManager::Reset();
        Zarngen::ResetInputState();
        std::fill(std::begin(Zarngen::KeyState), std::end(Zarngen::KeyState), std::uint8_t{0});
        platform::UseMonotonicClock();
        Zarngen::ClockInit();
        FrontendTest::TearDown();
    }

    static void Hold(int keyCode, bool down = true) {
        Zarngen::KeyState[Zarngen::TabKeyToScanCode[keyCode]] = down ? 0x80 : 0;
    }
    static void Release(int keyCode) { Hold(keyCode, false); }
    // The mouse at a place of the screen (fractions), buttons as bits.
    static void Mouse(float x, float y, std::uint32_t buttons = 0) {
        Zarngen::CursorX = static_cast<std::int32_t>(x * WIDTH);
        Zarngen::CursorY = static_cast<std::int32_t>(y * HEIGHT);
        Zarngen::MouseButtons = buttons;
    }
    // One pass of the scheduler dt seconds after the last: the menu task's
    // frame while it is scheduled.
    static void RunFrame(double dt) {
        platform::AdvanceTestClockSeconds(dt);
        if (Brask::MenuTaskObject.IsScheduled()) Brask::MenuTask(&Brask::MenuTaskObject);
    }
    // Only the input of one frame of dt seconds.
    static void Input(double dt) {
        Brask::FrameTime = dt;
        Brask::MenuInputDispatch();
    }
    // The names of the samples the channels in use play, in channel order.
    static std::vector<std::string> Playing() {
        std::vector<std::string> names;
        for (const Brask::SoundChannel& c : Brask::CSoundSystem::Channels)
            if (c.inUse) names.push_back(Brask::CSoundSystem::TabSamples[c.user].name.data());
        return names;
    }
    static int Played(const std::string& name) {
        const std::vector<std::string> names = Playing();
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }
    static void Silence() { Brask::CSoundSystem::StopChannelsOfKind(0); }

    // A page registered with the menu; entries added bottom first.
    static Brask::MenuPage* NewPage(const std::string& title, int logo = 0) {
        auto* page = new Brask::MenuPage(title, logo);
        Brask::RegisterMenuPage(page);
        return page;
    }
    static Brask::DialogBox* NewDialog(const std::string& name, const std::string& text, int input,
                                       int vertical) {
        auto* d = new Brask::DialogBox(name, text, input, vertical);
        Brask::RegisterDialog(d);
        return d;
    }
    // The page's entries in list order.
    static std::vector<Brask::MenuEntry*> Entries(const Brask::MenuPage& page) {
        std::vector<Brask::MenuEntry*> v;
        for (Brask::MenuEntry* e = page.firstEntry; e; e = e->next)
            v.push_back(e);
        return v;
    }
};

} // namespace brask_test
