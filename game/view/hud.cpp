// The TV-show HUD over one view: snow, scratches, roll bands, scan lines, the drone's screen, the
// monitor and intercom frames and the audience meter; and the 2D layer's counter, logo and plate.
#include "game/view/hud.h"

#include <cmath>
#include <string_view>

#include "engine/core/debug_trace.h"
#include "engine/core/direct3d.h"
#include "engine/core/dx_registry.h"
#include "engine/image/clip_rect.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "game/session/game_session.h"
#include "game/view/camera_noise.h"
#include "game/view/hud_draw.h"
#include "game/view/hud_pictures.h"
#include "game/view/scene_drawing.h"
#include "game/view/view_rows.h"
#include "media/sound/sound_system.h"
#include "platform/display/draw3d.h"
#include "platform/display/rasterizer.h"

namespace Brask {

// Draws the television overlays of one view and keeps their timing. TvHud takes a view's noise
// state through snow, scratches and roll bands, then draws the drone screen, audience meter and
// frame on top. That state ages once per frame number, even if the view is drawn again. Noise
// quads are placed in pixels from HudViewX and HudViewY, while named pictures go through HudSprite
// in fractions of the screen. A width equal to DisplayWidth marks the full-size view, which has
// the noise loop and the meter; narrower views can get a frame instead. The meter's values are
// globals shared with ShowAudienceMeter and ResetHud.
std::int32_t AudienceMeterShown = 0;
float AudienceMeterTime = 0.0f;
std::int32_t AudienceMeterValue = 50;

namespace {

using Zarngen::RenderStateManager;
using Zarngen::VertexBatch;
namespace bf = platform::BlendFactor;

constexpr const char* NOISE_LOOP = "FX/Camera/WNCam";
// Ten digits of this width fill the row from 0 to 0.9375, which is where POINT_U puts the point's
// cell.
constexpr float DIGIT_STEP = 0.09375f;
constexpr float DIGIT_HEIGHT = 0.12109375f; // 0.125 - 1/256
constexpr float NORMAL_ROW = 0.5f;
constexpr float WARNING_ROW = 0.625f;
constexpr float POINT_U = 0.9375f;
// Times 1000 this is 99999, the largest number that the two whole digits and three decimals of
// DrawHudNumber can hold.
constexpr float NUMBER_MAX = 99.999f;
constexpr float BAND_SPEEDS[3] = {70.0f, 50.0f, 55.0f};
// Band positions are centres on a picture 600 units high. A band wraps once it has left the bottom
// by half its height, and the step back puts it just above the top: the second leaves at 600 + 70
// = 670 and returns at 670 - 740 = -70. A changed height needs both wrap values changed too.
constexpr float BAND_WRAP_AT[3] = {608.0f, 670.0f, 640.0f};
constexpr float BAND_WRAP_BY[3] = {616.0f, 740.0f, 680.0f};
constexpr float BAND_HEIGHTS[3] = {16.0f, 140.0f, 80.0f};

float ScreenW() {
    return static_cast<float>(DisplayWidth);
}
float ScreenH() {
    return static_cast<float>(DisplayHeight);
}

// Milliseconds since start-up, as the flicker reads it.
float ClockMs() {
    return static_cast<float>(RunClockNow() * 1000.0);
}

// The warning blink: between 0.5 and 1.0 on the game clock.
float WarningFade() {
    return std::sin(static_cast<float>(GameClockNow()) * 6.0f) * 0.25f + 0.75f;
}

void SetDepthWrites(bool on) {
    if (platform::Device3D* device = Zarngen::DirectXRegistry.device)
        device->SetRenderState(platform::RenderStateId::ZWriteEnable, on ? 1u : 0u);
}

// Packs white with the given opacity into the top byte, so 0.5 becomes 127 and gives 0x7FFFFFFF.
// The limits are tested before the cast because converting a negative or too large float to
// unsigned is undefined; the negated test also sends NaN to zero opacity.
std::uint32_t WhiteWithAlpha(float value) {
    const float a = value * 255.0f;
    if (!(a > 0.0f)) return 0x00FFFFFF;
    if (a > 255.0f) return 0xFFFFFFFF;
    return static_cast<std::uint32_t>(a) << 24 | 0x00FFFFFF;
}

// One screen quad of a noise layer in its own face group.
void NoiseQuad(int texture, std::uint32_t source, std::uint32_t destination, float x1, float y1, float x2,
               float y2, const float (&uv)[4][2], const std::uint32_t (&colours)[4]) {
    const Zarngen::Material& material = HudTextures[texture].material;
    // The face state comes first and the blend and alpha settings then override it for this quad.
    // The alpha stage selects the diffuse argument, so the vertex colour's alpha sets the opacity
    // and the texture's own alpha is ignored. The flush comes before the group ends so that the
    // quad is drawn under these settings.
    RenderStateManager.SetFaceRenderState(VertexBatch, &material, nullptr, 0);
    RenderStateManager.EnableBlend(true, source, destination);
    RenderStateManager.SetAlphaStage(0, platform::StageArg::Texture, platform::StageOp::SelectArg2,
                                     platform::StageArg::Diffuse);
    const float corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    EmitScreenQuad(corners, colours, uv);
    VertexBatch.Flush();
    RenderStateManager.EndFaceGroup(VertexBatch, &material, nullptr);
}

// The piece's texture rectangle of the picture sheet "ecranCont" for a digit or the point.
void DigitRect(HudSprite& sprite, int digit, float row) {
    // A negative digit selects the point. Digit 3 starts at 3 * 0.09375 = 0.28125.
    const float u = digit < 0 ? POINT_U : DIGIT_STEP * static_cast<float>(digit);
    sprite.Rect(u, row, u + DIGIT_STEP, row + DIGIT_HEIGHT);
}

} // namespace

// A call while the meter is showing starts its fade-in again from nothing. The value is left as it
// was.
void ShowAudienceMeter() {
    AudienceMeterShown = 1;
    AudienceMeterTime = 0.0f;
}

// Covers the view with sixteen tiles, each showing one full repeat of the noise texture from its
// own random offset, so the grain differs between tiles and from draw to draw. A view 800 pixels
// wide gets tiles of 200.
void DrawNoiseSnow(int w, int h, float level) {
    const std::uint32_t c = WhiteWithAlpha(level);
    const std::uint32_t colours[4] = {c, c, c, c};
    const float cw = static_cast<float>(w) / 4.0f, ch = static_cast<float>(h) / 4.0f;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            const float a = 0.3f * NoiseRandom();
            const float b = 0.3f * NoiseRandom();
            const float uv[4][2] = {{a, b}, {a + 1.0f, b}, {a + 1.0f, b + 1.0f}, {a, b + 1.0f}};
            const float x = HudViewX + cw * static_cast<float>(col),
                        y = HudViewY + ch * static_cast<float>(row);
            NoiseQuad(HUD_NOISE, bf::SrcAlpha, bf::InvSrcAlpha, x, y, x + cw, y + ch, uv, colours);
        }
}

void DrawNoiseScratch(int picture, float x, float y, float length, float thickness, float u, float alpha) {
    // The thickness is multiplied by a factor that depends on the picture, and half of the result
    // goes to each side of y. Thickness 1 with picture 1 gives t = 4, a strip 8 pixels high
    // centred on y.
    const float factor = picture == 0 ? 4.0f : picture == 1 ? 8.0f : 32.0f;
    const float t = thickness * factor * 0.5f;
    if (alpha > 1.0f) alpha = 1.0f;
    const std::uint32_t c = WhiteWithAlpha(alpha);
    const std::uint32_t colours[4] = {c, c, c, c};
    const float uv[4][2] = {{u, 0.0f}, {u + 1.0f, 0.0f}, {u + 1.0f, 1.0f}, {u, 1.0f}};
    // The three scratch textures must stay consecutive in the texture table. An index outside 0 to
    // 2 falls back to the first, which keeps the lookup in NoiseQuad within them.
    const int texture = HUD_SCRATCH_1 + (picture < 0 || picture > 2 ? 0 : picture);
    NoiseQuad(texture, bf::SrcAlpha, bf::One, x, y - t, x + length, y + t, uv, colours);
}

void DrawRollBand(float x, float y, float length, float height) {
    const std::uint32_t colours[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    // Zero and SrcColor multiply the picture already on screen by the band's colour, so a band can
    // darken the view but not brighten it. The given y is the band's middle.
    NoiseQuad(HUD_BAND, bf::Zero, bf::SrcColor, x, y - height / 2.0f, x + length, y + height / 2.0f, uv,
              colours);
}

void DrawScanLines(int w, int h, bool green) {
    const float W = ScreenW(), H = ScreenH();
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // Vertical repeats of the line texture. A full-width view gets 120 and a narrower one a number
    // in proportion to its width: a quarter of the screen gives 120 * 2 * 0.25 = 60.
    const float v = w == DisplayWidth ? 120.0f : 120.0f * 2.0f * fw / W;
    const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, v}, {0.0f, v}};
    // The green variant adds a dim tint to the picture, while the plain one multiplies the picture
    // by the line texture.
    if (green) {
        const std::uint32_t colours[4] = {0xFF204020, 0xFF204040, 0xFF204040, 0xFF204040};
        NoiseQuad(HUD_SCAN_LINES, bf::One, bf::One, HudViewX, HudViewY, HudViewX + fw, HudViewY + fh, uv,
                  colours);
    } else {
        const std::uint32_t colours[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
        NoiseQuad(HUD_SCAN_LINES, bf::Zero, bf::SrcColor, HudViewX, HudViewY, HudViewX + fw, HudViewY + fh,
                  uv, colours);
    }
    const float n = fw / W, m = fh / H;
    const float cx = HudViewX / W + n / 2.0f, cy = HudViewY / H + m / 2.0f;
    const float sx[4] = {-0.4f, 0.4f, 0.4f, -0.4f};
    const float sy[4] = {-0.4f, -0.4f, 0.4f, 0.4f};
    // The corner sprites shrink with the view and sit 0.4 of its size from its centre, clockwise
    // from the top left. In a full-screen view at the origin that puts them at 0.1 and 0.9 of each
    // axis. A corner without a sprite or material is skipped.
    for (int k = 0; k < 4; ++k) {
        Sprite* corner = CornerSprites[k];
        if (!corner || !corner->material) continue;
        corner->scaleX = n;
        corner->scaleY = m;
        corner->centerX = cx + sx[k] * n;
        corner->centerY = cy + sy[k] * m;
        corner->Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
    }
}

void DrawHudNumber(int x, float value, int y, float scaleX, float scaleY, bool warning) {
    // Written as a negated test so that NaN is drawn as zero, like a negative value.
    if (!(value > 0.0f)) value = 0.0f;
    if (value > NUMBER_MAX) value = NUMBER_MAX;
    const float row = warning ? WARNING_ROW : NORMAL_ROW;
    HudSprite sprite("ecranCont");
    if (!sprite.Ready()) return;
    sprite.sprite.fade = warning ? WarningFade() : 1.0f;
    const float W = ScreenW(), H = ScreenH();
    // The six cells take 3 * 0.03 + 3 * 0.015 = 0.135 of the screen width at scale 1, so starting
    // 0.0675 to the left centres the number on x.
    float q = static_cast<float>(x) / W - 0.0675f * scaleX;
    const float digitY = static_cast<float>(y) / H + 0.026666667f * scaleY;
    // The value is split as whole thousandths: 12.345 becomes 12345, the first loop takes off 1
    // and 2, and the 345 left over supplies the three decimals. Leading zeros are drawn.
    int n = static_cast<int>(value * 1000.0f);
    for (int divisor : {10000, 1000}) {
        const int d = n / divisor;
        n -= divisor * d;
        DigitRect(sprite, d, row);
        sprite.Scale(scaleX, scaleY).Draw(q + 0.015f * scaleX, digitY, SPRITE_ADDITIVE);
        q += 0.03f * scaleX;
    }
    DigitRect(sprite, -1, row);
    sprite.Scale(scaleX, scaleY).Draw(q + 0.015f * scaleX, digitY, SPRITE_ADDITIVE);
    q += 0.03f * scaleX;
    for (int divisor : {100, 10, 1}) {
        const int d = n / divisor;
        n -= divisor * d;
        DigitRect(sprite, d, row);
        // Decimals are half the size of the whole digits, advance by half as much and sit a little
        // lower.
        sprite.Scale(scaleX / 2.0f, scaleY / 2.0f)
            .Draw(q + 0.0075f * scaleX, digitY + 0.013333334f * scaleY, SPRITE_ADDITIVE);
        q += 0.015f * scaleX;
    }
}

void DrawDroneLife(const CameraNoiseState& noise, int w, int h) {
    const float W = ScreenW(), H = ScreenH();
    // A lifeShown of 3 draws three DroneLL pips followed by two DroneLS. One missing picture skips
    // its own pips without stopping the rest.
    for (int k = 1; k <= 5; ++k) {
        HudSprite pip(k <= noise.lifeShown ? "DroneLL" : "DroneLS");
        if (!pip.Ready()) continue;
        pip.Size(0.0625f, 0.033333335f)
            .Draw(0.625f + 0.0625f * static_cast<float>(k - 1), 0.9583333f, SPRITE_ADDITIVE);
    }
    const float n = static_cast<float>(w) / W, m = static_cast<float>(h) / H;
    const float cx = HudViewX / W + n / 2.0f;
    HudSprite banner("DroneI");
    if (!banner.Ready()) return;
    // Both banners come from one picture, the upper half for the bottom of the view and the lower
    // half for the top. The drawn height is read again after each Rect and Scale, since the banner
    // and its number are placed from it.
    banner.Rect(0.0f, 0.0f, 1.0f, 0.5f).Scale(n, m);
    float bannerH = banner.DrawnHeight();
    banner.Draw(cx, (HudViewY + static_cast<float>(h)) / H - bannerH / 2.0f, SPRITE_ADDITIVE);
    // The remaining time stands directly above the bottom banner and blinks below 5. The distance
    // further down hangs under the top banner and blinks above 18.
    DrawHudNumber(static_cast<int>(W * cx), noise.interferenceShown,
                  static_cast<int>(HudViewY + static_cast<float>(h) - (m * 0.053333335f + bannerH) * H), n, m,
                  noise.interferenceShown < 5.0f);
    banner.Rect(0.0f, 0.5f, 1.0f, 1.0f).Scale(n, m);
    bannerH = banner.DrawnHeight();
    banner.Draw(cx, HudViewY / H + bannerH / 2.0f, SPRITE_ADDITIVE);
    DrawHudNumber(static_cast<int>(W * cx), noise.distance, static_cast<int>(H * bannerH + HudViewY), n, m,
                  noise.distance > 18.0f);
}

void DrawMonitorFrame(int kind, int w, int h) {
    // A view as wide as the screen has no room around it for a frame.
    if (w == DisplayWidth) return;
    if (kind == 5) {
        DrawIntercomFrame(w, h);
        return;
    }
    // Picks the row of the sheet used as the caption under the view: kind 3 at 0.125, kind 4 at
    // 0.375 and other kinds at 0.25.
    const float label = kind == 3 ? 0.125f : kind == 4 ? 0.375f : 0.25f;
    const float W = ScreenW(), H = ScreenH();
    const float xf = HudViewX / W, yf = HudViewY / H, hf = static_cast<float>(h) / H;
    // The extra 0.01 is the width of the bezel on the left. The strips above and below start that
    // much before the view and so still end at its right edge.
    const float wf = static_cast<float>(w) / W + 0.01f;
    HudSprite bezel("ecranC");
    if (bezel.Ready()) bezel.Size(0.01f, hf).Draw(xf - 0.01f / 2.0f, yf + hf / 2.0f, SPRITE_TEXTURE_ALPHA);
    HudSprite sheet("ecranCont");
    if (!sheet.Ready()) return;
    sheet.Rect(0.0f, 0.75f, 1.0f, 0.77734375f)
        .Size(wf, 0.013333334f)
        .Draw(xf - 0.01f + wf / 2.0f, yf - 0.013333334f / 2.0f, SPRITE_TEXTURE_ALPHA);
    sheet.Rect(0.0f, label, 1.0f, label + DIGIT_HEIGHT)
        .Size(wf, 0.053333335f)
        .Draw(xf - 0.01f + wf / 2.0f, yf + hf + 0.053333335f / 2.0f, SPRITE_TEXTURE_ALPHA);
}

void DrawIntercomFrame(int w, int h) {
    if (w == DisplayWidth) return;
    DrawScanLines(w, h, true);
    HudSprite piece("interphone");
    if (!piece.Ready()) return;
    const float W = ScreenW(), H = ScreenH();
    const float xf = HudViewX / W, yf = HudViewY / H, wv = static_cast<float>(w) / W;
    // The frame pieces reach this far into the view. The top strip is shortened by it at both
    // ends, so it meets the corner pieces exactly, and the side pieces begin at the height where
    // the top pieces end.
    const float e = 0.008333334f;
    const float tw = wv - 2.0f * e, cw = 64.0f / W;
    // The sides run 40 pixels beyond the view's height, less the inset at both ends, which leaves
    // room for the bottom piece between them.
    const float sh = 40.0f / H + static_cast<float>(h) / H - 2.0f * e;
    constexpr int mode = SPRITE_TEXTURE_ALPHA;

    piece.Rect(0.5f, 0.0f, 0.7421875f, 0.40625f).SizeX(tw);
    piece.Draw(xf + wv / 2.0f, yf - piece.DrawnHeight() / 2.0f + e, mode);
    piece.Rect(0.75f, 0.0f, 0.875f, 0.40625f).SizeX(cw);
    piece.Draw(xf - piece.DrawnWidth() / 2.0f + e, yf - piece.DrawnHeight() / 2.0f + e, mode);
    piece.Rect(0.75f, 0.40625f, 0.8671875f, 0.8125f).SizeX(cw);
    piece.Draw(xf + wv + piece.DrawnWidth() / 2.0f - e, yf - piece.DrawnHeight() / 2.0f + e, mode);
    piece.Rect(0.0f, 0.0f, 0.25f, 1.0f).Size(cw, sh);
    piece.Draw(xf + 1.0f / W - piece.DrawnWidth() / 2.0f + e, yf + piece.DrawnHeight() / 2.0f + e, mode);
    piece.Rect(0.25f, 0.0f, 0.4921875f, 1.0f).Size(cw, sh);
    // Both values are taken while the right side is still the current piece, because the next Rect
    // replaces it. SizeX sets the vertical scale to 1, so the bottom piece gets the side's scale
    // back afterwards and is placed with its lower edge level with the sides.
    const float sideScaleY = piece.sprite.scaleY;
    const float bottom = piece.DrawnHeight() + yf + e;
    piece.Draw(xf + wv + piece.DrawnWidth() / 2.0f - e - 1.0f / W, yf + piece.DrawnHeight() / 2.0f + e, mode);
    piece.Rect(0.5f, 0.4140625f, 0.7421875f, 0.671875f).SizeX(tw);
    piece.sprite.scaleY = sideScaleY;
    piece.Draw(xf + wv / 2.0f, bottom - piece.DrawnHeight() / 2.0f, mode);
}

// Fades in up to time 0.3, holds until 2.7 and fades out by 3.0. The opacity also scales the
// horizontal positions, so the pieces slide in from the left edge and back out.
void DrawAudienceMeter(int w) {
    if (w != DisplayWidth) return;
    const float t = AudienceMeterTime;
    float a;
    if (t < 0.3f)
        a = t * 3.3333333f;
    else if (t <= 2.7f)
        a = 1.0f;
    else if (t < 3.0f)
        a = 1.0f - (t - 2.7f) * 3.3333333f;
    else {
        // The meter ends here: hidden, nothing drawn.
        AudienceMeterShown = 0;
        // The time stays at 3.0 or more, so raising the flag alone would end here again;
        // ShowAudienceMeter resets the time as well.
        return;
    }
    if (AudienceMeterValue < 0) AudienceMeterValue = 0;
    if (AudienceMeterValue > 100) AudienceMeterValue = 100;
    // The light climbs in steps of ten points, and with the fade as well. A value of 87 at full
    // opacity gives 8 steps and a level of (0.4 + 0.078125) / 3, about 0.159.
    const int steps = static_cast<int>(static_cast<float>(AudienceMeterValue) * a) / 10;
    const float level = (0.05f * static_cast<float>(steps) + 0.078125f) * 0.33333334f;

    HudSprite building("Imeuble");
    if (building.Ready()) {
        building.sprite.fade = a;
        building.Size(0.0625f, 0.33333334f).Draw(0.0625f * a, 0.75f, SPRITE_TEXTURE_ALPHA);
    }
    // Sets the sign's green to k and its blue to 1 - k with red at full: yellow in the middle
    // range, magenta below 30, and swinging between 0.2 and 1.0 above 80.
    float k = 1.0f;
    if (AudienceMeterValue > 80)
        k = std::sin(static_cast<float>(GameClockNow()) * 7.0f) * 0.4f + 0.6f;
    else if (AudienceMeterValue < 30)
        k = 0.0f;
    HudSprite sign("ImAud");
    if (sign.Ready()) {
        sign.sprite.fade = a;
        const float scale = 0.0625f / sign.sprite.width;
        sign.Scale(scale, scale).Draw(0.0625f * a, 0.65625f, SPRITE_ADDITIVE, 1.0f, k, 1.0f - k);
    }
    HudSprite light("ImIndic");
    if (light.Ready()) {
        light.sprite.fade = a;
        light.SizeX(0.0625f).Draw(0.059375f * a, 0.9166667f - level, SPRITE_ADDITIVE);
    }
    // The display time runs at a third of the frame time, so the 3.0 units last nine seconds. It
    // stands still while no full-width view is drawn.
    AudienceMeterTime += static_cast<float>(FrameTime) * 0.33333334f;
}

void TvHud(CameraNoiseState& noise, int w, int h) {
    SetDepthWrites(false);
    // Scratch widths and band positions are kept for a picture 600 high; this converts them to the
    // view's pixels.
    const float s = static_cast<float>(h) * 0.0016666667f;
    const bool onAir = w == DisplayWidth;
    if (!onAir) CSoundSystem::StopSample(NOISE_LOOP);
    // A second draw of the same state in one frame repeats the picture without ageing the timers
    // twice.
    const bool newFrame = noise.lastFrame != FrameCounter;
    const float dt = static_cast<float>(FrameTime);
    const float glitch = noise.glitchValue;

    // Renewed on each draw, so the decay below can't clear the snow while the picture is lost.
    // Once the flag drops, it fades from 0.6.
    if (noise.flags & NOISE_PICTURE_LOST) noise.snow = 0.6f;

    if (noise.snow > 0.0f) {
        if (noise.flickerTime > 0.0f) {
            // The sine term lies between 0 and 2, so the flicker adds at most 0.4 * glitch, with a
            // period of about 370 milliseconds.
            DrawNoiseSnow(w, h, (std::sin(ClockMs() * 0.017f) + 1.0f) * glitch * 0.2f + noise.snow);
            if (newFrame) {
                noise.snow -= dt * noise.snowDecay;
                noise.flickerTime -= dt;
            }
        } else {
            DrawNoiseSnow(w, h, noise.snow);
            if (newFrame) noise.snow -= dt * noise.snowDecay;
        }
    } else if (glitch > 0.5f) {
        if (noise.soundOn == 0 && onAir) {
            CSoundSystem::PlaySound2D(0, NOISE_LOOP, 0);
            noise.soundOn = 1;
        }
        float c = 0.0f;
        // Without running snow, a glitch above 0.5 gives a faint level of its own, with bursts of
        // flicker. At 0.9 the chance of starting a burst is 0.4 * 15 + 5 = 11 in 100 for each new
        // frame.
        if (noise.flickerTime > 0.0f) {
            c = (std::sin(ClockMs() * 0.017f) + 1.0f) * glitch * 0.2f;
            if (newFrame) noise.flickerTime -= dt;
        } else if ((glitch - 0.5f) * 15.0f + 5.0f > 100.0f * NoiseRandom() && newFrame) {
            noise.flickerTime = 0.5f + 2.0f * NoiseRandom();
        }
        const float level = (glitch - 0.5f) * 0.2f + c;
        if (onAir && noise.soundOn == 1)
            CSoundSystem::SetSampleVolume(NOISE_LOOP, static_cast<std::uint32_t>(level * 100.0f));
        DrawNoiseSnow(w, h, level);
    } else if (noise.soundOn == 1) {
        CSoundSystem::StopSample(NOISE_LOOP);
        noise.soundOn = 0;
    }

    for (NoiseScratch& scratch : noise.scratches) {
        if (!scratch.active) continue;
        float alpha, u;
        // While the game is paused the opacity jitter and texture offset are fixed, so a scratch
        // holds still. The division needs a totalLife other than zero.
        if (GamePaused == 0) {
            alpha = scratch.life / scratch.totalLife + 0.2f * NoiseRandom();
            u = 5.0f * NoiseRandom();
        } else {
            alpha = scratch.life / scratch.totalLife;
            u = 2.5f;
        }
        DrawNoiseScratch(scratch.picture, HudViewX, HudViewY + static_cast<float>(h) * scratch.position,
                         static_cast<float>(w), s * scratch.width, u, alpha);
        if (newFrame) {
            scratch.life -= dt;
            scratch.jumpTimer -= dt;
            // A live scratch jumps to a new random height whenever its jump timer runs out.
            if (scratch.jumpTimer < 0.0f) {
                scratch.jumpTimer = 0.05f + 0.2f * NoiseRandom();
                scratch.position = NoiseRandom();
            }
            if (scratch.life < 0.0f) scratch.active = 0;
        }
    }

    if (noise.scratchTimer <= 0.0f) {
        // At glitch 0.5 an expired timer has a 25 in 100 chance to start scratches, and the loop
        // then makes three calls, for i = 0, 1 and 2. The timer is set again whether or not any
        // started, here to 2.75 seconds. New ones show from the next draw.
        if (glitch * 30.0f + 10.0f > 100.0f * NoiseRandom())
            for (int i = 0; glitch * 4.0f + 1.0f > static_cast<float>(i); ++i)
                StartNoiseScratches(noise, 1, glitch, false, onAir);
        noise.scratchTimer = (1.0f - glitch) * 4.5f + 0.5f;
    }
    if (newFrame) noise.scratchTimer -= dt;

    if (noise.flags & NOISE_PICTURE_LOST) noise.bandTime = 1.0f;

    if (noise.bandTime > 0.0f) {
        for (int k = 0; k < 3; ++k) {
            float& position = noise.bandPositions[k];
            if (newFrame) {
                position += dt * BAND_SPEEDS[k];
                if (position > BAND_WRAP_AT[k]) position -= BAND_WRAP_BY[k];
            }
        }
        for (int k = 0; k < 3; ++k)
            DrawRollBand(HudViewX, HudViewY + s * noise.bandPositions[k], static_cast<float>(w),
                         s * BAND_HEIGHTS[k]);
    }
    if (newFrame) noise.bandTime -= dt;

    if (noise.bandTimer <= 0.0f) {
        // A stronger glitch brings bands more often but for less time: at 0.5 the chance is 10 in
        // 100, the bands last 0.7 seconds and the next try comes after 3.2. Without any glitch
        // there is no chance of them.
        if (glitch * 20.0f > 100.0f * NoiseRandom()) noise.bandTime = (1.0f - glitch) * 0.6f + 0.4f;
        noise.bandTimer = (1.0f - glitch) * 5.0f + 0.7f;
    }
    if (newFrame) noise.bandTimer -= dt;

    noise.lastFrame = FrameCounter;

    if (noise.droneMode != 0) {
        DrawScanLines(w, h, false);
        DrawDroneLife(noise, w, h);
    }
    if (AudienceMeterShown) DrawAudienceMeter(w);
    if (noise.frameKind != 0) DrawMonitorFrame(noise.frameKind, w, h);
    // Depth writes are switched on outright, not back to an earlier setting, so a caller that
    // wants them off must do that again after the HUD.
    SetDepthWrites(true);
}

// Draws three digits with leading zeros, so 45 appears as 045, in the warning row below 20. The
// clamp to 0 and 999 keeps each digit within the sheet. HudViewX is the left edge, and the digits
// are centred a little above HudViewY.
void DrawWeaponCounter(int count) {
    if (count >= 1000) count = 999;
    if (count < 0) count = 0;
    const bool warning = count < 20;
    const float row = warning ? WARNING_ROW : NORMAL_ROW;
    HudSprite sprite("ecranCont");
    if (!sprite.Ready()) return;
    sprite.sprite.fade = warning ? WarningFade() : 1.0f;
    float q = HudViewX / ScreenW();
    const float digitY = HudViewY / ScreenH() - 0.013333334f;
    for (int divisor : {100, 10, 1}) {
        const int d = count / divisor;
        count -= d * divisor;
        DigitRect(sprite, d, row);
        sprite.Scale(0.5f, 0.5f).Draw(q + 0.0075f, digitY, SPRITE_ADDITIVE);
        q += 0.015f;
    }
}

void DrawChannelLogo() {
    HudSprite logo("Logo");
    if (logo.Ready()) {
        // The scale is applied before DrawnWidth is read, because C++17 evaluates the object of a
        // call before its arguments. The logo therefore touches the left edge at its widened size.
        logo.Scale(1.5f, 1.0f)
            .Draw(logo.DrawnWidth() / 2.0f, 1.0f - logo.DrawnHeight(), SPRITE_TEXTURE_ALPHA);
    }
    HudSprite glow("LogoAdd");
    if (glow.Ready()) {
        glow.sprite.fade = 0.6f;
        glow.Scale(1.5f, 1.0f);
        glow.Draw(glow.DrawnWidth() / 2.0f, 1.0f - glow.DrawnHeight(), SPRITE_ADDITIVE);
    }
}

void DrawCloseupPlate(int width, int height) {
    // The plate is drawn as a small scene of its own over the full screen. The open polygon is
    // dropped before and after, and the batch must be flushed before the device scene ends for the
    // plate to appear.
    VertexBatch.polygonStart = nullptr;
    VertexBatch.BeginScene();
    RenderStateManager.ResetStates();
    Zarngen::ClipRect screen;
    Zarngen::CDirect3DViewport::Viewport(screen.Set(0, 0, DisplayWidth - 1, DisplayHeight - 1));
    SetDepthWrites(false);
    HudSprite plate("ecranCont");
    if (plate.Ready()) {
        const float W = ScreenW(), H = ScreenH();
        plate.Rect(0.0f, 0.78125f, 0.49609375f, 0.8359375f).SizeX(static_cast<float>(width) / W);
        // Centred on the window's width and directly beneath its lower edge.
        plate.Draw(HudViewX / W + static_cast<float>(width) / (2.0f * W),
                   HudViewY / H + static_cast<float>(height) / H + plate.DrawnHeight() / 2.0f,
                   SPRITE_TEXTURE_ALPHA);
    }
    SetDepthWrites(true);
    if (VertexBatch.FilledSlots() > 0) VertexBatch.Flush();
    VertexBatch.polygonStart = nullptr;
    EndDeviceScene();
    RenderStateManager.BeginFrame();
}

} // namespace Brask
