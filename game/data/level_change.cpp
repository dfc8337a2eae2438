/*
 * Moves the game from one level to another and keeps the state of the levels left behind in
 * temporary files. ChangeLevel stores the level in play, frees its data, then either reads the new
 * level's temporary file or builds the level from its data files. The choice rests on the entry's
 * present mark, which StartLevelScripts sets when a level is first built. File names come from the
 * level number alone, so saving, loading and deleting agree on them.
 */
#include "game/data/level_change.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/core/archive_stream.h"
#include "engine/core/stream_device.h"
#include "game/combat/doors.h"
#include "game/data/level_objects.h"
#include "game/data/level_scene.h"
#include "game/data/level_state_stream.h"
#include "game/data/loading_progress.h"
#include "game/session/game_session.h"
#include "game/view/cameras.h"
#include "game/view/view_rows.h"
#include "media/sound/sound_system.h"
#include "platform/system/file_system.h"

// After level_scene.h: its LevelName type stays visible.
#include "game/data/level_files.h"

namespace Brask {

double LoadingTime = 0.0;

std::string LevelTempFileName(int level) {
    char name[32];
    // The longest int takes 11 characters, so the name needs at most 6 + 11 + 4 plus the
    // terminator, 22 bytes of the 32.
    std::snprintf(name, sizeof name, "~Level%d.qj~", level);
    return name;
}

namespace {

std::filesystem::path TempFilePath(int level) {
    return platform::RootFolder(platform::PathRoot::Data) / LevelTempFileName(level);
}

} // namespace

void SaveLevel() {
    const int level = CurrentLevel;
    const std::string name = LevelTempFileName(level);
    auto fail = [&] {
        char message[160];
        std::snprintf(message, sizeof message, "Unable to save the temporay file (SaveLevel: %d) %s", level,
                      name.c_str());
        throw std::runtime_error(message);
    };
    platform::CAtomicFile file;
    if (!file.Open(TempFilePath(level))) fail();
    try {
        Zarngen::CFileDevice device(file.File());
        Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Store);
        StoreLevelState(stream);
        // Closed inside the try, so that an exception from the last write also becomes the
        // SaveLevel error; Commit is reached only after this succeeds.
        stream.Close();
    } catch (const std::exception&) {
        fail();
    }
    if (!file.Commit()) fail();
}

void LoadLevel() {
    const std::string name = LevelTempFileName(CurrentLevel);
    auto bytes = platform::ReadWholeFile(TempFilePath(CurrentLevel));
    if (!bytes) throw std::runtime_error("Unable to load the temporay file (LoadLevel) " + name);
    // The view does not own the bytes, so the buffer must outlive the device and the stream
    // declared after it.
    const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                             bytes->size());
    Zarngen::CMemoryDevice device(view, name);
    Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Load);
    LoadLevelState(stream);
}

void ChangeLevel() {
    // Must come before CurrentLevel changes, since SaveLevel takes both the state and the file
    // name from the level still in play.
    SaveLevel();
    CurrentLevel = PendingLevel;
    LevelEntry& entry = LevelEntries[CurrentLevel];
    CSoundSystem::StopChannelsOfKind(0);
    FreeLevelData();
    // Going from level 3 to 5 and back writes ~Level3.qj~, builds 5, then writes ~Level5.qj~ and
    // reads ~Level3.qj~ here.
    if (entry.present == 1) {
        LoadLevel();
    } else {
        BeginLoading(false);
        LoadLevelScene(CurrentLevel, 0, 50);
        InitAllObjAnims(CurrentLevel);
        SetLoadingProgress(60);
        BuildDoorTable();
        SetLoadingProgress(70);
        ApplyDoorPoses();
        // Marks the level present and fills the index lists, TrajectIndex among them, before
        // InitAllTraject runs.
        StartLevelScripts();
        SetLoadingProgress(80);
        InitAllTraject();
        SetLoadingProgress(90);
        ResetCameras();
        SetDefaultViewRows();
        SetLoadingProgress(100);
        EndLoading();
    }
    LevelJustLoaded = 1;
    LevelChangePending = 0;
}

void DeleteLevelTempFiles() {
    for (int level = 0; level < LEVEL_COUNT; ++level) {
        if (LevelEntries[level].tempFileName.empty()) continue;
        // With the error_code overloads, a file that is absent or cannot be deleted does not stop
        // the loop.
        std::error_code error;
        const std::filesystem::path path = TempFilePath(level);
        if (std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) > 0)
            std::filesystem::remove(path, error);
    }
}

} // namespace Brask
