// Pictures and scene files: TGA files from the current archive or the disk
// into texture surfaces, .db files into a scene database, and the texture
// rebuild around display changes.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/direct_draw_surface.h"
#include "engine/core/gtz_archive.h"
#include "engine/scene/scene_db.h"

namespace Brask {

// The folder, ending with a separator, in which LoadPicture looks for the
// pictures it is given by name (empty: the working folder).
extern std::string DataDirectory;
// The divisor given to the last SetDataDirectory.
extern int CurrentTextureDivisor;
// The scene database the model loaders share.
extern Zarngen::CSceneDb SharedSceneDb;

// Texture stage 1 in the surface creation flags.
constexpr std::uint32_t SURFACE_STAGE_1 = 0x100;

// When an archive is current, moves its current directory to DataDirectory;
// answers DataDirectory followed by the name.
std::string MakePicturePath(std::string_view name);

// Loads the picture into the texture, releasing its previous surface first:
//  - from the current archive, scaled down to width / divisor by height /
//    divisor ("@" names are never scaled); "&" names in the 16-bit alpha
//    format, 32-bit pictures in the alpha format, others in the 16-bit
//    colour format; colour-mapped pictures at full size in the 16-bit
//    colour format;
//  - else from the disk, at full size;
//  - else, or when the file is not a picture that fits its header, a 32 x 32
//    checkerboard of 2-pixel cells in the 16-bit colour format.
// A file name containing "@" asks for texture stage 1 when the device can
// apply two textures at once.
void LoadPicture(std::string_view name, Zarngen::CDirectDrawSurface& texture, int divisor);

// Clears the database, then reads the path from the current archive or the
// disk. A path holding neither ".db" nor ".DB" that the archive lacks leaves
// it empty; such a path missing from the disk too is fatal ("filename don't
// exist: %s"). A damaged file raises the reader's exception.
void OpenDataFile(std::string_view path, Zarngen::CSceneDb& scene);

// Makes the model's folder (up to its last separator, with it) the data
// directory, takes the first free object slot for the archive and divisor
// (reference count 1), selects the archive and answers the slot.
int SetDataDirectory(Zarngen::CGtzArchive* archive, std::string_view modelPath, int divisor);

// Releases every texture surface of the object slots in use, then the HUD,
// menu, inventory and text surfaces.
void ReleaseAllTextureSurfaces();
// With restore, restores each lost texture surface; otherwise loads every
// texture of each slot in use again from the slot's archive and folder at its
// divisor. The HUD, menu, inventory and text surfaces follow.
void RebuildAllTextures(bool restore);

} // namespace Brask
