// The loading screen's pictures, fades and frames.
#include "frontend/screens/loading_screen.h"

#include "engine/core/dx_registry.h"
#include "engine/core/vector3.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "game/data/archive_set.h"
#include "game/data/picture.h"
#include "game/session/game_session.h"
#include "media/sound/sound_system.h"
#include "platform/display/draw3d.h"
#include "platform/display/rasterizer.h"
#include "platform/system/game_random.h"

namespace Brask {

namespace {

// Draws a progress bar with either a title sprite or four tiled quarter pictures, fading in or
// out. The constructor picks and loads the pictures; FadeIn or FadeOut then sets the direction and
// time, and the caller repeats Draw until it returns true. Draw turns the time left into an alpha
// for the bar and counts it down by FrameTime. The title fades through its own sprite, whereas the
// quarters are drawn at full strength and darkened by a black veil.
struct PictureSet {
    const char* quarters[4]; // top left, top right, bottom left, bottom right
    const char* jingle;
};

constexpr PictureSet GUIDE_SET = {
    {"brasks_guide1.tga", "brasks_guide2.tga", "brasks_guide3.tga", "brasks_guide4.tga"}, nullptr};
// Indexed by LoadingSetForRandom, so the number of rows must match its results 0 to 4.
constexpr PictureSet LEVEL_SETS[5] = {
    {{"load2a.tga", "load2b.tga", "load2c.tga", "load2d.tga"}, "Com/RIFF_TV1"},
    {{"loading3a.tga", "loading3b.tga", "loading3c.tga", "loading3d.tga"}, "Com/RIFF_TV2"},
    {{"load03a.tga", "load03b.tga", "load03c.tga", "load03d.tga"}, "Com/RIFF_TV6"},
    {{"load04a.tga", "load04b.tga", "load04c.tga", "load04d.tga"}, "Com/RIFF_TV6"},
    {{"load01a.tga", "load01b.tga", "load01c.tga", "load01d.tga"}, "Com/RIFF_TV2"},
};

// Lookup keys for the four positions, in the same order as PictureSet::quarters and
// QUARTER_CENTRES; a change of order must be made in all three.
constexpr const char* QUARTER_NAMES[4] = {"HautGauche", "HautDroit", "BasGauche", "BasDroit"};
constexpr float QUARTER_CENTRES[4][2] = {
    {0.2875f, 0.28666667f}, {0.7125f, 0.28666667f}, {0.2875f, 0.71333333f}, {0.7125f, 0.71333333f}};
// Closes the seam between the columns: at width / 800, a 256-wide texture takes 0.32 x 1.328125 =
// 0.425 of the display, exactly the distance from 0.2875 to 0.7125. The rows need no stretch,
// since 256 / 600 is already their distance.
constexpr float QUARTER_SCALE_X = 1.328125f;

// One quad of four screen vertices (corner order A, B, C, D) with their colours
// and, when textured, texture corners (0, 0), (1, 0), (1, 1), (0, 1).
void DrawBarQuad(const Zarngen::MaterialDesc* material, const float corners[4][2],
                 const std::uint32_t colours[4], bool textured) {
    using namespace platform;
    Zarngen::CVertexBatch& batch = Zarngen::VertexBatch;
    Zarngen::CRenderStateManager& states = Zarngen::RenderStateManager;
    states.SetFaceRenderState(batch, material, nullptr, 0);
    // Additive: the quad brightens what is behind it, in proportion to its alpha.
    states.EnableBlend(true, BlendFactor::SrcAlpha, BlendFactor::One);
    // Takes alpha from the vertex colours alone, so the fade works the same with and without a
    // texture.
    states.SetAlphaStage(0, StageArg::Texture, StageOp::SelectArg2, StageArg::Diffuse);
    constexpr float UV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EmitScreenQuad(corners, colours, textured ? UV : nullptr);
    // Submits the quad while the states set above are still in force.
    batch.Flush();
    states.EndFaceGroup(batch, material, nullptr);
}

// Channels must be 0 to 255; the top byte stays clear for the alpha that DrawBar ORs in.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r << 16 | g << 8 | b;
}

} // namespace

int LoadingSetForRandom(int r) {
    // Integer division: r = 6553 gives 32765 / 32767 = 0 and r = 6554 gives 1. The largest r,
    // 32767, gives 5, which the next line folds into set 4.
    const int k = r * 5 / platform::GAME_RANDOM_MAX;
    return k >= 0 && k <= 3 ? k : 4;
}

LoadingScreen::LoadingScreen(bool level, bool guide) : levelMode(level), guideMode(guide) {
    fillMaterial_.diffuse = Zarngen::Float4{1.0f, 1.0f, 1.0f, 1.0f};
    fillMaterial_.flags = PICTURE_FLAGS;

    // Archive and folder are set before the first AddPicture, which loads its file immediately.
    SelectArchive(ARCHIVE_MENUS);
    DataDirectory = "datas/Menus/";
    AddPicture("FProgress", "fondprogres.tga");
    if (levelMode) {
        CSoundSystem::StopCdMusic();
        CSoundSystem::StopChannelsOfKind(0);
        // Guide mode takes no random number, so it leaves the game's random sequence untouched.
        pictureSet = guideMode ? LOADING_GUIDE_SET : LoadingSetForRandom(platform::GameRandom());
        // The guide set is -1 and has to be sorted out before LEVEL_SETS is indexed.
        const PictureSet& set = pictureSet == LOADING_GUIDE_SET ? GUIDE_SET : LEVEL_SETS[pictureSet];
        // Stored under position names, so Draw finds the quarters without knowing which set was
        // chosen.
        for (int q = 0; q < 4; ++q)
            AddPicture(QUARTER_NAMES[q], set.quarters[q]);
        if (set.jingle) CSoundSystem::PlaySound2D(100, set.jingle, 1);
    } else {
        Picture* picture = AddPicture("Brask", "Title.tga");
        title = std::make_unique<Sprite>();
        title->SetPicture(picture);
        title->centerX = 0.5f;
        title->centerY = 0.5f;
    }
}

LoadingScreen::~LoadingScreen() = default;

Picture* LoadingScreen::AddPicture(std::string_view name, std::string_view file) {
    return pictures_.Add(name, file);
}

// Puts the title slightly low, at 0.9 size and invisible, then lets it rise, grow and appear over
// the given time. In level mode there is no title and just the timer is set.
void LoadingScreen::FadeIn(float seconds) {
    if (title) {
        title->centerX = 0.5f;
        title->centerY = 0.55f;
        title->scaleX = title->scaleY = 0.9f;
        title->fade = 0.0f;
        title->MoveTo(0.5f, 0.5f, seconds);
        title->ScaleTo(1.0f, 1.0f, seconds);
        title->FadeTo(1.0f, seconds);
    }
    fadeDirection = 0;
    fadeTimeLeft = fadeDuration = seconds;
}

// Unlike FadeIn, sets no start values: the title leaves from wherever it stands, even in the
// middle of a fade-in.
void LoadingScreen::FadeOut(float seconds) {
    if (title) {
        title->MoveTo(0.5f, 0.55f, seconds);
        title->ScaleTo(0.9f, 0.9f, seconds);
        title->FadeTo(0.0f, seconds);
    }
    fadeDirection = 1;
    fadeTimeLeft = fadeDuration = seconds;
}

// y0 is the bar's centre line and t half its thickness, both in pixels. The track runs from 0.3 to
// 0.7 of the display width.
void LoadingScreen::DrawBar(float y0, float t, int percent, std::uint32_t alpha) {
    const float W = static_cast<float>(DisplayWidth);
    const float x0 = 0.3f * W;
    const float length = 0.4f * W;
    // Alpha must be 0 to 255, as it fills the top byte of each vertex colour.
    const std::uint32_t a = alpha << 24;

    const float track[4][2] = {{x0, y0 - t}, {x0 + length, y0 - t}, {x0 + length, y0 + t}, {x0, y0 + t}};
    const std::uint32_t trackColours[4] = {a | Rgb(128, 50, 155), a | Rgb(128, 50, 128),
                                           a | Rgb(128, 50, 155), a | Rgb(128, 50, 155)};
    Picture* back = FindPicture("FProgress");
    DrawBarQuad(back ? &back->material : nullptr, track, trackColours, true);

    // Equals length x percent / 100: at 800 pixels wide, 50 percent gives 160 of the track's 320.
    // A percentage of 100 just reaches the track's end.
    const float fill = static_cast<float>(percent) * W * 0.01f * 0.4f;
    // Slightly thinner than the track, which stays visible as a rim above and below.
    const float f = 0.9f * t;
    const float bar[4][2] = {{x0, y0 - f}, {x0 + fill, y0 - f}, {x0 + fill, y0 + f}, {x0, y0 + f}};
    const std::uint32_t fillColours[4] = {a | Rgb(128, 50, 55), a | Rgb(255, 200, 205),
                                          a | Rgb(255, 200, 215), a | Rgb(128, 50, 55)};
    DrawBarQuad(&fillMaterial_, bar, fillColours, false);
}

bool LoadingScreen::Draw(int percent) {
    ++framesDrawn;
    lastPercent = percent;
    if (title) title->Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);

    const float H = static_cast<float>(DisplayHeight);
    std::uint32_t alpha = 255;
    // The test also keeps a zero duration out of the division. With 0.5 s of 2 s left, l is 63:
    // alpha is 192 fading in and 63 fading out. Without a running fade alpha is 255 in either
    // direction.
    if (fadeTimeLeft > 0.0f) {
        const auto l =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(fadeTimeLeft * 255.0f / fadeDuration));
        alpha = fadeDirection == 0 ? 255 - l : l;
    }

    if (levelMode && !quarter_) quarter_ = std::make_unique<Sprite>();
    if (levelMode) {
        Sprite& quarter = *quarter_;
        // The quarters leave the depth buffer as it is.
        if (platform::Device3D* device = Zarngen::DirectXRegistry.device)
            device->SetRenderState(platform::RenderStateId::ZWriteEnable, 0);
        for (int q = 0; q < 4; ++q) {
            // Scale, centre and fade are set again for each quarter, because the veil below
            // changes them on the same sprite.
            quarter.SetPicture(FindPicture(QUARTER_NAMES[q]));
            quarter.fade = 1.0f;
            quarter.scaleX = QUARTER_SCALE_X;
            quarter.scaleY = 1.0f;
            quarter.centerX = QUARTER_CENTRES[q][0];
            quarter.centerY = QUARTER_CENTRES[q][1];
            quarter.Draw(SPRITE_BLEND, 1.0f, 1.0f, 1.0f);
        }
    }

    // Drawn after the pictures so that it lies over them. At a height of 600 the level bar is
    // centred at 540 and 6 pixels thick.
    DrawBar((levelMode ? 0.9f : 0.7f) * H, 0.005f * H, percent, alpha);

    // Drawn last, so the veil darkens the bar too. At alpha 63 its fade is about 0.75.
    if (levelMode && alpha != 255) {
        Sprite& quarter = *quarter_;
        quarter.centerX = 0.5f;
        quarter.centerY = 0.5f;
        // The sprite still has the last quarter's size; dividing by it makes the veil exactly one
        // display wide and high.
        quarter.scaleX = 1.0f / quarter.width;
        quarter.scaleY = 1.0f / quarter.height;
        quarter.fade = 1.0f - static_cast<float>(alpha) / 255.0f;
        quarter.Draw(SPRITE_UNTEXTURED, 0.0f, 0.0f, 0.0f);
    }

    // Counted down after drawing, so the call that returns true has still drawn its frame. Without
    // a fade it returns true at once.
    fadeTimeLeft -= static_cast<float>(FrameTime);
    return fadeTimeLeft <= 0.0f;
}

} // namespace Brask
