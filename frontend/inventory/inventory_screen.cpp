// The inventory screen: building and freeing it, its task and state table,
// its input, the camera flights and the scene frame.
#include "frontend/inventory/inventory_screen.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/core/clock.h"
#include "engine/core/direct3d.h"
#include "engine/core/direct_input.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/dx_errors.h"
#include "engine/core/key_tables.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "frontend/inventory/inventory_pictures.h"
#include "frontend/inventory/inventory_rings.h"
#include "frontend/screens/book_viewer.h"
#include "frontend/text/text_manager.h"
#include "game/data/archive_set.h"
#include "game/data/item_defs.h"
#include "game/data/picture.h"
#include "game/session/game_hotkeys.h"
#include "game/session/game_input.h"
#include "game/session/game_session.h"
#include "game/view/scene_drawing.h"
#include "game/view/views.h"
#include "media/sound/sound_system.h"
#include "platform/input/input.h"
#include "platform/system/game_random.h"
#include "platform/text/font.h"

namespace Brask {

// Runs the inventory as a single task with its own time step. InitInventoryScreen builds the
// pictures, font, camera, selector and wipes, StartInventoryScreen starts the task, and each
// InventoryScreenTask call measures a step, runs one frame of the state table and tears the screen
// down once the state is Finished. The usual path is CoverGame, Opening, Browsing, Closing,
// UncoverGame, Finished; a book goes from Closing straight to Finished, and the way back starts at
// BackFromDocument and joins Browsing. The functions share Inv, whose timer counts down the timed
// states.
InventoryScreenState Inv;

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr const char* INVENTORY_FOLDER = "datas/menus/invent/";
constexpr int TEXT_FOUND_ITEMS = 2000043;
constexpr int TEXT_WEAPONS = 2000044;
constexpr int TEXT_SPELLS = 2000045;
constexpr std::uint32_t SHINE_FLAGS = 0x102;
constexpr float ARROW_FLASH = 0.5f;
// Seconds that a held key, or the mouse, waits between two steps.
constexpr float REPEAT_TIME = 0.2f;
constexpr int MAX_DRAIN_TRIES = 8;

// Engine key codes.
constexpr int KEY_ESCAPE = 1;
constexpr int KEY_ENTER = 28;
constexpr int KEY_UP = 109;
constexpr int KEY_LEFT = 111;
constexpr int KEY_RIGHT = 112;
constexpr int KEY_DOWN = 114;

constexpr const char* SOUND_OPEN = "menus/InvOpen";
constexpr const char* SOUND_LOOP = "menus/InvLoop1";
constexpr const char* SOUND_CANCEL = "menus/Gtrwahwa";
constexpr const char* SOUND_USE = "menus/InvELoop1";
constexpr const char* SOUND_SELECT = "menus/select";

// One picture: the name it is later found by, and its file in INVENTORY_FOLDER.
struct PictureRow {
    const char* name;
    const char* file;
};
const PictureRow INVENTORY_PICTURES[] = {
    {"Transis", "transi.tga"},  {"TransisInv", "transiInv.tga"},
    {"Lave", "lave.tga"},       {"fumee", "fumee.tga"},
    {"fgauche", "fgauche.tga"}, {"fhaut", "fhaut.tga"},
    {"fdroit", "fdroit.tga"},   {"fbas", "fbas.tga"},
    {"Gflare", "GFlare.tga"},   {"lens1", "lens1.tga"},
    {"lens2", "lens2.tga"},     {"lens3", "lens3.tga"},
    {"lens4", "lens4.tga"},     {"lens5", "lens5.tga"},
    {"lens6", "lens6.tga"},     {"glow", "glow.tga"},
    {"envmap", "envmap.tga"},   {"selectA", "select.tga"},
};

// Makes this moment the start of the next step, so time spent loading is not counted as frame
// time.
void Rebase() {
    Inv.previousTime = Zarngen::ClockNow();
}

float Dt() {
    return static_cast<float>(Inv.frameStep);
}

// Starts a sound of the screen. Loading a sample re-bases the game clock,
// which would let game time run again: the visit keeps it frozen.
void PlaySound(const char* name, int loops) {
    CSoundSystem::PlaySound2D(100, name, loops);
    // Until the first frame the clock is not frozen yet; InventoryScreenTask does that itself.
    if (!Inv.firstFrame) FreezeGameClock();
}

void PlayOnce(const char* name) {
    PlaySound(name, 1);
    Rebase();
}

// The pictures must be loaded by now, as the wipe is given what the lookup by name finds. The
// duration equals the timers of CoverGame, Closing and UncoverGame, so those wipes and states end
// together.
std::unique_ptr<StripWipe> MakeWipe(const char* picture, int direction) {
    auto wipe = std::make_unique<StripWipe>(direction);
    wipe->SetPicture(FindInventoryPicture(picture));
    wipe->SetDuration(INVENTORY_WIPE_TIME);
    return wipe;
}

void MakeBackdrop() {
    Inv.backdrop = std::make_unique<BackdropPlane>();
    Inv.backdrop->SetPicture(FindInventoryPicture("Lave"));
}

std::string EntryText(const CarriedItem& entry) {
    const int item = entry.Item;
    return TextManager::GetTextCopy(item >= 0 && item < MAX_ITEM_DEFS ? TabItemDef[item].textId : -1);
}

// The selected entry's name and caption shown, its spin started.
void ShowSelection() {
    CarriedItem* entry = SelectedInventoryEntry();
    if (!entry) return;
    if (Inv.selector) {
        Inv.selector->ShowItemLabel(EntryText(*entry));
        Inv.selector->ShowRingCaption(InventoryCurrentRing);
    }
    entry->TargetSpin = 1.0f;
}

void BeginBatch() {
    Zarngen::RenderStateManager.ResetStates();
    Zarngen::VertexBatch.BeginScene();
    Zarngen::VertexBatch.polygonStart = nullptr;
    Zarngen::ClipRect screen;
    Zarngen::CDirect3DViewport::Viewport(screen.Set(0, 0, DisplayWidth - 1, DisplayHeight - 1));
}

void EndBatch() {
    // The batched vertices have to go out before the device scene ends.
    Zarngen::VertexBatch.Flush();
    EndDeviceScene();
}

void DrawFullScreenBlack(float fade) {
    Sprite veil;
    veil.centerX = veil.centerY = 0.5f;
    veil.fade = fade;
    veil.Draw(SPRITE_UNTEXTURED, 0.0f, 0.0f, 0.0f);
}

// A wipe alone over what the frame holds, in its own 2D batch.
void DrawWipeOnly(StripWipe* wipe) {
    BeginBatch();
    if (wipe) wipe->Draw();
    EndBatch();
}

// The timer, the closing wipe and the last keys of the exit flight share INVENTORY_WIPE_TIME, so
// they finish together. useFlag is 1 when the entry is to be used and 0 on a cancel, and is left
// in InventoryChosen.
void StartClosing(int useFlag, const char* sound) {
    Inv.state = Closing;
    Inv.timer = INVENTORY_WIPE_TIME;
    InventoryChosen = useFlag;
    BuildExitFlight();
    CSoundSystem::StopSample(SOUND_LOOP);
    PlayOnce(sound);
}

void StepWithArrow(bool forward, SelectorArrow* arrow) {
    StepInventorySelection(forward, false);
    if (Inv.selector) arrow->value = ARROW_FLASH;
}

void ChangeRing(int delta, SelectorArrow* arrow) {
    // Can give -1 or 3 for a moment when the mouse asks for it; StepInventorySelection clamps the
    // ring before using it.
    InventoryCurrentRing += delta;
    StepInventorySelection(true, true);
    if (Inv.selector) arrow->value = ARROW_FLASH;
}

// Taking a pointer to member lets callers name an arrow before it is known whether a selector
// exists. Without one they get the scratch arrow, so no null pointer is followed.
SelectorArrow* Arrow(SelectorArrow InventorySelector::*which) {
    static SelectorArrow scratch;
    return Inv.selector ? &(Inv.selector.get()->*which) : &scratch;
}

// One state's frame.
void RunState() {
    const float dt = Dt();
    switch (Inv.state) {
    case CoverGame:
        // The game's views are painted again on each frame, so the cover closes over the game's
        // picture.
        RenderViews();
        DrawWipeOnly(Inv.openingCover.get());
        FlipGameWindow();
        Inv.timer -= dt;
        if (Inv.timer < 0.0f) {
            Inv.state = Opening;
            // The opening flight lasts 2.5 s, so it is over before FocusOnSelection takes the
            // camera at 3 s.
            Inv.timer = 3.0f;
            PlaySound(SOUND_LOOP, 0);
            Rebase();
        }
        break;
    case Opening:
        HandleInventoryInput();
        DrawInventoryScene();
        // The input may just have switched to Closing and set that state's timer, which must then
        // be left alone.
        if (Inv.state == Opening) {
            Inv.timer -= dt;
            if (Inv.timer < 0.0f) {
                Inv.state = Browsing;
                Inv.timer = 3.0f;
                if (Inv.camera) Inv.camera->FocusOnSelection(1.0f);
            }
        }
        break;
    case Browsing:
        HandleInventoryInput();
        DrawInventoryScene();
        break;
    case Closing:
        // No input is read in this state, so the selection and InventoryChosen stay as they were
        // when closing began.
        Inv.timer -= dt;
        DrawInventoryScene();
        if (Inv.timer < 0.0f) {
            // For a book there is no game to uncover: two black frames are shown, and the task
            // then opens the document.
            if (Inv.documentFlag == 1) {
                Inv.state = Finished;
                for (int frame = 0; frame < 2; ++frame) {
                    BeginBatch();
                    DrawFullScreenBlack(1.0f);
                    EndBatch();
                    FlipGameWindow();
                    ++Inv.blackFrames;
                }
            } else {
                Inv.state = UncoverGame;
            }
            Inv.timer = INVENTORY_WIPE_TIME;
        }
        break;
    case UncoverGame: {
        // Stays set while the game runs beneath the wipe and is cleared once the wipe is done.
        InventoryFrame = 1;
        // Has to come before the tick, so that keys pressed in the inventory are gone when the
        // game runs again.
        DrainKeyboard();
        GameTick(&GameTask);
        FrameTime = Inv.frameStep; // the wipe runs on the screen's own step
        DrawWipeOnly(Inv.finalUncover.get());
        FlipGameWindow();
        Inv.timer -= dt;
        if (Inv.timer < 0.0f) {
            Inv.state = Finished;
            Inv.timer = 3.0f;
            InventoryFrame = 0;
        }
        break;
    }
    case BackFromDocument:
        // The timer starts at 1 and doubles as the strength of the black in DrawInventoryScene, so
        // the scene fades in during the one second return flight.
        DrawInventoryScene();
        Inv.timer -= dt;
        if (Inv.timer < 0.0f) {
            Inv.state = Browsing;
            Inv.timer = 3.0f;
        }
        break;
    // The tearing down is left to InventoryScreenTask, which checks for this state after RunState
    // has returned.
    case Finished:
        break;
    }
}

} // namespace

// --- pictures ------------------------------------------------------------------------

Picture* AddInventoryPicture(std::string_view name, std::string_view file) {
    return Inv.pictures.Add(name, file);
}

Picture* FindInventoryPicture(std::string_view name) {
    return Inv.pictures.Find(name);
}

void ReleaseInventoryPictures() {
    Inv.pictures.ReleaseAll();
}

void ReloadInventoryPictures() {
    // A copy, because DataDirectory may be overwritten below and has to be put back afterwards.
    const std::string folder = DataDirectory;
    if (Inv.pictures.Head()) {
        SelectArchive(ARCHIVE_MENUS);
        DataDirectory = INVENTORY_FOLDER;
    }
    Inv.pictures.ReloadAll();
    DataDirectory = folder;
}

void RestoreInventoryPictures() {
    Inv.pictures.RestoreAll();
}

// Takes the place of HandleGameHotkeys during the visit, so the game's hotkeys do not react to the
// inventory's keys.
void IgnoreInventoryKey(Zarngen::InputEvent*) {}

// --- building and freeing ----------------------------------------------------------------

void InitInventoryScreen(int fromDocument) {
    Inv.pictures.Clear();
    Inv.openingCover.reset();
    // The flights read the selected entry's node, so the rings must be laid out and the selection
    // made valid before a flight is built.
    ArrangeInventoryRings();
    Inv.documentFlag = 0;
    InventoryChosen = 0;
    SelectFirstInventoryEntry();

    SelectArchive(ARCHIVE_MENUS);
    DataDirectory = INVENTORY_FOLDER;
    // The shine, the wipes and the backdrop find their pictures by name, so loading comes before
    // them.
    for (const PictureRow& row : INVENTORY_PICTURES)
        AddInventoryPicture(row.name, row.file);
    Picture* envmap = FindInventoryPicture("envmap");
    Inv.shine = Zarngen::MaterialDesc{};
    Inv.shine.diffuse = Zarngen::Float4{1.0f, 1.0f, 1.0f, 1.0f};
    Inv.shine.flags = SHINE_FLAGS;
    // Points into the picture itself, so it must be cleared before the pictures go, as
    // FreeInventoryScreen does.
    Inv.shine.texture = envmap ? &envmap->texture : nullptr;
    InventoryShineMaterial = &Inv.shine;

    platform::FontDesc font;
    font.height = 42;
    font.weight = 700; // bold
    font.charSet = 0;
    font.quality = 4; // anti-aliased
    font.pitchAndFamily = 2;
    font.faceName = "impact";
    Inv.font = platform::CreateFont(font);

    Inv.camera = std::make_unique<InventoryCamera>(InventoryViewCamera());
    Inv.selector = std::make_unique<InventorySelector>(Inv.font);
    for (int i = 0; i < Inventory.Count; ++i)
        Inv.selector->AddItemLabel(EntryText(Inventory.Entries[i]));
    // The captions run in the reverse of the InventoryRing order, so each row names its ring for
    // the count.
    const struct {
        int text;
        int ring;
    } captions[3] = {{TEXT_FOUND_ITEMS, FoundRing}, {TEXT_WEAPONS, WeaponRing}, {TEXT_SPELLS, SpellRing}};
    for (const auto& c : captions) {
        char text[512];
        const std::string name = TextManager::GetTextCopy(c.text);
        std::snprintf(text, sizeof text, "%s : %d", name.c_str(), InventoryRingEntryCount(c.ring));
        Inv.selector->AddRingCaption(text);
    }
    Inv.flare = std::make_unique<LensFlare>();
    Rebase();

    // A return from a document skips the cover and the opening wipe, so neither is made;
    // BuildReturnFlight provides the backdrop.
    if (fromDocument) {
        BuildReturnFlight();
    } else {
        BuildOpeningFlight();
        Inv.openingUncover = MakeWipe("TransisInv", WIPE_UNCOVER);
        MakeBackdrop();
    }
    Inv.finalUncover = MakeWipe("TransisInv", WIPE_UNCOVER);
    if (fromDocument) {
        Inv.state = BackFromDocument;
        Inv.timer = 1.0f;
    } else {
        Inv.state = CoverGame;
        Inv.timer = INVENTORY_WIPE_TIME;
    }
    for (float& t : Inv.repeat)
        t = 0.0f;
    Zarngen::KeyDownHandler = Zarngen::KeyEventFunctor(&IgnoreInventoryKey);
    Rebase();
}

void StartInventoryScreen() {
    Zarngen::KeyUpHandler = Zarngen::KeyEventFunctor(&IgnoreInventoryKey);
    Zarngen::KeyDownHandler = Zarngen::KeyEventFunctor(&IgnoreInventoryKey);
    Inv.task.updateCallback = Zarngen::TaskFunctor(&InventoryScreenTask);
    Inv.task.StartNow();
    // The clock is frozen in the first task run and not here, because loading the opening sound
    // below would re-base it again.
    Inv.firstFrame = 1;
    CSoundSystem::StopSample(SOUND_CANCEL);
    CSoundSystem::StopSample(SOUND_USE);
    CSoundSystem::StopSample(SOUND_OPEN);
    // Comes before the opening sound is started, or that sound would be paused with the rest.
    CSoundSystem::PauseAllChannels();
    CSoundSystem::PlaySound2D(100, SOUND_OPEN, 1);
}

// Users go before what they use: the selector before its font, and the wipes, the backdrop and the
// shine texture before the pictures.
void FreeInventoryScreen() {
    Inv.selector.reset();
    if (Inv.font) platform::DeleteFont(Inv.font);
    Inv.font = nullptr;
    Inv.camera.reset();
    Inv.flare.reset();
    Inv.openingCover.reset();
    Inv.openingUncover.reset();
    Inv.backdrop.reset();
    Inv.closingCover.reset();
    Inv.finalUncover.reset();
    InventoryShineMaterial = nullptr;
    Inv.shine.texture = nullptr;
    Inv.pictures.Clear();
    // Gives key presses back to the game, which had IgnoreInventoryKey in their place.
    Zarngen::KeyDownHandler = Zarngen::KeyEventFunctor(&HandleGameHotkeys);
}

// The way out to the game. The channels and the clock stopped at the start run again from here;
// the document path in InventoryScreenTask does not come through this function.
void CloseInventoryScreen() {
    FreeInventoryScreen();
    // Forgets the key that closed the screen, so it is not taken for a new one afterwards.
    Zarngen::LastKey = 0;
    Inv.task.Stop();
    CSoundSystem::ResumeAllChannels();
    ResumeGameClock();
}

// --- the task ---------------------------------------------------------------------------

void InventoryScreenTask(Zarngen::CTask*) {
    if (Inv.firstFrame) {
        FreezeGameClock();
        Inv.firstFrame = 0;
        // Some time may lie between building the screen and this first run; without this the first
        // step would include it.
        Rebase();
        if (Inv.state == BackFromDocument) PlaySound(SOUND_LOOP, 0);
    }
    const double now = Zarngen::ClockNow();
    double dt = now - Inv.previousTime;
    // Stored before the cap is applied, so time beyond INVENTORY_MAX_STEP is dropped and not
    // caught up on later frames.
    Inv.previousTime = now;
    if (dt > INVENTORY_MAX_STEP) dt = INVENTORY_MAX_STEP;
    Inv.frameStep = dt;
    // The ring drawing reads FrameTime, so the items turn and bob on this step while the game
    // clock stands still.
    FrameTime = dt;

    RunState();

    if (Inv.state != Finished) return;
    if (Inv.documentFlag == 1) {
        const CarriedItem* entry = SelectedInventoryEntry();
        const int item = entry ? entry->Item : -1;
        // The name is copied into Inv before the screen is freed, and is empty when no valid item
        // is selected.
        Inv.lastDocument = item >= 0 && item < MAX_ITEM_DEFS ? TabItemDef[item].name : std::string();
        FreeInventoryScreen();
        Zarngen::LastKey = 0;
        Inv.task.Stop();
        OpenDocument(Inv.lastDocument, InventoryViewCamera());
    } else {
        CloseInventoryScreen();
        InstallGameTasks();
    }
}

// --- input -------------------------------------------------------------------------------

void HandleInventoryInput() {
    const float dt = Dt();
    float* timer = Inv.repeat;
    const std::uint32_t buttons = Zarngen::MouseButtons;
    // Read once for the whole function: StartClosing does not change the selected index, so the
    // pointer followed below cannot be null.
    const bool hasSelection = SelectedInventoryEntry() != nullptr;

    // Mouse button mask 2 works like Escape, and mask 1 like Enter.
    if (IsKeyCodeDown(KEY_ESCAPE) || (buttons & 2u)) StartClosing(0, SOUND_CANCEL);
    if (IsKeyCodeDown(KEY_ENTER) || (buttons & 1u)) {
        if (!hasSelection) {
            StartClosing(0, SOUND_CANCEL); // nothing to use
        } else {
            StartClosing(1, SOUND_USE);
            // Makes Closing lead to the document instead of back to the game.
            if (SelectedInventoryEntry()->Class == I_TYPE_BOOK) Inv.documentFlag = 1;
        }
    }

    // The timer falls on every frame, key held or not, so a press after a pause acts at once while
    // a held key waits. With steps of 0.03 s it goes 0.17, 0.14 and on to -0.01, and the next move
    // comes on the seventh frame after the first.
    if (IsKeyCodeDown(KEY_LEFT) && timer[REPEAT_LEFT] <= 0.0f) {
        // Left goes forward in the list and right goes backward.
        StepWithArrow(true, Arrow(&InventorySelector::left));
        timer[REPEAT_LEFT] = REPEAT_TIME;
        PlayOnce(SOUND_SELECT);
    }
    timer[REPEAT_LEFT] -= dt;
    if (IsKeyCodeDown(KEY_RIGHT) && timer[REPEAT_RIGHT] <= 0.0f) {
        StepWithArrow(false, Arrow(&InventorySelector::right));
        timer[REPEAT_RIGHT] = REPEAT_TIME;
        PlayOnce(SOUND_SELECT);
    }
    timer[REPEAT_RIGHT] -= dt;
    // Without the ring test, holding the key at the end ring would restart the camera flight and
    // the sound with nowhere to go.
    if (IsKeyCodeDown(KEY_UP) && timer[REPEAT_UP] <= 0.0f && InventoryCurrentRing != SpellRing) {
        ChangeRing(-1, Arrow(&InventorySelector::up));
        timer[REPEAT_UP] = REPEAT_TIME;
        PlayOnce(SOUND_SELECT);
    }
    timer[REPEAT_UP] -= dt;
    if (IsKeyCodeDown(KEY_DOWN) && timer[REPEAT_DOWN] <= 0.0f && InventoryCurrentRing != FoundRing) {
        ChangeRing(1, Arrow(&InventorySelector::down));
        timer[REPEAT_DOWN] = REPEAT_TIME;
        PlayOnce(SOUND_SELECT);
    }
    timer[REPEAT_DOWN] -= dt;

    // Stays 0 on frames where the mouse is not sampled, so ring changes by mouse keep the pace of
    // the sideways timer.
    std::int32_t dy = 0;
    if (timer[REPEAT_MOUSE_X] <= 0.0f) {
        const std::int32_t dx = Zarngen::MouseDeltaX;
        dy = Zarngen::MouseDeltaY;
        if (dx > 5) {
            StepWithArrow(false, Arrow(&InventorySelector::right));
            PlayOnce(SOUND_SELECT);
        } else if (dx < -5) {
            StepWithArrow(true, Arrow(&InventorySelector::left));
            PlayOnce(SOUND_SELECT);
        }
        // Set even when no step was made, so the mouse is sampled at most once in 0.2 s and
        // smaller movements are dropped.
        timer[REPEAT_MOUSE_X] = REPEAT_TIME;
    }
    timer[REPEAT_MOUSE_X] -= dt;
    if (timer[REPEAT_MOUSE_Y] <= 0.0f) {
        // The limit is twice the sideways one, so a sideways movement may slant a little without
        // changing the ring.
        if (dy > 10) {
            ChangeRing(1, Arrow(&InventorySelector::down));
            PlayOnce(SOUND_SELECT);
        } else if (dy < -10) {
            ChangeRing(-1, Arrow(&InventorySelector::up));
            PlayOnce(SOUND_SELECT);
        }
    }
    timer[REPEAT_MOUSE_Y] -= dt;
}

// --- flights -------------------------------------------------------------------------------

void BuildOpeningFlight() {
    // Shown in CoverGame, before the flight gets going: the curves advance only when
    // DrawInventoryScene updates the camera.
    Inv.openingCover = MakeWipe("Transis", WIPE_COVER);
    InventoryCamera& camera = *Inv.camera;
    camera.ResetPaths();
    const Zarngen::CVector3 P = InventoryEntryPosition(InventoryChosenIndex);
    const int r = platform::GameRandom();
    for (int i = 0; i <= 4; ++i) {
        // m falls from 1 to 0 over five keys, so the camera makes one turn while the circle
        // shrinks from 100 to nothing. For case 1, the key i = 2 has m = 0.5, a = PI and t = 1,
        // and lies at (1.5 P.x - 50, P.y - 65, 1.5 P.z).
        const float m = 1.0f - 0.25f * static_cast<float>(i);
        const float a = 2.0f * PI * m;
        const float t = 0.5f * static_cast<float>(i);
        // Case 1 and the default both start at P.y - 115 but circle in opposite senses; case 2
        // starts at P.y + 95.
        switch (r % 3) {
        case 1:
            camera.AddPositionKey(1.5f * P.x + 100.0f * m * std::cos(a), P.y - 100.0f * m - 15.0f,
                                  1.5f * P.z + 100.0f * m * std::sin(a), t);
            break;
        case 2:
            camera.AddPositionKey(1.5f * P.x + 100.0f * m * std::cos(a), P.y + 110.0f * m - 15.0f,
                                  1.5f * P.z + 100.0f * m * std::sin(a), t);
            break;
        default:
            camera.AddPositionKey(1.5f * P.x + 100.0f * m * std::sin(a), P.y - 100.0f * m - 15.0f,
                                  1.5f * P.z + 100.0f * m * std::cos(a), t);
            break;
        }
    }
    // Taking x and z 1.5 times puts the camera outside the ring, on the line from the axis through
    // the entry.
    camera.AddPositionKey(1.5f * P.x, P.y - 15.0f, 1.5f * P.z, 2.5f);
    camera.AddTargetKey(P.x, P.y, P.z, 0.0f);
    camera.AddTargetKey(P.x, P.y, P.z, 2.5f);
    camera.AddFovKey(110.0f, 0.0f);
    camera.AddFovKey(InventoryCamera::ViewFovForItem(P), 2.5f);
    camera.BakePaths();
    ShowSelection();
}

void BuildReturnFlight() {
    if (!Inv.backdrop) MakeBackdrop();
    InventoryCamera& camera = *Inv.camera;
    camera.ResetPaths();
    const Zarngen::CVector3 P = InventoryEntryPosition(InventoryChosenIndex);
    camera.AddTargetKey(P.x, P.y, P.z, 0.0f);
    camera.AddTargetKey(P.x, P.y, P.z, 1.0f);
    // Starts close to the entry and backs away: for P.x = 100 the camera's x goes from 108 through
    // 120 to 150, while the target stays on the entry.
    camera.AddPositionKey(1.08f * P.x, P.y, 1.1f * P.z, 0.0f);
    camera.AddPositionKey(1.2f * P.x, P.y, 1.2f * P.z, 0.5f);
    camera.AddPositionKey(1.5f * P.x, P.y + 15.0f, 1.5f * P.z, 1.0f);
    camera.AddFovKey(95.0f, 0.0f);
    camera.AddFovKey(InventoryCamera::ViewFovForItem(P), 1.0f);
    camera.BakePaths();
    ShowSelection();
}

void BuildExitFlight() {
    Inv.closingCover = MakeWipe("Transis", WIPE_COVER);
    InventoryCamera& camera = *Inv.camera;
    // Taken from where the camera is now, so leaving in the middle of another flight starts
    // without a jump.
    const Zarngen::CVector3 C = camera.position;
    const Zarngen::CVector3 T = camera.target;
    const float fov = camera.fieldOfView;
    camera.ResetPaths();
    const int r = platform::GameRandom();
    camera.AddPositionKey(C.x, C.y, C.z, 0.0f);
    camera.AddTargetKey(T.x, T.y, T.z, 0.0f);
    // An odd number pulls the camera in to 0.3 of its distance, looking at the origin. Otherwise
    // it moves out to 1.3 and aims at 1.5, farther out than itself, so it ends up turned away from
    // the rings.
    if (r % 2 == 1) {
        camera.AddPositionKey(0.3f * C.x, -100.0f, 0.3f * C.z, INVENTORY_WIPE_TIME);
        camera.AddTargetKey(0.0f, 0.0f, 0.0f, INVENTORY_WIPE_TIME);
    } else {
        camera.AddPositionKey(1.3f * C.x, 0.0f, 1.3f * C.z, INVENTORY_WIPE_TIME);
        camera.AddTargetKey(1.5f * C.x, 10.0f, 1.5f * C.z, INVENTORY_WIPE_TIME);
    }
    camera.AddFovKey(fov, 0.0f);
    camera.AddFovKey(110.0f, INVENTORY_WIPE_TIME);
    camera.BakePaths();
    if (CarriedItem* entry = SelectedInventoryEntry()) entry->TargetSpin = 0.0f;
}

// --- the scene frame -------------------------------------------------------------------------

void DrawInventoryScene() {
    ClearGameWindowBlack();
    BeginBatch();
    Zarngen::CMeshRenderer& renderer = Zarngen::MeshRenderer;
    renderer.ClearFaceLists();
    InventoryCamera& camera = *Inv.camera;
    // Must come first, because the projection, the eye and the rotation used below are read from
    // the camera it places.
    camera.Update(Dt());
    Zarngen::RenderStateManager.LoadCameraProjection(camera.camera);
    if (BackdropPlane* backdrop = Inv.backdrop.get()) {
        const float* rotation = camera.GetRotation();
        backdrop->SetPicture(FindInventoryPicture("Lave"));
        backdrop->mode = BACKDROP_LAVA;
        backdrop->SetEye(camera.position.x, -camera.position.y, camera.position.z);
        backdrop->SetRotation(rotation);
        backdrop->Draw();
        float transposed[9];
        // The transpose of a rotation is its inverse, so the smoke layer turns the opposite way to
        // the lava.
        TransposeMatrix3(transposed, rotation);
        backdrop->SetPicture(FindInventoryPicture("fumee"));
        backdrop->mode = BACKDROP_SMOKE;
        backdrop->SetRotation(transposed);
        backdrop->Draw();
    }
    renderer.DrawDeferred();
    renderer.ClearFaceLists();
    EndBatch();
    Zarngen::ClipRect screen;
    // Only depth is cleared: the backdrop's picture stays, but its depth can no longer hide the
    // items.
    ClearViewportDepth(screen.Set(0, 0, DisplayWidth - 1, DisplayHeight - 1));

    DrawInventoryItems();

    // DrawInventoryItems closes its own batches, so the flare, the selector and the wipes need a
    // new one on top.
    BeginBatch();
    if (Inv.flare) Inv.flare->Draw(camera);
    if (Inv.selector) Inv.selector->Draw();
    if (Inv.state == Opening && Inv.openingUncover) Inv.openingUncover->Draw();
    // Input handled earlier in the same frame may have switched to Closing, and the cover then
    // shows from that frame on.
    if (Inv.state == Closing && Inv.closingCover) Inv.closingCover->Draw();
    // The timer falls from 1 to 0 in this state, so it serves directly as the strength of the
    // black.
    if (Inv.state == BackFromDocument) DrawFullScreenBlack(Inv.timer);
    EndBatch();
    FlipGameWindow();
}

// Empties the buffered key events before the game ticks again. Presses are thrown away, but
// releases still clear KeyState, or a key let go in the meantime would seem to be held.
void DrainKeyboard() {
    platform::InputDevice* keyboard = Zarngen::KeyboardDevice.Get();
    if (!keyboard) return;
    static platform::InputObjectData events[256];
    for (int tries = 0; tries < MAX_DRAIN_TRIES; ++tries) {
        // Set again on each try, because the call writes the number of events it returned into it.
        std::uint32_t count = 256;
        const std::uint32_t r = keyboard->GetDeviceData(sizeof(platform::InputObjectData), events, &count, 0);
        // A lost keyboard is acquired again and the read repeated, up to MAX_DRAIN_TRIES times; if
        // it cannot be acquired, an error is raised.
        if (r == platform::ErrInputLost || r == platform::ErrInputNotAcquired) {
            const std::uint32_t a = keyboard->Acquire();
            if (a != platform::InputOk && a != platform::InputFalse)
                Zarngen::ThrowDirectInputError("DXDispatch, cannot acquire keyboard",
                                               static_cast<std::int32_t>(a));
            continue;
        }
        // The top bit marks a failed result; for other failures the key states are left as they
        // are.
        if (r & 0x80000000u) return;
        // Bit 0x80 of an event's data is set for a press and clear for a release.
        for (std::uint32_t i = 0; i < count; ++i)
            if (!(events[i].data & 0x80)) Zarngen::KeyState[events[i].offset & 0xFF] = 0;
        return;
    }
}

void ResetInventoryScreen() {
    Inv.task.Stop();
    // Freeing also installs the game's key handler, so it is skipped when nothing has been built.
    if (Inv.camera || Inv.pictures.Head()) FreeInventoryScreen();
    Inv.state = Finished;
    Inv.timer = 0.0f;
    Inv.previousTime = 0.0;
    Inv.frameStep = 0.0;
    Inv.firstFrame = 0;
    Inv.documentFlag = 0;
    for (float& t : Inv.repeat)
        t = 0.0f;
    Inv.lastDocument.clear();
    Inv.blackFrames = 0;
    // These two are static and outlive their objects, so freeing the screen does not bring them
    // back to 0.
    LensFlare::smoothedVisibility = 0.0f;
    BackdropPlane::scroll = 0.0f;
    ResetInventoryRings();
}

} // namespace Brask
