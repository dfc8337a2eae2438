// The menu's global record, its skin and its registries.
#include "frontend/menu/menu_state.h"

#include "frontend/menu/choice_field.h"
#include "frontend/menu/menu_background.h"
#include "frontend/menu/menu_draw.h"
#include "frontend/menu/menu_pictures.h"
#include "frontend/menu/menu_pointer.h"
#include "frontend/menu/menu_text.h"
#include "frontend/menu/menu_title.h"
#include "game/data/archive_set.h"
#include "game/data/picture.h"
#include "game/session/game_session.h"
#include "platform/text/font.h"

namespace Brask {

// Holds the menu's shared assets and hands them out. LoadMenuSkin fills the global record with
// fonts, skin pictures and a new pointer, the getters and registries serve them by index or name,
// and ReleaseMenuSkin frees them. A load may follow another, because each group is freed before
// its slots are filled again. Pages, screens and dialogs are dropped from the record but not
// deleted here, so their owner has to free them first. Three more functions release, restore and
// reload the picture surfaces.
MenuState Menu;

// Rows are found by position, so their order must match MenuSkinPicture: SKIN_POINTER is 6 and
// picks the "Mmouse" row. Names may repeat, as "Mback" does, and can't serve as keys.
const MenuSkinRow MENU_SKIN_FILES[MENU_SKIN_COUNT] = {
    {"bando", "bando.tga"},
    {"fslide", "gam_bar_lo.tga"},
    {"islide", "peau.tga"},
    {"attislideD", "&gam_bouton.tga"},
    {"Mcase", "&bouton_lo.tga"},
    {"Mcroix", "&bouton_hi.tga"},
    {"Mmouse", "&curseur.tga"},
    {"Mback", "&back1.tga"},
    {"Mback", "&back2.tga"},
    {"MAscenseur", "load_slider.tga"},
    {"FascUp", "&load_up.tga"},
    {"FascDown", "&load_down.tga"},
    {"FascUp", "&load_up_hi.tga"},
    {"FascDown", "&load_down_hi.tga"},
    {"FascIndic", "&load_bouton.tga"},
    {"Loadi", "&load_lo.tga"},
    {"Savei", "&save_lo.tga"},
    {"Deletei", "&delete_lo.tga"},
    {"MEclat", "Eclat.tga"},
    {"DialogF", "DialogF.tga"},
    {"Btele", "&load_tv.tga"},
    {"Bruit", "bruit.tga"},
    {"Bruit1", "bruit1.tga"},
    {"Bruit1", "bruit2.tga"},
    {"Bruit1", "bruit3.tga"},
    {"Title", "Title.tga"},
    {"Vtele", "Verre.tga"},
};

// Same rule with MenuFont: MENU_FONT_FIELD is 3 and picks the impact row.
const MenuFontRow MENU_FONT_ROWS[MENU_FONT_COUNT] = {
    {"Times New Roman", 34, 600, 1}, {"Times New Roman", 36, 700, 1}, {"Coronet MT Bold", 34, 700, 0},
    {"impact", 24, 400, 0},          {"Times New Roman", 30, 400, 0},
};

namespace {

void FreeFonts() {
    // Taken by reference so that the null reaches the array and a second call finds nothing to
    // delete.
    for (platform::Font*& f : Menu.fonts) {
        if (f) platform::DeleteFont(f);
        f = nullptr;
    }
}

void FreeSkin() {
    for (Picture*& p : Menu.skin) {
        delete p;
        p = nullptr;
    }
}

void FreeChoiceSets() {
    while (ChoiceSet* set = Menu.choiceSets) {
        // The head moves on before the delete, since the link lives inside the set.
        Menu.choiceSets = set->next;
        delete set;
    }
}

} // namespace

MenuPointer* LoadMenuSkin() {
    FreeFonts();
    for (int i = 0; i < MENU_FONT_COUNT; ++i) {
        platform::FontDesc d;
        d.height = MENU_FONT_ROWS[i].height;
        d.width = 0;
        d.weight = MENU_FONT_ROWS[i].weight;
        d.italic = MENU_FONT_ROWS[i].italic;
        d.charSet = 0;
        d.quality = 4;
        d.pitchAndFamily = 2;
        d.faceName = MENU_FONT_ROWS[i].face;
        Menu.fonts[static_cast<std::size_t>(i)] = platform::CreateFont(d);
    }
    {
        // Measures the field box by rendering its sample text. This has to follow the font loop,
        // because Create looks the font up in Menu.fonts. The sizes are screen fractions: 240
        // pixels of text give a width of 0.3.
        MenuText box;
        box.Create(MENU_FIELD_BOX_TEXT, MENU_FONT_FIELD, MENU_WHITE, MENU_FIELD_SIZE);
        Menu.fieldBoxWidth = box.width;
        Menu.fieldBoxHeight = box.height;
    }

    // The skin rows hold bare file names, so archive and folder are set before the pictures are
    // made.
    SelectArchive(ARCHIVE_MENUS);
    DataDirectory = MENU_FOLDER;
    FreeSkin();
    for (int i = 0; i < MENU_SKIN_COUNT; ++i)
        Menu.skin[static_cast<std::size_t>(i)] =
            new Picture(MENU_SKIN_FILES[i].name, MENU_SKIN_FILES[i].file);

    Menu.pictures.Clear();
    FreeChoiceSets();
    // Only the list heads are cleared; objects still linked here would drop out of reach of the
    // code that frees them.
    Menu.pages = nullptr;
    Menu.screens = nullptr;
    Menu.dialogs = nullptr;
    Menu.currentPage = nullptr;
    Menu.currentScreen = nullptr;
    Menu.currentDialog = nullptr;
    Menu.closing = 0;
    Menu.lastFrameTime = GameClockNow();
    Menu.background = nullptr;
    delete Menu.pointer;
    Menu.pointer = new MenuPointer();
    Menu.closeCountdown = 0.0f;
    return Menu.pointer;
}

void ReleaseMenuSkin() {
    FreeFonts();
    FreeSkin();
    Menu.pictures.Clear();
    FreeChoiceSets();
    delete Menu.pointer;
    Menu.pointer = nullptr;
}

// Clears the page, screen and dialog lists without deleting them. ResetMenuTask walks those lists
// to free them, so it has to run before this.
void ResetMenuState() {
    ReleaseMenuSkin();
    Menu.task = nullptr;
    Menu.currentPage = nullptr;
    Menu.currentScreen = nullptr;
    Menu.currentDialog = nullptr;
    Menu.closing = 0;
    Menu.closeCountdown = 0.0f;
    Menu.exitAction = nullptr;
    Menu.lastFrameTime = 0.0;
    Menu.background = nullptr;
    Menu.fieldBoxWidth = Menu.fieldBoxHeight = 0.0f;
    Menu.pages = nullptr;
    Menu.screens = nullptr;
    Menu.dialogs = nullptr;
    Menu.inputTimers = {};
    Menu.inputLatches = {};
    BandScroll = 0.0f;
    ResetMenuPulseClock();
}

// The index isn't checked and must be below MENU_SKIN_COUNT.
Picture* SkinPicture(MenuSkinPicture index) {
    return Menu.skin[static_cast<std::size_t>(index)];
}

platform::Font* MenuFontOf(MenuFont font) {
    return Menu.fonts[static_cast<std::size_t>(font)];
}

void RegisterMenuPicture(Picture* picture) {
    if (!picture) return;
    Menu.pictures.Adopt(picture);
}

// The list keeps ownership of the returned set, which lives until the next LoadMenuSkin or
// ReleaseMenuSkin. A second set of the same name hides the older one from FindChoiceSet.
ChoiceSet* CreateChoiceSet(std::string_view name, int capacity) {
    ChoiceSet* set = new ChoiceSet(name, capacity);
    set->next = Menu.choiceSets;
    Menu.choiceSets = set;
    return set;
}

ChoiceSet* FindChoiceSet(std::string_view name) {
    for (ChoiceSet* s = Menu.choiceSets; s; s = s->next)
        if (s->name == name) return s;
    return nullptr;
}

void SetMenuPointerPosition(float x, float y) {
    if (Menu.pointer) Menu.pointer->SetPosition(x, y);
}

// The Picture objects stay in place, so pointers to them remain good for the later restore.
void ReleaseMenuPictures() {
    for (Picture* p : Menu.skin)
        if (p) p->ReleaseSurface();
    if (Menu.background) Menu.background->ReleasePictures();
    Menu.pictures.ReleaseAll();
}

void RestoreMenuPictures() {
    for (Picture* p : Menu.skin)
        if (p) p->Restore();
    if (Menu.background) Menu.background->RestorePictures();
    Menu.pictures.RestoreAll();
}

void ReloadMenuPictures() {
    // Archive and folder are global settings, so they are chosen again before anything is read.
    DataDirectory = MENU_FOLDER;
    SelectArchive(ARCHIVE_MENUS);
    for (Picture* p : Menu.skin)
        if (p) p->Reload();
    if (Menu.background) Menu.background->ReloadPictures();
    Menu.pictures.ReloadAll();
}

} // namespace Brask
