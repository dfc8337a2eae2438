// The menu background: building its sprites, the tunnel layers and the frame.
#include "frontend/menu/menu_background.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/render/colour_pack.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "engine/scene/color32.h"
#include "game/data/archive_set.h"
#include "game/data/picture.h"
#include "game/session/game_session.h"
#include "platform/display/rasterizer.h"
#include "platform/system/game_random.h"

namespace Brask {

// Draws an animated backdrop in layers and runs its opening and closing. The constructor adds the
// pictures and builds the sprites and the grid; after that Draw does the work of a frame, using
// the timers that Open or Close set. Both tunnel layers share one grid: a layer's texture
// coordinates and brightness are written into it and drawn before the next layer overwrites them,
// while the positions are computed once a frame. Randomly placed sprites are moved by the drift
// tables, and a black overlay goes on last while its timer runs.
const DriftRow FLOATER_DRIFTS[MENU_FLOATERS] = {
    {0.0f, 1.0f, 0.059f, 0.13f},   {-0.1f, 1.2f, -0.067f, 0.35f}, {-0.2f, 1.0f, 0.058f, 0.17f},
    {-0.2f, 1.1f, -0.054f, 0.25f}, {-0.1f, 1.0f, 0.044f, 0.19f},  {-0.1f, 1.1f, -0.035f, 0.31f},
    {-0.2f, 1.2f, -0.041f, 0.27f}, {-0.2f, 1.1f, 0.023f, 0.18f},  {-0.3f, 1.3f, -0.054f, 0.21f},
    {-0.5f, 1.4f, 0.037f, 0.14f},  {-0.1f, 1.0f, 0.035f, 0.11f},  {-0.2f, 1.2f, -0.041f, 0.32f},
    {-0.2f, 1.1f, 0.055f, 0.23f},  {-0.2f, 1.3f, -0.054f, 0.21f}, {-0.3f, 1.0f, -0.038f, 0.26f},
    {-0.3f, 1.1f, 0.025f, 0.09f},  {-0.2f, 1.2f, -0.031f, 0.22f}, {-0.2f, 1.1f, 0.029f, 0.13f},
    {-0.1f, 1.3f, -0.044f, 0.21f}, {-0.3f, 1.0f, 0.044f, 0.36f},
};

// The speeds alternate in sign along each row, so neighbouring pieces of a border drift against
// each other.
const DriftRow BORDER_DRIFTS[4][BORDER_PIECES - 1] = {
    {{0, 1, -0.027f, 0.35f}, {0, 1, 0.048f, 0.45f}, {0, 1, -0.054f, 0.55f}, {0, 1, 0.034f, 0.47f}},
    {{0, 1, -0.037f, 0.35f}, {0, 1, 0.058f, 0.45f}, {0, 1, -0.048f, 0.55f}, {0, 1, 0.041f, 0.47f}},
    {{0, 1, -0.047f, 0.38f}, {0, 1, 0.038f, 0.51f}, {0, 1, -0.054f, 0.53f}, {0, 1, 0.019f, 0.29f}},
    {{0, 1, -0.037f, 0.38f}, {0, 1, 0.018f, 0.51f}, {0, 1, -0.0294f, 0.53f}, {0, 1, 0.059f, 0.29f}},
};

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr const char* MENU_FOLDER = "datas/Menus/";
enum Border { TOP, BOTTOM, LEFT, RIGHT };

// A game random number as 0..1.
float Rnd() {
    return static_cast<float>(platform::GameRandom()) / static_cast<float>(platform::GAME_RANDOM_MAX);
}

float Dt() {
    return static_cast<float>(FrameTime);
}

// A brightness truncated to an integer; out of range (or not a number) is 255.
unsigned BrightnessLevel(float b) {
    return b >= 0.0f && b < 256.0f ? static_cast<unsigned>(static_cast<int>(b)) : 255u;
}

std::unique_ptr<Sprite> SpriteOf(Picture* picture) {
    auto sprite = std::make_unique<Sprite>();
    sprite->SetPicture(picture);
    return sprite;
}

} // namespace

MenuBackground::MenuBackground() {
    // The folder and the archive are set before anything is built, because the builders add their
    // pictures by bare file name.
    DataDirectory = MENU_FOLDER;
    SelectArchive(ARCHIVE_MENUS);
    BuildFrame();
    BuildFloaters();
    BuildSpark();
    BuildTunnel();
}

MenuBackground::~MenuBackground() = default;

void MenuBackground::BuildFrame() {
    const struct {
        const char *name, *file;
    } cornerFiles[4] = {
        {"Mcoin4", "coin4.tga"}, {"Mcoin1", "coin1.tga"}, {"Mcoin2", "coin2.tga"}, {"Mcoin3", "coin3.tga"}};
    for (int c = 0; c < 4; ++c) {
        corners[c] = SpriteOf(AddPicture(cornerFiles[c].name, cornerFiles[c].file));
        Sprite& s = *corners[c];
        float w, h;
        s.GetScreenSize(w, h);
        // Corners 0 and 1 are at the bottom, 1 and 3 at the right. Offsetting the centre by half
        // the size puts the sprite's outer edges on the display's edges, which lie at 0 and 1.
        const bool right = c == 1 || c == 3, bottom = c < 2;
        s.centerX = right ? 1.0f - w / 2.0f : w / 2.0f;
        s.centerY = bottom ? 1.0f - h / 2.0f : h / 2.0f;
    }

    const struct {
        const char *name, *file;
    } borderFiles[4] = {
        {"Mhaut", "bhaut.tga"}, {"Mbas", "bbas.tga"}, {"Mgauche", "bgauche.tga"}, {"Mdroite", "bdroite.tga"}};
    for (int b = 0; b < 4; ++b) {
        Picture* picture = AddPicture(borderFiles[b].name, borderFiles[b].file);
        const bool across = b == TOP || b == BOTTOM;
        for (auto& piece : borders[b]) {
            piece = SpriteOf(picture);
            Sprite& s = *piece;
            s.scaleX = across ? 3.0f : 0.5f;
            s.scaleY = across ? 0.5f : 2.0f;
            float w, h;
            s.GetScreenSize(w, h);
            if (across) {
                s.centerX = Rnd();
                s.centerY = b == TOP ? h / 2.0f : 1.0f - h / 2.0f;
            } else {
                s.centerX = b == LEFT ? w / 2.0f : 1.0f - w / 2.0f;
                s.centerY = Rnd();
            }
            s.fade = Rnd();
        }
        // Piece 0 is centred along its side and made longer than the others. Its scale across the
        // side stays 0.5, as for the others, so the centre computed from the size above still
        // holds.
        Sprite& fixed = *borders[b][0];
        if (across) {
            fixed.centerX = 0.5f;
            fixed.scaleX = 4.0f;
            fixed.scaleY = 0.5f;
        } else {
            fixed.centerY = 0.5f;
            fixed.scaleX = 0.5f;
            fixed.scaleY = 4.0f;
        }
        fixed.fade = 1.0f;
    }
}

void MenuBackground::BuildFloaters() {
    Picture* picture = AddPicture(FLOATER_PICTURE, "Brask1.tga");
    for (auto& floater : floaters) {
        floater = SpriteOf(picture);
        floater->centerX = Rnd();
        floater->centerY = Rnd();
        floater->fade = Rnd();
        floater->scaleX = floater->scaleY = 1.0f + 1.5f * Rnd();
    }
}

void MenuBackground::BuildSpark() {
    spark = SpriteOf(AddPicture("Electro", "Electro1.tga"));
    spark->fade = 0.0f;
}

void MenuBackground::BuildTunnel() {
    // Draw finds these two pictures by name, so the names must match the ones it asks for.
    AddPicture("mapRota", "map.tga");
    AddPicture("mapRota1", "map1.tga");
    grid_ = std::make_unique<TunnelPoint[]>(static_cast<std::size_t>(TUNNEL_ROWS) * TUNNEL_COLUMNS);
}

void MenuBackground::ReloadPictures() {
    DataDirectory = MENU_FOLDER;
    pictures_.ReloadAll();
}

void MenuBackground::Open(float seconds) {
    // The overlay is gone halfway through the opening, while the tunnel is still settling.
    timer = duration = seconds;
    overlayTimer = overlayDuration = seconds / 2.0f;
}

void MenuBackground::Close(float seconds) {
    closing = 1;
    timer = duration = overlayTimer = overlayDuration = seconds;
}

void MenuBackground::ComputeTunnelLayer(float& phase, float angle, float farLight) {
    // Taking off a whole number leaves the fraction of v, and so the place in a repeating texture,
    // unchanged while keeping the phase small enough for float precision.
    if (phase > 100.0f) phase -= 100.0f;
    const float t = static_cast<float>(GameClockNow());
    const float B = 10.0f * std::sin(0.1025f * t);
    const float A = 10.0f * std::cos(0.137f * t);
    const float R2 = A * A + B * B;
    const float Q = R2 - 87025.0f;
    // Each constant is 255 times the square of its farLight, so brightness peaks at 255: 40800000
    // / (400 x 400) and 91800000 / (600 x 600). A farLight other than 400 gets the second one.
    const float nearLight = farLight == 400.0f ? 40800000.0f : 91800000.0f;
    const float ca = std::cos(angle), sa = std::sin(angle);
    for (int i = 0; i < TUNNEL_ROWS; ++i) {
        // s goes from 1 in row 0 to -1 in row 25, as h goes from -1 to 1 over the columns; X and Y
        // are the pair (s, 1) turned by angle.
        const float s = 1.0f - 0.08f * static_cast<float>(i);
        const float X = s * ca + sa;
        const float Y = -s * sa + ca;
        TunnelPoint* row = &Point(i, 0);
        for (int j = 0; j < TUNNEL_COLUMNS; ++j) {
            const float h = 0.05f * static_cast<float>(j) - 1.0f;
            const float D = X * X + h * h;
            const float P = X * A + h * B;
            // This first k uses 87025, the square of 295, where the second uses Rw squared. It
            // serves to find theta, from which the wavy radius Rw, between 275 and 455, is
            // computed, and it stays in use when d2 is negative. The max keeps the root real.
            float k = (std::sqrt(std::max(0.0f, P * P - 4.0f * Q * D)) - P) / (2.0f * D);
            const float theta = std::atan2(k * X + A, k * h + B);
            const float Rw = 90.0f * std::cos(0.3f * t + 4.0f * theta) + 365.0f;
            const float d2 = P * P - 4.0f * (R2 - Rw * Rw) * D;
            if (d2 >= 0.0f) k = (std::sqrt(d2) - P) / (2.0f * D);
            TunnelPoint& p = row[j];
            // The absolute angle makes u run from 0 to 1 and back around the tunnel, so there is
            // no jump where atan2 wraps from pi to -pi.
            p.u = std::fabs(std::atan2(k * X + A, k * h + B)) / PI;
            p.v = k * Y / 850.0f + phase;
            float z = k * Y;
            // Points nearer than farLight are lit as if at farLight, which avoids a division by
            // zero and caps the brightness; at z = 1200 with farLight 600 it is 63.75.
            if (std::fabs(z) < farLight) z = farLight;
            const float brightness = std::fabs(nearLight / (z * z));
            p.brightness[0] = p.brightness[1] = p.brightness[2] = p.brightness[3] = brightness;
        }
    }
}

void MenuBackground::ComputeTunnelGrid(float e) {
    const float W = static_cast<float>(DisplayWidth);
    const float H = static_cast<float>(DisplayHeight);
    const float reach = 0.8f * W;
    for (int i = 0; i < TUNNEL_ROWS; ++i)
        for (int j = 0; j < TUNNEL_COLUMNS; ++j) {
            TunnelPoint& p = Point(i, j);
            const float gx = W * static_cast<float>(j) * 0.025f;
            const float gy = static_cast<float>(i) * H * 0.04f;
            if (e == 0.0f) {
                p.x = gx;
                p.y = gy;
                continue;
            }
            const float dx = gx - W / 2.0f, dy = gy - H / 2.0f;
            // f is 1 at the distance reach and beyond, and 1 - e at the centre, so the pull is
            // strongest in the middle. With W = 800 and e = 1, a point 320 pixels out has q = 0.25
            // and moves to 80 pixels.
            const float r = std::min(std::sqrt(dx * dx + dy * dy), reach);
            const float q = r * r / (reach * reach);
            const float f = e * q + 1.0f - e;
            p.x = W / 2.0f + dx * f;
            p.y = H / 2.0f + dy * f;
        }
}

void MenuBackground::DrawTunnelLayer(Picture* picture, bool darken) {
    using namespace platform;
    Zarngen::CVertexBatch& batch = Zarngen::VertexBatch;
    Zarngen::CRenderStateManager& states = Zarngen::RenderStateManager;
    const Zarngen::MaterialDesc* material = picture ? &picture->material : nullptr;
    states.SetFaceRenderState(batch, material, nullptr, 0);
    if (darken) {
        // The frame is multiplied by one minus the source colour, so bright texels of this layer
        // darken it and black ones leave it as it is.
        states.EnableBlend(true, BlendFactor::Zero, BlendFactor::InvSrcColor);
        states.SetAlphaStage(0, StageArg::Texture, StageOp::SelectArg2, StageArg::Diffuse);
    }
    for (int i = 0; i + 1 < TUNNEL_ROWS; ++i)
        for (int j = 0; j + 1 < TUNNEL_COLUMNS; ++j) {
            // The corners go round the cell; a row-by-row order would give a crossed polygon.
            const TunnelPoint* cell[4] = {&Point(i, j), &Point(i, j + 1), &Point(i + 1, j + 1),
                                          &Point(i + 1, j)};
            batch.BeginPolygon();
            for (const TunnelPoint* p : cell) {
                Zarngen::BatchVertex& v = batch.Current();
                const auto b = [p](int c) { return BrightnessLevel(p->brightness[c]); };
                v.diffuse.PackColor(b(0), b(1), b(2), b(3));
                v.u1 = p->u;
                v.v1 = p->v;
                Zarngen::CVector3 position;
                batch.EmitScreenVertex(position.Set(p->x, p->y, SPRITE_DEPTH));
            }
        }
    batch.Flush();
    states.EndFaceGroup(batch, material, nullptr);
}

void MenuBackground::DrawFadeOverlay(float a) {
    using namespace platform;
    Zarngen::MaterialDesc overlay;
    overlay.diffuse = Zarngen::Float4{1.0f, 1.0f, 1.0f, 1.0f};
    overlay.flags = PICTURE_FLAGS;
    Zarngen::CVertexBatch& batch = Zarngen::VertexBatch;
    Zarngen::CRenderStateManager& states = Zarngen::RenderStateManager;
    states.SetFaceRenderState(batch, &overlay, nullptr, 0);
    states.EnableBlend(true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
    states.SetAlphaStage(0, StageArg::Texture, StageOp::SelectArg2, StageArg::Diffuse);
    const float W = static_cast<float>(DisplayWidth);
    const float H = static_cast<float>(DisplayHeight);
    // Only the alpha byte is set, so the colour is black and a alone decides the opacity.
    const std::uint32_t black = Zarngen::PackChannel(a) << 24;
    const float quad[4][2] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
    const std::uint32_t colours[4] = {black, black, black, black};
    EmitScreenQuad(quad, colours, nullptr);
    batch.Flush();
    states.EndFaceGroup(batch, &overlay, nullptr);
}

void MenuBackground::Draw() {
    // After a close has run out nothing is drawn, while after an opening the same timer state
    // means the steady backdrop.
    if (!(timer > 0.0f) && closing == 1) return;
    const float dt = Dt();

    ComputeTunnelLayer(phaseA, 0.0f, 600.0f);
    float e = 0.0f;
    if (timer > 0.0f) {
        const float part = timer / duration;
        phaseA += (part * 0.5f + 0.08f) * dt;
        // part falls from 1 to 0, so e falls from 1 to 0 when opening and rises from 0 to 1 when
        // closing.
        e = closing ? 1.0f - part * part : part * part;
    } else {
        phaseA += 0.08f * dt;
    }
    pull = e;
    ComputeTunnelGrid(e);
    DrawTunnelLayer(FindPicture("mapRota1"), false);

    for (int f = 0; f < MENU_FLOATERS; ++f) {
        const DriftRow& d = FLOATER_DRIFTS[f];
        if (f < MENU_FLOATERS / 2)
            floaters[f]->DriftX(d.min, d.max, d.speed, d.pulse);
        else
            floaters[f]->DriftY(d.min, d.max, d.speed, d.pulse);
    }
    for (auto& floater : floaters)
        floater->Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);

    phaseB += 0.08f * dt;
    // Overwrites the first layer's texture coordinates and brightness, so this must follow its
    // draw; x and y stay and serve both layers.
    ComputeTunnelLayer(phaseB, static_cast<float>(GameClockNow()) * 0.01212f + 1.57f, 400.0f);
    DrawTunnelLayer(FindPicture("mapRota"), true);

    // The spark jumps to a new random place once its scaling has run out; a fade still in progress
    // is left to finish.
    if (!(spark->scaleTime > 0.0f)) {
        spark->centerX = Rnd();
        spark->centerY = Rnd();
        spark->scaleX = spark->scaleY = 0.7f;
        spark->ScaleTo(2.5f, 2.5f, 5.0f);
        if (!(spark->fadeTime > 0.0f)) {
            spark->fade = 0.0f;
            spark->FadeTo(2.0f, 4.8f);
        }
    }
    spark->Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);

    for (auto& corner : corners) {
        corner->fade = 0.5f;
        corner->Draw(SPRITE_DARKEN, 1.0f, 1.0f, 1.0f);
    }
    for (int b = 0; b < 4; ++b) {
        for (int p = 1; p < BORDER_PIECES; ++p) {
            const DriftRow& d = BORDER_DRIFTS[b][p - 1];
            if (b == TOP || b == BOTTOM)
                borders[b][p]->DriftX(d.min, d.max, d.speed, d.pulse);
            else
                borders[b][p]->DriftY(d.min, d.max, d.speed, d.pulse);
        }
        for (auto& piece : borders[b])
            piece->Draw(SPRITE_DARKEN, 1.0f, 1.0f, 1.0f);
    }

    if (overlayTimer > 0.0f) {
        const float part = overlayTimer / overlayDuration;
        DrawFadeOverlay(closing ? 1.0f - part : part);
    }
    // The timers are lowered after drawing, so the first frame after Open or Close uses the full
    // time. They may go below 0, hence the tests for greater than 0.
    timer -= dt;
    overlayTimer -= dt;
}

} // namespace Brask
