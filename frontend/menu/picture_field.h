// A small picture a menu entry or a save slot shows.
#pragma once

namespace Brask {

class Picture;

class PictureField {
  public:
    void SetPicture(Picture* p);
    void GetSize(float& w, float& h) const;
    // Right edge, centre height.
    void SetPosition(float right, float centreY);
    void SetScale(float sx, float sy) {
        scaleX = sx;
        scaleY = sy;
    }
    void StartOpenAnimation(float t);
    void StartCloseAnimation(float t);
    void Draw();

    Picture* picture = nullptr;
    float x = 0.5f, y = 0.5f;
    float animatedX = 0.5f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float width = 0.04f, height = 0.053333335f;
    float animationFade = 1.0f;
    float opacity = 1.0f;
    float fadeRate = 0.0f;
    float rateX = 0.0f;
    float time = 0.0f;
    int mode = 1;
};

} // namespace Brask
