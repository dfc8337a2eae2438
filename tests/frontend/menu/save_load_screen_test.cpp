// The save and load screen over the show's skin in a temporary working
// folder: the slot list read from the files, selection and scrolling, name
// editing, and the load, save and delete of a slot.
#include "frontend/menu/save_load_screen.h"

#include <filesystem>
#include <fstream>

#include "engine/core/archive_stream.h"
#include "engine/core/stream_device.h"
#include "frontend/menu/menu_background.h"
#include "frontend/menu/menu_callbacks.h"
#include "game/data/save_files.h"
#include "tests/frontend/menu/menu_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// Slot files are written first, then NewScreen reads them into the lines of a SaveLoadScreen,
// which the tests drive by selecting a line and activating a button. The outcome is read from the
// files, the line captions and globals such as PendingLoadName, GameLoadedFlag and Menu. The list
// is read once, so a file changed afterwards does not alter a line by itself. Some tests call the
// screen directly, while others run whole menu frames for timing and key input.
int ExitActionRuns = 0;
// Serves as the menu's exit action. Counting the runs lets a test tell an action that has not run
// yet from one that ran exactly once.
void CountExitAction(int) {
    ++ExitActionRuns;
}

// The play times, the loaded flag and the state of the save files are global, so they are put back
// both before and after each test.
class SaveLoadScreenTest : public MenuFixture {
  protected:
    void SetUp() override {
        MenuFixture::SetUp();
        ResetSaveLoadScreen();
        ResetSaveFiles();
        ExitActionRuns = 0;
        PlayStartTime = SavedPlayTime = 0.0;
        GameLoadedFlag = 0;
    }
    void TearDown() override {
        BandScroll = 0.0f;
        ResetSaveFiles();
        ResetSaveLoadScreen();
        PlayStartTime = SavedPlayTime = 0.0;
        GameLoadedFlag = 0;
        MenuFixture::TearDown();
    }

    // Slots are numbered from 1, but LineAt and SelectLine count from 0: slot 5 is LineAt(4).
    std::filesystem::path Slot(int n) const {
        return std::filesystem::path(folder.Path()) / SaveSlotFileName(n);
    }

    // A slot file of a header and thumbnail as the game writes them, then
    // the extra bytes as its body.
    void WriteSlot(int n, const std::string& name, double playTime, const std::string& body = "") {
        SaveHeaderRecord header;
        header.label = name;
        header.playTime = playTime;
        // The pixels are not part of the header record. SerializeSaveHeader takes them from this
        // global.
        SaveThumbnail.pixels.fill(0xF800);
        Zarngen::CMemoryDevice device;
        {
            Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Store);
            SerializeSaveHeader(stream, header);
            // The stream is closed before the device's bytes are read, so that nothing written is
            // still held back in it.
            stream.Close();
        }
        std::string bytes(device.Bytes().begin(), device.Bytes().end());
        folder.Write(SaveSlotFileName(n), bytes + body);
        // The shared thumbnail is let go, so a picture seen on a line later must have been read
        // from the file.
        ReleaseSaveThumbnail();
    }

    // A screen of the working folder's slots, registered with the menu.
    static SaveLoadScreen* NewScreen(int mode, DialogBox* deleteDialog = nullptr,
                                     DialogBox* saveDialog = nullptr) {
        auto* screen = new SaveLoadScreen("Save Show", "Load Show", mode);
        RegisterSaveLoadScreen(screen);
        // Both dialogs are null unless a test passes them. Without a save dialog, Activate saves
        // at once.
        ReadSaveSlotList(screen, deleteDialog, saveDialog);
        return screen;
    }
    static std::string Time(const SaveSlotLine* line) { return line->timeLabel.caption; }
    static std::string Name(const SaveSlotLine* line) { return line->nameField.shownText; }
    static void Frames(double seconds) {
        // Adding 0.5 rounds to the nearest frame, since a quotient such as 1.2 / 0.05 may fall
        // just below 24 and would be cut to 23.
        for (int i = 0; i < static_cast<int>(seconds / 0.05 + 0.5); ++i)
            RunFrame(0.05);
    }
    // The screen's own frames, the menu not running.
    static void Draws(SaveLoadScreen* screen, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.05 + 0.5); ++i) {
            // Draw takes its time step from this global, which has to be set by hand when RunFrame
            // is not used.
            FrameTime = 0.05;
            screen->Draw();
        }
    }
};

TEST_F(SaveLoadScreenTest, NoFilesGiveFifteenEmptySlotsThatDoNotLoad) {
    SaveLoadScreen* screen = NewScreen(0);
    ASSERT_EQ(screen->lineCount, SAVE_SLOTS);
    int n = 1;
    for (SaveSlotLine* line = screen->lines; line; line = line->next, ++n) {
        EXPECT_EQ(line->slotNumber, n);
        EXPECT_EQ(line->numberLabel.caption, std::to_string(n) + ".");
        EXPECT_EQ(Name(line), " ------ ");
        EXPECT_EQ(Time(line), "00:00");
        EXPECT_FALSE(line->HasSave());
        if (line->next) {
            EXPECT_EQ(line->next->previous, line);
        }
    }
    // The walk counts the lines itself, so a list shorter or longer than lineCount would show
    // here.
    EXPECT_EQ(n, SAVE_SLOTS + 1);
    screen->Activate();
    EXPECT_TRUE(PendingLoadName.empty());
    EXPECT_EQ(Menu.closing, 0);
    // Delete is not offered for an empty slot.
    screen->focusedButton = 1;
    screen->Activate();
    // A deletion would have changed the time to "0:0", so the old text proves that nothing
    // happened.
    EXPECT_EQ(Time(screen->selectedLine), "00:00");
}

TEST_F(SaveLoadScreenTest, SlotFilesShowTheirNameTimeAndThumbnail) {
    struct Case {
        double seconds;
        const char* shown;
    };
    // Hours and minutes are shown and seconds dropped: 7385 is 2 hours, 3 minutes and 5 seconds.
    // Hours may take three digits, as 360061 gives 100:01, and a negative time shows as zero.
    const Case cases[] = {
        {7385.0, "02:03"}, {59.9, "00:00"}, {3600.0, "01:00"}, {360000.0 + 61.0, "100:01"}, {-5.0, "00:00"}};
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        WriteSlot(i + 1, "Show " + std::to_string(i), cases[i].seconds);
    SaveLoadScreen* screen = NewScreen(0);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const SaveSlotLine* line = screen->LineAt(i);
        EXPECT_EQ(Time(line), cases[i].shown) << cases[i].seconds;
        EXPECT_EQ(Name(line), "Show " + std::to_string(i));
        EXPECT_TRUE(line->HasSave());
        ASSERT_NE(line->thumbnail.picture, nullptr);
        EXPECT_EQ(line->thumbnail.picture->Surface().width, 128u);
    }
    // Five files were written, so index 5 is the first slot without one.
    EXPECT_FALSE(screen->LineAt(5)->HasSave());
    // The lines have pictures of their own; reading the list does not leave the shared thumbnail
    // filled.
    EXPECT_FALSE(SaveThumbnail.present);
}

TEST_F(SaveLoadScreenTest, DamagedSlotsShowAsEmptyAndCannotBeLoaded) {
    WriteSlot(2, "good", 100.0);
    const std::string whole = [&] {
        std::ifstream in(Slot(2), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    folder.Write(SaveSlotFileName(1), whole.substr(0, 20));                    // thumbnail cut short
    // The length is given because the text contains zero bytes, at which a plain literal would
    // end.
    folder.Write(SaveSlotFileName(3), std::string("\x00\x10\x00\x00\xFF", 5)); // name length past the end
    std::filesystem::create_directory(Slot(4));                                // cannot be read as a file
    SaveLoadScreen* screen = NewScreen(0);
    // These are slots 1, 3 and 4. Dashes for the time set a damaged slot apart from an empty one,
    // which shows 00:00.
    for (int i : {0, 2, 3}) {
        const SaveSlotLine* line = screen->LineAt(i);
        EXPECT_FALSE(line->HasSave()) << i;
        EXPECT_EQ(Time(line), "--:--") << i;
        EXPECT_EQ(Name(line), " ------ ") << i;
    }
    screen->SelectLine(0, 1);
    screen->Activate();
    EXPECT_TRUE(PendingLoadName.empty());
    EXPECT_EQ(Menu.closing, 0);

    // Slot 2's header reads, but its body is refused by the check: it shows
    // as damaged and the menu stays open.
    SaveSlotLine* two = screen->LineAt(1);
    // WriteSlot gave this file no body. Reading the list looks at the header alone, so the slot
    // still counts as a save until it is activated.
    ASSERT_TRUE(two->HasSave());
    screen->SelectLine(1, 1);
    screen->Activate();
    EXPECT_TRUE(PendingLoadName.empty());
    EXPECT_EQ(Menu.closing, 0);
    EXPECT_FALSE(two->HasSave());
    EXPECT_EQ(Time(two), "--:--");
}

TEST_F(SaveLoadScreenTest, DeletingASlotEmptiesItsLineAndRemovesTheFile) {
    WriteSlot(3, "third", 10.0);
    WriteSlot(4, "fourth", 10.0);
    DialogBox* ask = NewDialog("deleteSV", "Delete?", 0, 0);
    SaveLoadScreen* screen = NewScreen(0, ask, nullptr);
    ShowSaveLoadScreen(screen);
    screen->SelectLine(2, 1);
    screen->FocusNextButton();
    ASSERT_EQ(screen->focusedButton, 1);
    screen->Activate();
    ASSERT_EQ(Menu.currentDialog, ask);
    // Activate merely asks; the file goes when the dialog is confirmed.
    EXPECT_TRUE(std::filesystem::exists(Slot(3)));
    // The callback is given neither screen nor slot, and acts on the line selected before the
    // dialog opened.
    OnDeleteConfirmed(nullptr, 0.0);
    EXPECT_FALSE(std::filesystem::exists(Slot(3)));
    SaveSlotLine* line = screen->LineAt(2);
    EXPECT_EQ(Name(line), " ------ ");
    // A line emptied by deletion reads "0:0", unlike the "00:00" of a slot found empty when the
    // list was read.
    EXPECT_EQ(Time(line), "0:0");
    EXPECT_FALSE(line->HasSave());

    // A file that cannot be deleted leaves its line as it was.
    std::filesystem::remove(Slot(4));
    std::filesystem::create_directory(Slot(4));
    // An empty directory could be removed like a file, so the file inside is what makes the
    // deletion fail.
    folder.Write(SaveSlotFileName(4) + "/keep", "x");
    screen->SelectLine(3, 1);
    screen->DeleteSelected();
    EXPECT_TRUE(std::filesystem::exists(Slot(4)));
    EXPECT_EQ(Name(screen->LineAt(3)), "fourth");
    EXPECT_TRUE(screen->LineAt(3)->HasSave());
}

TEST_F(SaveLoadScreenTest, NamesAreTypedInSaveModeOnly) {
    WriteSlot(1, "old name", 10.0);
    SaveLoadScreen* save = NewScreen(1);
    SaveSlotLine* line = save->selectedLine;
    ASSERT_EQ(line, save->lines);
    save->ToggleEditing();
    ASSERT_EQ(save->editing, 1);
    // Editing starts from a single blank, not from the old name.
    EXPECT_EQ(Name(line), " ");
    for (int shift : {KEY_SHIFT, KEY_RIGHT_SHIFT}) {
        Hold(shift);
        save->OnLetterKey(30); // a
        Release(shift);
    }
    EXPECT_EQ(Name(line), " AA");
    save->OnLetterKey(2); // the digit row has no letters: a blank
    save->OnKey(KEY_SPACE);
    save->OnLetterKey(31); // s
    // Two blanks stand before the s, one from the digit key and one from the space key.
    EXPECT_EQ(Name(line), " AA  s");
    save->OnBackspace();
    EXPECT_EQ(Name(line), " AA  ");
    // Ten presses, but only seven letters fit: the five characters already there and seven more
    // reach the limit of 12, leading blank included.
    for (int i = 0; i < 10; ++i)
        save->OnLetterKey(44); // z
    EXPECT_EQ(Name(line), " AA  zzzzzzz");
    EXPECT_EQ(Name(line).size(), 12u);
    // Editing holds the selection; Escape only ends the editing.
    save->SelectNext(0);
    EXPECT_EQ(save->selectedIndex, 0);
    save->Leave();
    EXPECT_EQ(save->editing, 0);
    EXPECT_EQ(save->closing, 0);
    EXPECT_EQ(line->nameField.active, 0);

    // A click on the selected line starts the editing too.
    save->OnClick(0.6f, SLOT_CENTRE_Y);
    EXPECT_EQ(save->editing, 1);

    // The new screen reads slot 1 again. Nothing was saved above, so the file still holds the old
    // name, and neither Insert, a letter nor a click may change it in load mode.
    SaveLoadScreen* load = NewScreen(0);
    SaveSlotLine* first = load->selectedLine;
    ShowSaveLoadScreen(load);
    Hold(KEY_INSERT);
    Input(0.05);
    Release(KEY_INSERT);
    Hold(30);
    Input(0.2);
    Release(30);
    load->OnClick(0.6f, SLOT_CENTRE_Y);
    EXPECT_EQ(load->editing, 0);
    EXPECT_EQ(first->nameField.active, 0);
    EXPECT_EQ(Name(first), "old name");
}

TEST_F(SaveLoadScreenTest, SelectionScrollsTheListAndTheKnob) {
    SaveLoadScreen* screen = NewScreen(0);
    screen->SelectLine(13, 1);
    // With 1 as its second argument SelectLine puts the line in the centre at once, so no frames
    // are needed before this check.
    EXPECT_NEAR(screen->LineAt(13)->centreY, SLOT_CENTRE_Y, 1e-5f);
    screen->OnKey(KEY_PAGE_DOWN);
    // Page down moves three lines but stops at the last one, so 13 leads to 14 and not 16.
    EXPECT_EQ(screen->selectedIndex, 14);
    EXPECT_EQ(RememberedSlotIndex, 14);
    // A selection made by key scrolls over time, so the list needs these twelve frames to arrive.
    Draws(screen, 0.6);
    EXPECT_NEAR(screen->LineAt(14)->centreY, SLOT_CENTRE_Y, 1e-4f);
    // RAIL_Y is the middle of the rail. The knob's centre ends 0.45 of the height below it, short
    // of the rail's end at 0.5.
    EXPECT_NEAR(screen->railKnob.centerY, RAIL_Y + 0.45f * RAIL_HEIGHT, 1e-4f);

    // Page up three lines: the third ends in the centre.
    screen->OnKey(KEY_PAGE_UP);
    EXPECT_EQ(screen->selectedIndex, 11);
    Draws(screen, 0.6);
    EXPECT_NEAR(screen->LineAt(11)->centreY, SLOT_CENTRE_Y, 1e-4f);

    // A guarded step waits until the list has nearly stopped.
    screen->SelectNext(1);
    EXPECT_EQ(screen->selectedIndex, 12);
    screen->SelectNext(1);
    EXPECT_EQ(screen->selectedIndex, 12);
    Draws(screen, 0.6);
    screen->SelectNext(1);
    EXPECT_EQ(screen->selectedIndex, 13);

    // The rail: its very bottom is the last slot, its top the first.
    const float top = RAIL_Y - RAIL_HEIGHT / 2.0f;
    screen->OnClick(RAIL_X, top + RAIL_HEIGHT - 0.0001f);
    EXPECT_EQ(screen->selectedIndex, 14);
    screen->OnClick(RAIL_X, top + 0.0001f);
    EXPECT_EQ(screen->selectedIndex, 0);
    // Nothing before the first line.
    Draws(screen, 0.6);
    screen->SelectPrevious(1);
    EXPECT_EQ(screen->selectedIndex, 0);

    // A click on another line selects it.
    const SaveSlotLine* second = screen->LineAt(1);
    // The line's position is read after the scrolling has ended, because the click must land where
    // the line then stands.
    Draws(screen, 0.6);
    screen->OnClick(0.6f, second->centreY);
    EXPECT_EQ(screen->selectedIndex, 1);

    // The screen opens on the index remembered for the run.
    SaveLoadScreen* again = NewScreen(0);
    ShowSaveLoadScreen(again);
    EXPECT_EQ(again->selectedIndex, 1);
}

TEST_F(SaveLoadScreenTest, TheButtonsTakeTheFocusInTurn) {
    SaveLoadScreen* screen = NewScreen(0);
    ShowSaveLoadScreen(screen);
    struct Step {
        void (SaveLoadScreen::*move)();
        int focus;
    };
    // There are three buttons, and both directions wrap round: next goes from 2 to 0, previous
    // from 0 to 2.
    const Step steps[] = {
        {&SaveLoadScreen::FocusNextButton, 1},     {&SaveLoadScreen::FocusNextButton, 2},
        {&SaveLoadScreen::FocusNextButton, 0},     {&SaveLoadScreen::FocusPreviousButton, 2},
        {&SaveLoadScreen::FocusPreviousButton, 1}, {&SaveLoadScreen::FocusPreviousButton, 0}};
    for (const Step& s : steps) {
        (screen->*s.move)();
        EXPECT_EQ(screen->focusedButton, s.focus);
    }
    // The return value tells whether the pointer is over something that reacts, be it a button or
    // an arrow.
    EXPECT_TRUE(screen->OnPointerMove(screen->backButton.centerX, screen->backButton.centerY));
    EXPECT_EQ(screen->focusedButton, 2);
    EXPECT_EQ(screen->highlight.centerX, screen->backButton.centerX);
    EXPECT_TRUE(screen->OnPointerMove(screen->upArrow.centerX, screen->upArrow.centerY));
    EXPECT_EQ(screen->litArrow, 1);
    EXPECT_FALSE(screen->OnPointerMove(0.5f, 0.1f));
    // Moving to an empty place puts the arrow out but does not report a hit.
    EXPECT_EQ(screen->litArrow, 0);
    // A right click over a button does not leave.
    screen->OnRightClick(screen->deleteButton.centerX, screen->deleteButton.centerY);
    EXPECT_EQ(screen->closing, 0);
    screen->OnRightClick(0.5f, 0.1f);
    EXPECT_EQ(screen->closing, 1);
}

TEST_F(SaveLoadScreenTest, AFailingSaveKeepsTheLineAndTheShow) {
    WriteSlot(2, "kept", 60.0);
    SaveLoadScreen* screen = NewScreen(1);
    screen->SelectLine(1, 1);
    SaveSlotLine* line = screen->selectedLine;
    Picture* before = line->thumbnail.picture;
    std::filesystem::remove(Slot(2));
    // A directory under the slot's name, with a file in it, cannot be replaced by a save file,
    // which makes the save fail.
    std::filesystem::create_directory(Slot(2));
    folder.Write(SaveSlotFileName(2) + "/keep", "x");
    screen->Activate();
    EXPECT_EQ(GameLoadedFlag, 0);
    EXPECT_EQ(Name(line), "kept");
    EXPECT_EQ(Time(line), "00:01");
    // Comparing the pointers shows that the picture was not even rebuilt.
    EXPECT_EQ(line->thumbnail.picture, before);
    EXPECT_EQ(Menu.closing, 0);
}

TEST_F(SaveLoadScreenTest, LoadingChoosesThePendingFileAndClosesTheMenu) {
    SaveLoadScreen* save = NewScreen(1);
    save->SelectLine(4, 1);
    // A direct save without a dialog keeps the empty slot's name.
    SaveThumbnail.pixels.fill(0x07E0);
    SaveThumbnail.present = true;
    SavedPlayTime = 7000.0;
    // The saved total is the earlier 7000 seconds plus the 385 since PlayStartTime, which makes
    // 7385 and shows as 02:03.
    PlayStartTime = GameClockNow() - 385.0;
    save->Activate();
    ASSERT_EQ(GameLoadedFlag, 1);
    ASSERT_TRUE(std::filesystem::exists(Slot(5)));
    SaveSlotLine* saved = save->selectedLine;
    EXPECT_EQ(Time(saved), "02:03");
    EXPECT_TRUE(saved->HasSave());
    EXPECT_NEAR(SavedPlayTime, 7385.0, 1e-6);
    EXPECT_EQ(CheckSaveFile("Slot5.kvx"), "");

    SaveLoadScreen* load = NewScreen(0);
    // The dashes were saved as the slot's name, so the name alone does not tell an empty slot from
    // a used one.
    EXPECT_EQ(Name(load->LineAt(4)), " ------ ");
    EXPECT_EQ(Time(load->LineAt(4)), "02:03");
    ShowSaveLoadScreen(load);
    OpenMenu();
    // The clock is moved on so that PlayStartTime can equal the present time only if loading sets
    // it anew.
    platform::AdvanceTestClockSeconds(5.0);
    load->SelectLine(4, 1);
    load->Activate();
    EXPECT_EQ(PendingLoadName, "Slot5.kvx");
    EXPECT_DOUBLE_EQ(PlayStartTime, GameClockNow());
    EXPECT_NE(Menu.exitAction, nullptr);
    // The menu has begun to close but is not yet gone.
    EXPECT_EQ(Menu.closing, 1);
}

TEST_F(SaveLoadScreenTest, TheSaveDialogConfirmsAndTheFocusGoesBack) {
    DialogBox* ask = NewDialog("saveSV", "Save?", 0, 0);
    SaveLoadScreen* screen = NewScreen(1, nullptr, ask);
    ShowSaveLoadScreen(screen);
    screen->SelectLine(0, 1);
    screen->ToggleEditing();
    screen->OnLetterKey(30);
    screen->Activate();
    // Activating ends the editing before the dialog asks.
    EXPECT_EQ(screen->editing, 0);
    ASSERT_EQ(Menu.currentDialog, ask);
    EXPECT_FALSE(std::filesystem::exists(Slot(1)));
    OnSaveConfirmed(nullptr, 0.0);
    EXPECT_TRUE(std::filesystem::exists(Slot(1)));
    EXPECT_EQ(screen->focusedButton, 2);
    // The typed letter follows the blank with which editing starts.
    EXPECT_EQ(Name(screen->selectedLine), " a");
}

TEST_F(SaveLoadScreenTest, LeavingASaveRequestScreenEndsTheMenuWithItsExitAction) {
    SaveLoadScreen* screen = NewScreen(1);
    SetMenuExitAction(&CountExitAction);
    ShowSaveLoadScreen(screen);
    OpenMenu();
    // One second lets the menu finish opening before Escape is pressed.
    Frames(1.0);
    Hold(KEY_ESCAPE);
    Frames(0.05);
    Release(KEY_ESCAPE);
    EXPECT_EQ(screen->closing, 1);
    // The two closings run one after the other: first the screen goes, then the menu starts to
    // close, and the exit action runs when that has ended.
    Frames(1.2);
    EXPECT_EQ(Menu.currentScreen, nullptr);
    EXPECT_EQ(Menu.closing, 1);
    EXPECT_EQ(ExitActionRuns, 0);
    Frames(1.2);
    EXPECT_EQ(ExitActionRuns, 1);
    EXPECT_FALSE(MenuTaskObject.IsScheduled());
}

TEST_F(SaveLoadScreenTest, LeavingTowardsAPageShowsThePage) {
    MenuPage* page = NewPage("Start");
    page->AddEntry("Load Show", ENTRY_PLAIN);
    page->Layout(0);
    SaveLoadScreen* screen = NewScreen(0);
    page->SetEntryAction(screen, ACTION_SAVE_SCREEN);
    // SetEntryAction also prepares the screen it is given: the save action sets mode 1, the load
    // action mode 0, and the page becomes the one to return to.
    EXPECT_EQ(screen->mode, 1);
    page->SetEntryAction(screen, ACTION_LOAD_SCREEN);
    EXPECT_EQ(screen->returnPage, page);
    EXPECT_EQ(screen->mode, 0);
    GoToSaveLoadScreen(screen);
    screen->Leave();
    Draws(screen, 1.1);
    EXPECT_EQ(Menu.currentPage, page);
    EXPECT_EQ(Menu.currentScreen, nullptr);
    // With a page to return to, the menu stays open.
    EXPECT_EQ(Menu.closing, 0);
}

TEST_F(SaveLoadScreenTest, TheScreenOverTheBackground) {
    WriteSlot(2, "Studio B", 7385.0);
    WriteSlot(3, "Finale", 600.0);
    SaveLoadScreen* screen = NewScreen(1);
    // No menu tree is built in this test, so the background is made and opened by hand.
    Menu.background = new MenuBackground();
    Menu.background->Open(1.0f);
    Menu.pointer->lastSparkCheck = 1e9;
    // The screen opens on the remembered index, so it has to be set before the screen is shown.
    // Index 1 is slot 2, "Studio B".
    RememberedSlotIndex = 1;
    ShowSaveLoadScreen(screen);
    OpenMenu();
    Mouse(0.02f, 0.02f);
    Frames(1.5);
    Zarngen::test::ReferenceImage::Check(Frame(), "save_load_screen.tga",
                                         {WIDTH, HEIGHT, "tests/frontend/menu/data"});
}

} // namespace
} // namespace brask_test
