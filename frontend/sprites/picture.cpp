// Pictures and picture lists.
#include "frontend/sprites/picture.h"

#include "game/data/picture.h"

namespace Brask {

// Loads named textures for the 2D screens and keeps them in an owning linked list. Each material
// points at the texture inside its own picture, so a picture must stay where it is while sprites
// use it. New pictures go to the head, and the list-wide calls walk the next pointers to reload,
// restore or release the surfaces.
Picture::Picture() {
    material.diffuse = Zarngen::Float4{1.0f, 1.0f, 1.0f, 1.0f};
    material.flags = PICTURE_FLAGS;
}

Picture::Picture(std::string_view name, std::string_view file) : fileName(file) {
    material.name = std::string(name);
    LoadPicture(fileName, texture.surface, 1);
    SetUpMaterial();
}

Picture::~Picture() {
    texture.surface.Release();
}

void Picture::SetUpMaterial() {
    material.texture = &texture;
    material.diffuse = Zarngen::Float4{1.0f, 1.0f, 1.0f, 1.0f};
    // A name such as "&glow.tga" gets the alpha flags; the empty test protects the access to its
    // first character.
    material.flags = !fileName.empty() && fileName[0] == '&' ? PICTURE_ALPHA_FLAGS : PICTURE_FLAGS;
}

void Picture::Reload() {
    if (fileName.empty()) return;
    LoadPicture(fileName, texture.surface, 1);
    SetUpMaterial();
}

void Picture::Restore() {
    texture.surface.RestoreIfLost();
}

void Picture::ReleaseSurface() {
    texture.surface.Release();
}

float Picture::GetWidthFraction() const {
    // 1 / 800: a 256-wide texture gives 0.32.
    return static_cast<float>(texture.surface.width) * 0.00125f;
}

float Picture::GetHeightFraction() const {
    return static_cast<float>(texture.surface.height) * 0.0016666667f;
}

void Picture::BindSurface() {
    material.texture = &texture;
}

// Going in at the head, a picture with a name already used hides the older one from Find.
Picture* PictureList::Add(std::string_view name, std::string_view file) {
    auto* picture = new Picture(name, file);
    picture->next = head_;
    head_ = picture;
    return picture;
}

Picture* PictureList::Find(std::string_view name) const {
    for (Picture* p = head_; p; p = p->next)
        if (p->material.name == name) return p;
    return nullptr;
}

void PictureList::Clear() {
    while (head_) {
        std::unique_ptr<Picture> picture(head_);
        // Moves on before the old head is deleted at the end of the pass. Pointers handed out by
        // Add or Find are invalid afterwards.
        head_ = head_->next;
    }
}

void PictureList::ReloadAll() {
    for (Picture* p = head_; p; p = p->next)
        p->Reload();
}

void PictureList::RestoreAll() {
    for (Picture* p = head_; p; p = p->next)
        p->Restore();
}

// Keeps the pictures and their file names, so ReloadAll can load them again.
void PictureList::ReleaseAll() {
    for (Picture* p = head_; p; p = p->next)
        p->ReleaseSurface();
}

} // namespace Brask
