/*
 * Turns TGA bytes into texture surfaces and scene files into a scene database, asking the current
 * archive first and the disk second. LoadPicture joins DataDirectory and the name, fetches the
 * bytes and hands them to DecodePicture; bytes it rejects leave a checkerboard in the texture
 * instead. SetDataDirectory notes folder, archive and divisor in an object slot, and
 * RebuildAllTextures uses those notes to load the slot's textures again by name. The folder and
 * the selected archive are shared state, so both must be right before a picture is asked for by
 * name.
 */
#include "game/data/picture.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <sstream>

#include "engine/image/blit.h"
#include "engine/image/draw.h"
#include "engine/image/mip_image.h"
#include "engine/image/tga.h"
#include "engine/render/render_state_manager.h"
#include "frontend/inventory/inventory_pictures.h"
#include "frontend/menu/menu_pictures.h"
#include "frontend/text/text_manager.h"
#include "game/data/archive_set.h"
#include "game/data/fatal_error.h"
#include "game/data/object_slots.h"
#include "game/view/display_device.h"
#include "game/view/hud_pictures.h"

namespace Brask {

using namespace Zarngen;

std::string DataDirectory;
int CurrentTextureDivisor = 1;
CSceneDb SharedSceneDb;

namespace {

constexpr std::uint32_t CHECKER_SIZE = 32;
constexpr std::uint32_t CHECKER_CELL = 2;
// Run-length packets give at most 128 pixels for 2 bytes: a header claiming
// more pixels than that for the file's size describes no picture.
constexpr std::uint64_t MAX_PIXELS_PER_BYTE = 64;

// The view points into the caller's characters and must not outlive them. "maps/@glow.tga" gives
// "@glow.tga"; a name ending in a separator gives an empty view.
std::string_view FileNameOf(std::string_view name) {
    const std::size_t cut = name.find_last_of("/\\");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// Rows of a 16-bit image copied as they are into a surface of another 16-bit format.
void CopyRows16(CImage& destination, CImage& source) {
    const bool destinationLocked = LockImageIfNeeded(destination, IMAGE_LOCK_WRITE);
    const bool sourceLocked = LockImageIfNeeded(source, IMAGE_LOCK_READ);
    if (destination.bits && source.bits) {
        // The smaller of the two sizes bounds the copy, so neither image is overrun. Each row is
        // looked up in its own image because the two may space their rows differently; 64 pixels
        // copy as 128 bytes.
        const std::uint32_t w = std::min(destination.width, source.width);
        const std::uint32_t h = std::min(destination.height, source.height);
        for (std::uint32_t y = 0; y < h; ++y)
            std::memcpy(destination.Row(y), source.Row(y), std::size_t(w) * 2);
    }
    UnlockLockedImage(source, sourceLocked);
    UnlockLockedImage(destination, destinationLocked);
}

// "&" pictures keep 16-bit pixels byte for byte and key the others; the rest convert plainly.
void CopyPicture(CImage& destination, CImage& source, bool alphaName) {
    if (!alphaName)
        CopyImage(destination, source);
    else if (source.format.bitsPerPixel == 16)
        CopyRows16(destination, source);
    else
        CopyImageKeyed(destination, source, 0);
}

// The whole disk file, or none when it cannot be opened.
std::optional<std::string> ReadDiskFile(std::string_view path) {
    std::unique_ptr<platform::CFile> file = OpenForRead(path);
    if (!file) return std::nullopt;
    std::string data(static_cast<std::size_t>(file->Size()), '\0');
    std::size_t done = 0;
    // A read may deliver fewer bytes than asked, so the loop goes on from where the last one
    // stopped until the buffer is full or a read gives nothing.
    while (done < data.size()) {
        const std::size_t n = file->Read(data.data() + done, data.size() - done);
        if (n == 0) break;
        done += n;
    }
    // Drops the zero bytes left at the end when the file gave less than its stated size, so the
    // decoder sees just what was read.
    data.resize(done);
    return data;
}

void MakeCheckerboard(CDirectDrawSurface& texture, std::uint32_t flags) {
    texture.Initialize(CHECKER_SIZE, CHECKER_SIZE, TextureFormat16, flags);
    if (!texture.surface) return;
    const bool locked = LockImageIfNeeded(texture, IMAGE_LOCK_WRITE);
    DrawCheckerboard(texture, CHECKER_CELL);
    UnlockLockedImage(texture, locked);
}

// Reads the picture from the bytes into the texture; false when the bytes are
// not a picture whose pixels fit its header.
bool DecodePicture(const std::string& bytes, std::string_view name, CDirectDrawSurface& texture, int divisor,
                   bool fromArchive, std::uint32_t flags) {
    std::istringstream stream(bytes);
    TgaHeader header;
    if (!ReadTgaHeader(stream, header)) return false;
    if (header.width == 0 || header.height == 0) return false;
    // Runs before the images are allocated, so a false header cannot ask for a huge one. A 1024 x
    // 1024 picture has 1048576 pixels and needs at least 16384 bytes to pass. The product is taken
    // in 64 bits so that it cannot wrap.
    if (std::uint64_t(header.width) * header.height > MAX_PIXELS_PER_BYTE * bytes.size()) return false;
    const CPixelFormat imageFormat = TgaImageFormat(header);
    if (imageFormat.bitsPerPixel == 0) return false;

    // In the TGA format type 1 is colour-mapped and type 9 is the same with run-length packets.
    const bool colourMapped = header.imageType == 1 || header.imageType == 9;
    if (colourMapped) {
        if (header.colorMapType != 1 || imageFormat.bitsPerPixel != 8) return false;
        const CPixelFormat mapFormat = TgaColorMapFormat(header);
        if (mapFormat.bitsPerPixel == 0) return false;
        // At least 256 entries, so that an 8-bit index stays inside the palette even when the map
        // is short: a map of 16 colours from 0 still gets 256 entries, one of 100 from 200 gets
        // 300.
        CMipImage palette(std::max<std::uint32_t>(256, header.colorMapFirst + header.colorMapLength), 1,
                          mapFormat, 0, 1);
        CMipImage image(header.width, header.height, imageFormat, 0, 1);
        // The colour map stands before the pixels in the stream, so the two reads cannot change
        // places.
        if (!ReadTgaColorMap(stream, header, palette) || !ReadTga(stream, header, image)) return false;
        texture.Initialize(header.width, header.height, TextureFormat16, flags);
        // True here means the bytes were a picture, though the surface could not be made; the
        // caller then tries no checkerboard. The direct-colour paths below answer the same way.
        if (!texture.surface) return true;
        if (mapFormat.bitsPerPixel == 16)
            CopyImagePaletted(texture, image, palette);
        else
            CopyImagePalettedKeyed(texture, image, palette, 0);
        return true;
    }

    CMipImage image(header.width, header.height, imageFormat, 0, 1);
    if (!ReadTga(stream, header, image)) return false;

    // The mark counts at the very start of the name as given, folder included, so "&leaf.tga" has
    // it and "trees/&leaf.tga" does not.
    const bool alphaName = !name.empty() && name.front() == '&';
    const CPixelFormat& format = alphaName                        ? TextureFormat16Alpha
                                 : imageFormat.bitsPerPixel == 32 ? TextureFormatAlpha
                                                                  : TextureFormat16;
    if (!fromArchive) {
        texture.Initialize(header.width, header.height, format, flags);
        if (texture.surface) CopyPicture(texture, image, alphaName);
        return true;
    }
    // Taking the first character is allowed because LoadPicture turns away empty names before it
    // decodes. Divisors of zero or less mean full size.
    if (divisor < 1 || name.front() == '@') divisor = 1;
    // Integer division can reach zero, hence the floor of 1: a 256 x 4 picture with divisor 8
    // becomes 32 x 1.
    const std::uint32_t w = std::max<std::uint32_t>(1, header.width / std::uint32_t(divisor));
    const std::uint32_t h = std::max<std::uint32_t>(1, header.height / std::uint32_t(divisor));
    texture.Initialize(w, h, format, flags);
    if (!texture.surface) return true;
    // The pixels are first converted at full size in system memory, in the texture's own format,
    // and the blit then shrinks them into the smaller texture.
    CDirectDrawSurface full;
    full.Initialize(header.width, header.height, format, SURFACE_SYSTEM_MEMORY);
    if (!full.surface) return true;
    CopyPicture(full, image, alphaName);
    CDirectDrawSurface::Blit(texture, full, platform::blt::Wait);
    full.Release();
    return true;
}

} // namespace

std::string MakePicturePath(std::string_view name) {
    if (CGtzArchive* archive = ArchiveSet[ARCHIVE_CURRENT]) archive->ChangeDirectory(DataDirectory);
    return DataDirectory + std::string(name);
}

void LoadPicture(std::string_view name, CDirectDrawSurface& texture, int divisor) {
    texture.Release();
    const std::string path = MakePicturePath(name);
    std::uint32_t flags = SURFACE_TEXTURE | SURFACE_MANAGED;
    if (RenderStateManager.simultaneousTextures >= 2 && FileNameOf(name).find('@') != std::string_view::npos)
        flags |= SURFACE_STAGE_1;

    if (!path.empty() && !name.empty()) {
        if (CGtzArchive* archive = ArchiveSet[ARCHIVE_CURRENT]) {
            if (const GtzBytes* bytes = archive->GetFile(path, false)) {
                // The bytes are copied because the pointer belongs to the archive and is not used
                // after ReleaseFile.
                const std::string data(bytes->begin(), bytes->end());
                archive->ReleaseFile(path);
                if (DecodePicture(data, name, texture, divisor, true, flags)) return;
                // A file the archive holds but that does not decode ends here; the disk is not
                // tried for it.
                MakeCheckerboard(texture, flags);
                return;
            }
        }
        if (std::optional<std::string> data = ReadDiskFile(path))
            if (DecodePicture(*data, name, texture, divisor, false, flags)) return;
    }
    MakeCheckerboard(texture, flags);
}

void OpenDataFile(std::string_view path, CSceneDb& scene) {
    scene.Clear();
    if (CGtzArchive* archive = ArchiveSet[ARCHIVE_CURRENT]) {
        if (const GtzBytes* bytes = archive->GetFile(path, false)) {
            // The stream owns a copy of the bytes, so the archive's file can be released before
            // the scene is parsed.
            std::istringstream stream(std::string(bytes->begin(), bytes->end()));
            archive->ReleaseFile(path);
            scene.Load(stream);
            return;
        }
    }
    // The test looks anywhere in the path, not just at its end. Without a match the scene stays
    // empty and no error is raised.
    if (path.find(".db") == std::string_view::npos && path.find(".DB") == std::string_view::npos) return;
    std::optional<std::string> data = ReadDiskFile(path);
    if (!data) FatalError(0, "filename don't exist: " + std::string(path));
    std::istringstream stream(*data);
    scene.Load(stream);
}

int SetDataDirectory(CGtzArchive* archive, std::string_view modelPath, int divisor) {
    DataDirectory.clear();
    const std::size_t cut = modelPath.find_last_of("/\\");
    if (cut != std::string_view::npos) DataDirectory.assign(modelPath.substr(0, cut + 1));
    const int slot = FindSlotMeshTexture();
    SelectArchive(archive);
    Object3DSlot& record = TabObject3D[slot];
    // RebuildAllTextures reads these three fields back, so they must describe the place the slot's
    // textures came from.
    record.directory = DataDirectory;
    record.archive = archive;
    record.textureMode = divisor;
    CurrentTextureDivisor = divisor;
    record.refCount = 1;
    return slot;
}

void ReleaseAllTextureSurfaces() {
    for (Object3DSlot& slot : TabObject3D) {
        if (slot.refCount <= 0) continue;
        // Just the surfaces go; the entries and their names stay in the slot, and
        // RebuildAllTextures needs those names to load the pictures again.
        for (auto& [name, texture] : slot.textures)
            texture.surface.Release();
    }
    FreeHudPictures(0);
    ReleaseMenuPictures();
    ReleaseInventoryPictures();
    TextManager::Release();
}

void RebuildAllTextures(bool restore) {
    SelectArchive(ARCHIVE_LEVEL);
    for (Object3DSlot& slot : TabObject3D) {
        if (slot.refCount <= 0) continue;
        if (!restore) SelectArchive(slot.archive);
        // LoadPicture builds its path from this global, so it must be the slot's folder before the
        // slot's textures are loaded.
        DataDirectory = slot.directory;
        for (auto& [name, texture] : slot.textures) {
            if (restore)
                texture.surface.RestoreIfLost();
            else
                LoadPicture(texture.name, texture.surface, slot.textureMode);
        }
    }
    // The front end's pictures load from their own folders; the model loaders keep theirs.
    const std::string modelFolder = DataDirectory;
    if (restore) {
        RestoreHudPictures();
        RestoreMenuPictures();
        RestoreInventoryPictures();
    } else {
        ReloadHudPictures();
        ReloadMenuPictures();
        ReloadInventoryPictures();
    }
    TextManager::Restore();
    DataDirectory = modelFolder;
}

} // namespace Brask
