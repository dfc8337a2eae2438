// The reset of every game module.
#include "game/session/game_reset.h"

// Ahead of the level files' headers, whose LevelName function would hide the scene's type.
#include "game/data/level_scene.h"

#include "engine/render/mesh_renderer.h"
#include "frontend/inventory/inventory_screen.h"
#include "frontend/menu/menu_callbacks.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/menu_task.h"
#include "frontend/menu/menu_tree.h"
#include "frontend/menu/save_load_screen.h"
#include "frontend/screens/book_viewer.h"
#include "frontend/screens/credits_screen.h"
#include "frontend/text/text_manager.h"
#include "game/combat/bullets.h"
#include "game/combat/damage.h"
#include "game/combat/doors.h"
#include "game/combat/effects.h"
#include "game/combat/hero_weapons.h"
#include "game/data/archive_set.h"
#include "game/data/game_settings.h"
#include "game/data/game_tables.h"
#include "game/data/level_files.h"
#include "game/data/level_state.h"
#include "game/data/object_slots.h"
#include "game/data/save_files.h"
#include "game/data/script_interpreter.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/hero_record.h"
#include "game/session/perception.h"
#include "game/session/screenshots.h"
#include "game/session/speech_variants.h"
#include "game/view/camera_behaviour.h"
#include "game/view/display_device.h"
#include "game/view/entity_passes.h"
#include "game/view/hud.h"
#include "game/view/mesh_drawing.h"
#include "game/view/scene_drawing.h"
#include "game/view/views.h"
#include "media/sound_system.h"
#include "media/video_task.h"

namespace Brask {

// Puts the game's modules back to their starting state in one pass, calling each module's own
// reset and setting directly the few globals that are handled here. Sound and video stop first,
// then the level and archives are let go, and after that the tables, views, screens and menus are
// cleared. Settings return to their defaults near the end, and the session itself is reset last.
// It opens no archive and loads nothing, so whatever start-up loaded has to be loaded again before
// play.
void ResetGame() {
    CSoundSystem::Reset();
    ResetVideoTask();
    ReleaseLevel();
    // The level is released before its archives close, the same order as at shutdown.
    CloseAllArchives();
    FreeSpeechVariants();
    ResetScripts();
    ResetLevelLists();
    ResetLevelEntries();
    LevelChangePending = 0;
    ResetCharacterTable();
    ResetPerception();
    // Assigning a fresh record restores every field's default, including fields added later.
    for (int form = 0; form < HERO_FORMS; ++form)
        HeroRecords[form] = HeroRecord{};
    ResetObjectSlots();
    ResetEffectTables();
    ResetHeroWeapons();
    ResetDoors();
    ResetBullets();
    ResetDamageState();
    ResetGameTables();
    ResetCameraCuts();
    ResetCameraman();
    ResetDrone();
    SomeoneSpeaking = 0;
    ResetCameraTable();
    ResetViewTable();
    ResetViewRows();
    ResetCameras();
    TextManager::Reset();
    ResetDisplayDevice();
    FogOn = 0;
    ResetSceneDrawing();
    // The renderer keeps the last draw's faces and materials: a released level's would dangle.
    Zarngen::MeshRenderer.ClearFaceLists();
    // These pointers are cleared along with the face lists because ReleaseLevel has already run by
    // this point.
    Zarngen::MeshRenderer.immediateMaterial = nullptr;
    Zarngen::MeshRenderer.overrideMaterial = Zarngen::MeshRenderer.overrideTextureMaterial = nullptr;
    Zarngen::MeshRenderer.overrideMaterials = Zarngen::MeshRenderer.faceTextureMaterials = nullptr;
    ResetHud();
    ResetEntityPasses();
    ResetScreenshots();
    ResetCarriedItems();
    ResetHeroControl();
    ResetHeroForms();
    ResetWings();
    ResetMenuTask();
    ResetMenuState();
    ResetMenuCallbacks();
    // Set back to 1 so that the menu tree's next call counts as the first again.
    MenuTreeFirstCall = 1;
    ResetSaveLoadScreen();
    ResetInventoryScreen();
    ResetBookViewer();
    ResetCreditsScreen();
    ResetSaveFiles();
    // Overwrites the settings in memory; a caller that wants to keep them must save them
    // beforehand.
    SetDefaultSettings();
    ResetGameSession();
}

} // namespace Brask
