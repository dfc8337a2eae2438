// Saved games: "Slot%d.kvx" files in the working folder.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/archive_stream.h"

namespace Brask {

constexpr int SAVE_SLOTS = 15; // Slot1 to Slot15
constexpr std::int32_t SAVE_FORMAT_WORD = 4096;
constexpr int THUMBNAIL_SIZE = 128;
constexpr std::size_t THUMBNAIL_BYTES = THUMBNAIL_SIZE * THUMBNAIL_SIZE * 2;
// Longest texts a save may hold.
constexpr std::size_t MESSAGE_TEXT_LIMIT = 199;
constexpr std::size_t DOOR_PROBE_NAME_LIMIT = 127;

struct SaveHeaderRecord {
    std::int32_t format = SAVE_FORMAT_WORD;
    std::string label;
    std::string spare;
    double playTime = 0.0;
};
extern SaveHeaderRecord SaveHeader;

// The picture of the next save, or of the save whose header was read last:
// 128 x 128 r5g6b5 pixels, top row first.
struct SaveThumbnailPicture {
    bool present = false;
    std::array<std::uint16_t, THUMBNAIL_SIZE * THUMBNAIL_SIZE> pixels{};
};
extern SaveThumbnailPicture SaveThumbnail;

// The file the load screen chose, read by RunPendingGameLoad.
extern std::string PendingLoadName;

// "Slot<k>.kvx" for k in 1..15.
std::string SaveSlotFileName(int slot);

// Writes the header and the body atomically; returns 1. Raises "Unable to
// save the game %s" when the file cannot be written.
int SaveGameFile(const std::string& name);
// Reads, checks and then applies a saved game; returns 1. Raises "Unable to
// read the saved game %s" when it cannot be read, and a runtime error naming
// the reason when the check walk refuses it (the game then stays as it was).
int LoadGameFile(const std::string& name);
// The check walk alone: empty when the file may be loaded, else the reason.
std::string CheckSaveFile(const std::string& name);
// The same over bytes in memory.
std::string CheckSaveBytes(std::span<const std::uint8_t> bytes);
// The load screen's follow-up: loads PendingLoadName and goes on playing it.
void RunPendingGameLoad();

void SerializeSaveHeader(Zarngen::CArchiveStream& stream, SaveHeaderRecord& header);
void SerializeThumbnail(Zarngen::CArchiveStream& stream);
// Copies the thumbnail into a 128 x 128 texture's pixels (r5g6b5).
void CopyThumbnailToTexture(std::vector<std::uint16_t>& texture);
void ReleaseSaveThumbnail();

void StoreSaveBody(Zarngen::CArchiveStream& stream);
void LoadSaveBody(Zarngen::CArchiveStream& stream);
void SerializeGlobalTables(Zarngen::CArchiveStream& stream);
void SerializeGlobals(Zarngen::CArchiveStream& stream);
void SerializeTabMonitor(Zarngen::CArchiveStream& stream);
void SerializeTabBullet(Zarngen::CArchiveStream& stream);
void SerializeTabInvent(Zarngen::CArchiveStream& stream);
void SerializeTabHero(Zarngen::CArchiveStream& stream);

// Header, thumbnail, pending name and the save's own words cleared.
void ResetSaveFiles();

// Writes the bytes as the file's whole content, atomically; returns 1.
// Raises "Unable to save the game %s" on failure.
int WriteFileBytes(const std::string& name, std::span<const std::uint8_t> bytes);

} // namespace Brask
