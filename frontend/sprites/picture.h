// Pictures: named textures loaded from TGA files for the 2D screens, each with
// the immediate-drawing material the sprites draw it with, and the picture
// lists the screens own.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/render/material.h"
#include "engine/render/texture_record.h"

namespace Brask {

// Material flags of a picture: 0x2003 for "&" (alpha) files, else 0x2002.
constexpr std::uint32_t PICTURE_FLAGS = 0x2002;
constexpr std::uint32_t PICTURE_ALPHA_FLAGS = 0x2003;

class Picture {
  public:
    // Empty: no file, nothing loaded, flags 0x2002, no texture in the material.
    Picture();
    // Loads the file at full size through LoadPicture (a missing file gives
    // its 32 x 32 checkerboard); the material is named name.
    Picture(std::string_view name, std::string_view file);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Loads the file again (nothing for an empty file name).
    void Reload();
    // Restores the surface when it was lost.
    void Restore();
    // Releases the surface (before a display-mode change).
    void ReleaseSurface();
    // Texture width / 800 and height / 600.
    float GetWidthFraction() const;
    float GetHeightFraction() const;
    // Points the material at the picture's own surface.
    void BindSurface();

    Zarngen::CDirectDrawSurface& Surface() { return texture.surface; }
    const std::string& Name() const { return material.name; }

    std::string fileName;
    Zarngen::MaterialDesc material;
    Zarngen::TextureRecord texture; // the surface the material's texture points at
    Picture* next = nullptr;

  private:
    void SetUpMaterial();
};

// A screen's pictures, newest first; the list owns them.
class PictureList {
  public:
    PictureList() = default;
    ~PictureList() { Clear(); }
    PictureList(const PictureList&) = delete;
    PictureList& operator=(const PictureList&) = delete;

    // A new picture (name, file) put at the head.
    Picture* Add(std::string_view name, std::string_view file);
    // Puts a picture made elsewhere at the head; the list owns it.
    void Adopt(Picture* picture) {
        picture->next = head_;
        head_ = picture;
    }
    // The first picture whose name equals name exactly; none when absent.
    Picture* Find(std::string_view name) const;
    void Clear();
    Picture* Head() const { return head_; }

    void ReloadAll();
    void RestoreAll();
    void ReleaseAll();

  private:
    Picture* head_ = nullptr;
};

} // namespace Brask
