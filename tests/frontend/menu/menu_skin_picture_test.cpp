// The menu's parts drawn over the show's skin: one frame of every part
// against a kept reference, and the same frame after the pictures were
// released, reloaded and restored.
#include "engine/core/clock.h"
#include "engine/core/dx_dispatch.h"
#include "frontend/menu/choice_field.h"
#include "frontend/menu/menu_pictures.h"
#include "frontend/menu/menu_pointer.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/menu_title.h"
#include "frontend/menu/picture_field.h"
#include "frontend/menu/slider_field.h"
#include "frontend/menu/text_field.h"
#include "frontend/menu/toggle_field.h"
#include "platform/system/clock.h"
#include "tests/frontend/sprites/frontend_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// Every part at rest, the pointer moved along a short path.
struct Widgets {
    SliderField slider;
    ToggleField toggle;
    ChoiceField choice;
    PictureField picture;
    TextField field{"", 1};
    TextField plain{"Backspace", 0};
    MenuTitle textTitle{"Options", 0};
    MenuTitle logo{"", 1};
    BackButton back;

    // Sets the state of the parts by hand. The picture field takes its picture from the skin, so
    // the skin has to be loaded before a Widgets object is built.
    Widgets() {
        ChoiceSet* set = CreateChoiceSet("itemQ", 3);
        for (const char* item : {"Low", "Medium", "High"})
            set->AddItem(item);
        // The choice needs its set before an index can pick one of the set's items.
        choice.Bind(set);
        choice.SetIndex(1);
        slider.fade = 1.0f;
        slider.SetPosition(0.5f, 0.35f);
        slider.position = 0.6f;
        toggle.SetPosition(0.5f, 0.45f);
        toggle.state = 1;
        choice.SetPosition(0.5f, 0.55f);
        picture.SetPicture(SkinPicture(SKIN_LOAD_BUTTON));
        picture.SetPosition(0.3f, 0.45f);
        field.active = 1;
        for (char ch : std::string("abc"))
            field.AppendChar(ch);
        field.SetPosition(0.15f, 0.65f);
        plain.SetPosition(0.5f, 0.72f);
        textTitle.SetPosition(0.5f, 0.25f);
        textTitle.Reset();
        logo.SetPosition(0.5f, 0.1f);
        logo.Reset();
        back.x = 0.08f;
        back.y = 0.92f;
        back.hovered = 1;
    }

    void Draw() {
        textTitle.Draw();
        logo.Draw();
        slider.Draw();
        toggle.Draw();
        choice.Draw();
        picture.Draw();
        field.Draw();
        plain.Draw();
        back.Draw();
        // The pointer comes last so that it lies over the parts it crosses.
        Menu.pointer->Draw();
    }
};

class MenuSkinPictureTest : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        platform::UseTestClock(1000, 0);
        Zarngen::ClockInit();
        Zarngen::ResetInputState();
        ResetMenuState();
        OpenShowMenus();
        LoadMenuSkin();
    }
    void TearDown() override {
        ResetMenuState();
        Zarngen::ResetInputState();
        // This global outlives the test, so it goes back to 0 and the next picture starts from the
        // same scroll.
        BandScroll = 0.0f;
        platform::UseMonotonicClock();
        Zarngen::ClockInit();
        FrontendTest::TearDown();
    }
    // Frames of the widgets with the pointer sweeping down to (0.7, 0.8).
    static std::vector<std::uint16_t> DrawFrames(Widgets& w, int frames) {
        FrameTime = 0.05;
        // This time lies far ahead of the test clock, which gets no further than 24 * 0.05 = 1.2
        // s, so no spark check comes due while the frames are drawn. It is set on each call
        // because a test may have replaced the pointer.
        Menu.pointer->lastSparkCheck = 1e9;
        for (int i = 0; i < frames; ++i) {
            // The deltas match the step between cursor positions, 8 and 6 a frame: from (400, 300)
            // in the first frame to (424, 318) in the fourth.
            Zarngen::MouseDeltaX = 8;
            Zarngen::MouseDeltaY = 6;
            Zarngen::CursorX = 400 + 8 * i;
            Zarngen::CursorY = 300 + 6 * i;
            BeginFrame();
            w.Draw();
            platform::AdvanceTestClockSeconds(0.05);
        }
        return Frame();
    }
};

TEST_F(MenuSkinPictureTest, EveryPartAtRest) {
    Widgets w;
    Zarngen::test::ReferenceImage::Check(DrawFrames(w, 24), "menu_parts.tga",
                                         {WIDTH, HEIGHT, "tests/frontend/menu/data"});
}

TEST_F(MenuSkinPictureTest, ReleaseReloadAndRestoreGiveTheSameFrame) {
    std::vector<std::uint16_t> before, after;
    {
        // The inner block destroys the widgets before the pictures are released, so none of them
        // still refers to a skin picture by then.
        Widgets w;
        before = DrawFrames(w, 4);
    }
    ReleaseMenuPictures();
    ReloadMenuPictures();
    RestoreMenuPictures();
    EXPECT_EQ(DataDirectory, "datas/Menus/");
    // The first run moved the clock by 4 * 0.05 = 0.2 s. Clock, scroll and pointer go back to
    // their starting state so that a difference between the frames can come only from the reloaded
    // pictures.
    platform::SetTestClockTicks(0);
    Zarngen::ClockInit();
    BandScroll = 0.0f;
    delete Menu.pointer; // a fresh trail over the same skin
    Menu.pointer = new MenuPointer();
    {
        Widgets w;
        after = DrawFrames(w, 4);
    }
    EXPECT_EQ(before, after);
}

} // namespace
} // namespace brask_test
