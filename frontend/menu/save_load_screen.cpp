// The save and load screen.
#include "frontend/menu/save_load_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/core/debug_trace.h"
#include "engine/core/direct3d.h"
#include "engine/core/dx_registry.h"
#include "engine/core/stream_device.h"
#include "engine/image/blit.h"
#include "engine/image/mip_image.h"
#include "frontend/menu/dialog_box.h"
#include "frontend/menu/key_display.h"
#include "frontend/menu/key_names.h"
#include "frontend/menu/menu_page.h"
#include "frontend/menu/menu_task.h"
#include "frontend/sprites/picture.h"
#include "game/data/save_files.h"
#include "game/session/game_session.h"
#include "game/view/display_device.h"
#include "media/sound/sound_system.h"
#include "platform/system/file_system.h"
#include "platform/system/game_random.h"

namespace Brask {

// Shows the save slots as a scrolling list beside a television set that displays their thumbnails,
// and lets the player load, name, save and delete them. The menu task reaches the screen through
// the SaveLoadHooks table; input changes the selection, focus or editing state, or makes the
// selected line act, at once or after a dialog. The line passes the action to OnSaveSlotAction,
// which does the file work. ReadSaveSlotList has to fill the list first, and opening resets the
// screen before animating it. RememberedSlotIndex outlives the screen, so a rebuilt menu opens on
// the last selection.
int RememberedSlotIndex = 0;

namespace {

constexpr float NUMBER_INDENT = 0.075f;
constexpr float TIME_GAP = 0.0125f;
// Equals NUMBER_INDENT plus TIME_GAP, the two gaps Place leaves in the row. GetSize adds it to the
// width, so the three values change together.
constexpr float LINE_EXTRA_WIDTH = 0.0875f;
// Half the height of the band around SLOT_CENTRE_Y in which the selected line must be before a
// guarded step is taken.
constexpr float GUARD_BAND = 0.05f;
constexpr float KNOB_OFFSET_X = 0.00625f;
constexpr float KNOB_WIDTH = 0.0525f;
constexpr float KNOB_HEIGHT = 0.07f;
constexpr float TV_FRAME_X = 0.235f;
constexpr float TV_FRAME_Y = 0.45333f;
constexpr float TV_FRAME_WIDTH = 0.46875f;
constexpr float TV_FRAME_HEIGHT = 0.65833f;
constexpr float LINE_DIM_TIME = 0.5f;
constexpr int KEYPAD_ENTER = 102;
constexpr int NO_SLOT_NUMBER_ABOVE = 99;

std::filesystem::path SlotPath(int n) {
    return platform::RootFolder(platform::PathRoot::Data) / SaveSlotFileName(n);
}

// A missing picture counts as noise. The loop depends on the noise pictures having consecutive
// values in MenuSkinPicture.
bool IsNoisePicture(const Picture* p) {
    if (!p) return true;
    for (int i = SKIN_NOISE; i <= SKIN_NOISE3; ++i)
        if (p == SkinPicture(static_cast<MenuSkinPicture>(i))) return true;
    return false;
}

// A plain label's text rendered again in the caption font.
void SetLabel(MenuEntry& label, const std::string& text) {
    label.caption = text;
    label.text.Create(text, MENU_FONT_CAPTION, MENU_WHITE, MENU_CHOICE_SIZE);
    label.width = label.text.width;
    label.height = label.text.height;
    label.uMin = label.text.uMin;
    label.vMin = label.text.vMin;
    label.uMax = label.text.uMax;
    label.vMax = label.text.vMax;
    // The glows draw from the label's texture, so they are bound again after each new rendering.
    // They start invisible, with fade 0.
    for (Sprite& g : label.glows) {
        g.SetTexture(label.text.Material(), label.text.Surface());
        if (!label.text.Empty()) g.SetTextureRect(label.uMin, label.vMin, label.uMax, label.vMax);
        g.fade = 0.0f;
    }
}

// A new picture of the current save thumbnail, registered with the menu.
Picture* ThumbnailPicture() {
    auto* picture = new Picture();
    std::vector<std::uint16_t> texels;
    CopyThumbnailToTexture(texels);
    Zarngen::CMipImage image(THUMBNAIL_SIZE, THUMBNAIL_SIZE, Zarngen::PixelFormatFromId(Zarngen::PF_R5G6B5),
                             0, 1);
    const bool imageLocked = Zarngen::LockImageIfNeeded(image, Zarngen::IMAGE_LOCK_WRITE);
    if (image.bits) {
        for (int y = 0; y < THUMBNAIL_SIZE; ++y) {
            std::uint8_t* row = image.Row(static_cast<std::uint32_t>(y));
            for (int x = 0; x < THUMBNAIL_SIZE; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * THUMBNAIL_SIZE + x);
                // Texels missing from a short or empty thumbnail become 0, which is black.
                const std::uint16_t v = i < texels.size() ? texels[i] : 0;
                // The low byte goes first: texel 0xF81F is stored as 1F, F8.
                row[2 * x] = static_cast<std::uint8_t>(v & 0xFF);
                row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
            }
        }
    }
    Zarngen::UnlockLockedImage(image, imageLocked);
    Zarngen::CDirectDrawSurface& surface = picture->Surface();
    surface.Initialize(THUMBNAIL_SIZE, THUMBNAIL_SIZE, TextureFormat16,
                       Zarngen::SURFACE_TEXTURE | Zarngen::SURFACE_MANAGED);
    // Without a surface the copy is skipped, but a picture is still returned. The line therefore
    // still counts as holding a save.
    if (surface.surface) Zarngen::CopyImage(surface, image);
    picture->BindSurface();
    RegisterMenuPicture(picture);
    return picture;
}

// Converts screen fractions to pixels, dropping the remainder: 0.5 of a width of 800 is 400.
// Without a device, a viewport or a screen size the viewport stays as it was.
void SetViewportFractions(float x0, float y0, float x1, float y1) {
    if (!Zarngen::DirectXRegistry.device || !Zarngen::DirectXRegistry.viewport || DisplayWidth <= 0 ||
        DisplayHeight <= 0)
        return;
    Zarngen::ClipRect r{};
    r.left = static_cast<std::int32_t>(x0 * static_cast<float>(DisplayWidth));
    r.top = static_cast<std::int32_t>(y0 * static_cast<float>(DisplayHeight));
    r.right = static_cast<std::int32_t>(x1 * static_cast<float>(DisplayWidth));
    r.bottom = static_cast<std::int32_t>(y1 * static_cast<float>(DisplayHeight));
    Zarngen::CDirect3DViewport::Viewport(r);
}

void SetWholeViewport() {
    if (!Zarngen::DirectXRegistry.device || !Zarngen::DirectXRegistry.viewport || DisplayWidth <= 0 ||
        DisplayHeight <= 0)
        return;
    Zarngen::ClipRect r{};
    r.right = DisplayWidth - 1;
    r.bottom = DisplayHeight - 1;
    Zarngen::CDirect3DViewport::Viewport(r);
}

} // namespace

// Hours and minutes are cut, not rounded: 3725 seconds give "01:02". Hours may take more than two
// digits, so 360000 seconds give "100:00".
std::string PlayTimeText(double seconds) {
    // A stored time that is not a number, negative or absurd shows as 0.
    if (!(seconds >= 0.0) || seconds > 1e12) seconds = 0.0;
    // The upper limit above also keeps this cast in range and the text well within its buffer:
    // 1e12 seconds are 277777777 hours.
    const long long hours = static_cast<long long>(seconds / 3600.0);
    const long long minutes = static_cast<long long>((seconds - static_cast<double>(hours) * 3600.0) / 60.0);
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld", hours, minutes);
    return text;
}

// --- lines -----------------------------------------------------------------------------------------

SaveSlotLine::SaveSlotLine(int number, const std::string& name, const std::string& info,
                           const std::string& time)
    : infoLabel(info, ENTRY_PLAIN), timeLabel(time, ENTRY_PLAIN), numberLabel("", ENTRY_PLAIN),
      slotNumber(number >= 100 ? NO_SLOT_NUMBER_ABOVE : number), nameField(std::string(), 0) {
    // The number is capped in the initialiser list, so slot 100 and above are labelled "99.".
    SetLabel(numberLabel, std::to_string(slotNumber) + ".");
    nameField.SetText(name);
    // SetPicture restores the small default size, so the size of the TV window has to be set after
    // it.
    thumbnail.SetPicture(nullptr);
    thumbnail.width = TV_WINDOW_WIDTH;
    thumbnail.height = TV_WINDOW_HEIGHT;
    thumbnail.mode = PART_AT_REST;
}

// A slot counts as used by its picture, not by its file or name. Code that fills or empties a slot
// must therefore change the picture as well.
bool SaveSlotLine::HasSave() const {
    return !IsNoisePicture(thumbnail.picture);
}

void SaveSlotLine::Load() {
    if (slotCallback) slotCallback(this, slotNumber, SLOT_LOAD, 0);
}

void SaveSlotLine::Save() {
    if (slotCallback) slotCallback(this, slotNumber, SLOT_SAVE, 0);
}

void SaveSlotLine::Delete() {
    // A callback that answers 0 leaves the line as it is, since the file is still there. Without a
    // callback the line is simply emptied.
    if (slotCallback && !slotCallback(this, slotNumber, SLOT_DELETE, 0)) return;
    MakeEmpty(DELETED_SLOT_TIME);
}

void SaveSlotLine::MakeEmpty(const std::string& time) {
    // The picture is assigned directly because SetPicture would shrink the thumbnail to its
    // default size.
    thumbnail.picture = SkinPicture(SKIN_NOISE);
    SetName(EMPTY_SLOT_NAME);
    SetInfoText(std::string());
    SetTimeText(time);
    Place();
}

void SaveSlotLine::AppendNameChar(char ch) {
    nameField.AppendChar(ch);
    // The time label follows the name, so each change of the name's width needs a new placing.
    Place();
}

void SaveSlotLine::DeleteLastNameChar() {
    nameField.DeleteLastChar();
    Place();
}

// This setter and the two below leave the line's layout alone; the caller makes its changes and
// then calls Place once.
void SaveSlotLine::SetTimeText(const std::string& text) {
    SetLabel(timeLabel, text);
}

void SaveSlotLine::SetInfoText(const std::string& text) {
    SetLabel(infoLabel, text);
}

void SaveSlotLine::SetName(const std::string& text) {
    nameField.SetText(text);
}

// The text block is the tallest part of the row plus the info line, and the thumbnail can be
// taller still: a row of 0.05 and info of 0.03 beside a picture of 0.3 give 0.3. The width is the
// picture plus the wider of row and info.
void SaveSlotLine::GetSize(float& w, float& h) const {
    float nw, nh, fw, fh, tw, th, iw, ih, pw, ph;
    numberLabel.GetSize(nw, nh);
    nameField.GetSize(fw, fh);
    timeLabel.GetSize(tw, th);
    infoLabel.GetSize(iw, ih);
    thumbnail.GetSize(pw, ph);
    h = std::max(std::max({nh, fh, th}) + ih, ph);
    w = pw + std::max(nw + fw + tw + LINE_EXTRA_WIDTH, iw);
}

void SaveSlotLine::SetCentre(float cx, float cy) {
    centreX = cx;
    centreY = cy;
    Place();
}

// Places number, name and time side by side with their tops level, and the info centred below
// them. The block as a whole is centred on centreY. The row starts at a fixed distance from
// SLOT_LEFT, so centreX has no influence here.
void SaveSlotLine::Place() {
    float nw, nh, fw, fh, tw, th, iw, ih, pw, ph;
    numberLabel.GetSize(nw, nh);
    nameField.GetSize(fw, fh);
    timeLabel.GetSize(tw, th);
    infoLabel.GetSize(iw, ih);
    thumbnail.GetSize(pw, ph);
    const float rowHeight = std::max({nh, fh, th});
    const float rowTop = centreY - (rowHeight + ih) / 2.0f;
    float x = SLOT_LEFT + pw + SLOT_GAP + NUMBER_INDENT;
    const float rowLeft = x;
    numberLabel.SetPosition(x + nw / 2.0f, rowTop + nh / 2.0f);
    x += nw;
    // The name field is placed by its left edge, unlike the labels, which are placed by their
    // centres.
    nameField.SetPosition(x, rowTop + fh / 2.0f);
    x += fw + TIME_GAP;
    timeLabel.SetPosition(x + tw / 2.0f, rowTop + th / 2.0f);
    x += tw;
    infoLabel.SetPosition((rowLeft + x) / 2.0f, rowTop + rowHeight + ih / 2.0f);
    // The thumbnail stays in the TV window wherever its line is. Its position is given by the
    // right edge, hence the added half width.
    thumbnail.SetPosition(TV_WINDOW_X + TV_WINDOW_WIDTH / 2.0f, TV_WINDOW_Y);
}

bool SaveSlotLine::HitTest(float px, float py) const {
    float w, h;
    GetSize(w, h);
    return px > SLOT_LEFT && px < SLOT_LEFT + w + SLOT_GAP && py > centreY - h / 2.0f &&
           py < centreY + h / 2.0f;
}

void SaveSlotLine::MoveBy(float dy, float t) {
    // Counted from where the line is now, so a move started halfway through another drops the rest
    // of the old one. A dy of 0.2 over 0.5 seconds gives a speed of 0.4 per second.
    targetY = centreY + dy;
    // Written this way round so that a time that is not a number also lands the line at once
    // instead of spoiling the speed.
    if (!(t > 0.0f)) {
        moving = 0;
        moveTime = 0.0f;
        SetCentre(centreX, targetY);
        return;
    }
    speedY = dy / t;
    moveTime = t;
    moving = 1;
}

// The texts are reset before they start. The thumbnail needs no reset, because its own start sets
// fade, rate and time anew.
void SaveSlotLine::StartOpenAnimation(int side, float t) {
    numberLabel.Reset();
    timeLabel.Reset();
    infoLabel.Reset();
    nameField.Reset();
    numberLabel.StartOpenAnimation(side, t);
    timeLabel.StartOpenAnimation(side, t);
    infoLabel.StartOpenAnimation(side, t);
    nameField.StartOpenAnimation(t);
    thumbnail.StartOpenAnimation(t);
}

void SaveSlotLine::StartCloseAnimation(float t) {
    numberLabel.StartCloseAnimation(t);
    timeLabel.StartCloseAnimation(t);
    infoLabel.StartCloseAnimation(t);
    nameField.StartCloseAnimation(t);
    thumbnail.StartCloseAnimation(t);
}

// Only the texts dim; the thumbnail keeps its brightness.
void SaveSlotLine::Dim(float t) {
    numberLabel.Dim(t);
    timeLabel.Dim(t);
    infoLabel.Dim(t);
    nameField.Dim(t);
}

void SaveSlotLine::Undim(float t) {
    numberLabel.Undim(t);
    timeLabel.Undim(t);
    infoLabel.Undim(t);
    nameField.Undim(t);
}

void SaveSlotLine::DrawThumbnail() {
    // An empty slot draws a noise picture at random for each frame, which gives the flicker of an
    // untuned set.
    if (!HasSave()) {
        // 0..4; 4 (only at the top of the range) keeps the current picture.
        const int pick = static_cast<int>(static_cast<float>(platform::GameRandom()) / 32767.0f * 4.0f);
        if (pick < 4) thumbnail.picture = SkinPicture(static_cast<MenuSkinPicture>(SKIN_NOISE + pick));
    }
    // PictureField multiplies the opacity by its own fade, so the brightness by distance and the
    // opening or closing fade work together.
    thumbnail.opacity = brightness;
    thumbnail.Draw();
}

void SaveSlotLine::Update() {
    // The screen's Draw sets the brightness just before this call. The parts are drawn before the
    // line moves, so a step shows in the next frame.
    numberLabel.SetBrightness(brightness);
    timeLabel.SetBrightness(brightness);
    infoLabel.SetBrightness(brightness);
    nameField.colourFactor = brightness;
    numberLabel.Draw();
    nameField.Draw();
    timeLabel.Draw();
    infoLabel.Draw();
    if (!moving) return;
    const float dt = static_cast<float>(FrameTime);
    if (moveTime > 0.0f) {
        centreY += dt * speedY;
        moveTime -= dt;
    }
    // The last step lands exactly on the target. With 0.010 seconds left and a frame of 0.016 the
    // line would otherwise overshoot, and lines would drift after many moves.
    if (!(moveTime > 0.0f)) {
        centreY = targetY;
        moving = 0;
    }
    Place();
}

// --- the screen ------------------------------------------------------------------------------------

SaveLoadScreen::SaveLoadScreen(const std::string& saveTitleText, const std::string& loadTitleText,
                               int screenMode)
    : title(screenMode ? saveTitleText : loadTitleText), mode(screenMode), saveTitle(saveTitleText, 0),
      loadTitle(loadTitleText, 0), saveText_(saveTitleText), loadText_(loadTitleText) {
    // The pictures are fetched once, here, so the menu skin must be loaded before a screen is
    // constructed.
    tvFrame.SetPicture(SkinPicture(SKIN_TV));
    tvWindow.SetPicture(nullptr);
    rail.SetPicture(SkinPicture(SKIN_LOAD_RAIL));
    railKnob.SetPicture(SkinPicture(SKIN_LOAD_KNOB));
    upArrow.SetPicture(SkinPicture(SKIN_LOAD_UP));
    downArrow.SetPicture(SkinPicture(SKIN_LOAD_DOWN));
    upArrowLit.SetPicture(SkinPicture(SKIN_LOAD_UP_HIGHLIGHT));
    downArrowLit.SetPicture(SkinPicture(SKIN_LOAD_DOWN_HIGHLIGHT));
    deleteButton.SetPicture(SkinPicture(SKIN_DELETE_BUTTON));
    saveButton.SetPicture(SkinPicture(SKIN_SAVE_BUTTON));
    loadButton.SetPicture(SkinPicture(SKIN_LOAD_BUTTON));
    backButton.SetPicture(SkinPicture(SKIN_BACK));
    glass.SetPicture(SkinPicture(SKIN_GLASS));
    tvFrame.width = TV_FRAME_WIDTH;
    tvFrame.height = TV_FRAME_HEIGHT;
    tvWindow.width = glass.width = TV_WINDOW_WIDTH;
    tvWindow.height = glass.height = TV_WINDOW_HEIGHT;
    rail.width = RAIL_WIDTH;
    rail.height = RAIL_HEIGHT;
    railKnob.width = KNOB_WIDTH;
    railKnob.height = KNOB_HEIGHT;
    highlight.fade = 0.0f;
}

// The screen owns the lines handed to AddLine. Their thumbnail pictures are registered with the
// menu and are not deleted here.
SaveLoadScreen::~SaveLoadScreen() {
    while (SaveSlotLine* line = lines) {
        lines = line->next;
        delete line;
    }
}

// Adds at the front, so the line added last gets index 0.
void SaveLoadScreen::AddLine(SaveSlotLine* line) {
    line->previous = nullptr;
    line->next = lines;
    if (lines) lines->previous = line;
    lines = line;
    ++lineCount;
}

// An index past the end gives null, while a negative one gives the first line. Callers clamp the
// index first.
SaveSlotLine* SaveLoadScreen::LineAt(int index) const {
    SaveSlotLine* line = lines;
    for (int i = 0; line && i < index; ++i)
        line = line->next;
    return line;
}

void SaveLoadScreen::SetMode(int screenMode, MenuPage* page) {
    mode = screenMode ? 1 : 0;
    title = mode ? saveText_ : loadText_;
    // A save request from the game passes no page here; the value goes to GoToMenuPage when the
    // closing ends.
    returnPage = page;
    // Layout also places the highlight, which has to follow the action button of the new mode.
    Layout();
}

void SaveLoadScreen::PlaceKnob(float t) {
    // The fraction runs from 0 for the first line to 1 for the last, and the knob covers the
    // middle 90 percent of the rail. With 11 lines, index 5 gives 0.5 and the exact middle, and
    // index 0 lies 0.45 of the height above it. A single line or none gives 0, which avoids
    // dividing by zero.
    const float fraction =
        lineCount > 1 ? static_cast<float>(selectedIndex) / static_cast<float>(lineCount - 1) : 0;
    const float y = rail.centerY + (fraction * 0.9f - 0.45f) * rail.height;
    if (t > 0.0f)
        railKnob.MoveTo(RAIL_X + KNOB_OFFSET_X, y, t);
    else
        railKnob.centerX = RAIL_X + KNOB_OFFSET_X, railKnob.centerY = y;
}

// Puts everything at its resting place without animation. The opening animation reads these places
// as its targets, so Layout has to run before it.
void SaveLoadScreen::Layout() {
    for (MenuTitle* t : {&saveTitle, &loadTitle}) {
        float w, h;
        t->GetSize(w, h);
        t->SetPosition(0.5f, h / 2.0f);
    }
    tvFrame.centerX = TV_FRAME_X;
    tvFrame.centerY = TV_FRAME_Y;
    tvWindow.centerX = glass.centerX = TV_WINDOW_X;
    tvWindow.centerY = glass.centerY = TV_WINDOW_Y;
    rail.centerX = RAIL_X;
    rail.centerY = RAIL_Y;
    const float railTop = RAIL_Y - RAIL_HEIGHT / 2.0f;
    const float railBottom = RAIL_Y + RAIL_HEIGHT / 2.0f;
    for (Sprite* s : {&upArrow, &upArrowLit}) {
        s->centerX = RAIL_X;
        s->centerY = railTop - s->height / 2.0f;
    }
    for (Sprite* s : {&downArrow, &downArrowLit}) {
        s->centerX = RAIL_X;
        s->centerY = railBottom + s->height / 2.0f;
    }
    backButton.centerX = backButton.width / 2.0f;
    backButton.centerY = 1.0f - backButton.height / 2.0f;
    deleteButton.centerX = 0.5f + deleteButton.width / 2.0f;
    deleteButton.centerY = 1.0f - deleteButton.height / 2.0f;
    for (Sprite* s : {&saveButton, &loadButton}) {
        s->centerX = 0.5f + deleteButton.width + s->width / 2.0f;
        s->centerY = 1.0f - s->height / 2.0f;
    }
    // The clamp keeps the selection valid when the list is shorter than the index it held.
    if (lineCount > 0) {
        selectedIndex = std::clamp(selectedIndex, 0, lineCount - 1);
        selectedLine = LineAt(selectedIndex);
    }
    if (selectedLine) {
        // The selected line at the centre, the others above and below it.
        float w, h;
        selectedLine->GetSize(w, h);
        selectedLine->SetCentre(SLOT_LEFT + w / 2.0f, SLOT_CENTRE_Y);
        // The edge is the outer side of the line placed last. Working outwards from it by each
        // line's own height keeps lines of different heights from overlapping.
        float edge = SLOT_CENTRE_Y - h / 2.0f;
        for (SaveSlotLine* l = selectedLine->previous; l; l = l->previous) {
            float lw, lh;
            l->GetSize(lw, lh);
            l->SetCentre(SLOT_LEFT + lw / 2.0f, edge - SLOT_GAP - lh / 2.0f);
            edge -= SLOT_GAP + lh;
        }
        edge = SLOT_CENTRE_Y + h / 2.0f;
        for (SaveSlotLine* l = selectedLine->next; l; l = l->next) {
            float lw, lh;
            l->GetSize(lw, lh);
            l->SetCentre(SLOT_LEFT + lw / 2.0f, edge + SLOT_GAP + lh / 2.0f);
            edge += SLOT_GAP + lh;
        }
    }
    // These two come last: the knob needs the rail's place and the clamped index, and the
    // highlight copies the place of a button set above.
    PlaceKnob(0.0f);
    PlaceHighlight();
}

// Has to come before StartOpenAnimation. A previous closing has moved the sprites off the screen,
// and only the Layout at the end brings them back to where the opening should finish.
void SaveLoadScreen::Reset() {
    closing = 0;
    closeTime = 0.0f;
    editing = 0;
    litArrow = 0;
    focusedButton = 0;
    for (SaveSlotLine* l = lines; l; l = l->next)
        l->nameField.active = 0;
    saveTitle.Reset();
    loadTitle.Reset();
    Layout();
}

// The numbering is 0 for the action button, 1 for delete and 2 for back. The button arrays in Draw
// and OnPointerMove are in the same order and must stay so.
Sprite& SaveLoadScreen::FocusedSprite() {
    if (focusedButton == 1) return deleteButton;
    if (focusedButton == 2) return backButton;
    return ActionButton();
}

// Copies the look and place of the focused button but leaves fade and scale alone, so a running
// pulse carries on at the new button.
void SaveLoadScreen::PlaceHighlight() {
    const Sprite& target = FocusedSprite();
    highlight.material = target.material;
    highlight.texture = target.texture;
    highlight.width = target.width;
    highlight.height = target.height;
    highlight.centerX = target.centerX;
    highlight.centerY = target.centerY;
}

void SaveLoadScreen::StartOpenAnimation() {
    // Chosen once and shared, so that all lines open from the same side.
    const int side = platform::GameRandom() % 2;
    ModeTitle().StartOpenAnimation(SCREEN_OPEN_TIME);
    // Selecting at once puts the lines and the knob in place before they start to animate.
    // SelectLine refuses while a name is being edited, so editing must be off by now, as Reset
    // leaves it.
    SelectLine(RememberedSlotIndex, 1);
    for (SaveSlotLine* l = lines; l; l = l->next)
        l->StartOpenAnimation(side, SCREEN_OPEN_TIME);
    for (Sprite* s : {&tvFrame, &tvWindow}) {
        s->fade = 0.0f;
        s->FadeTo(1.0f, SCREEN_OPEN_TIME);
    }
    for (Sprite* s : {&rail, &upArrow, &downArrow}) {
        // Only the horizontal place is changed: the sprite starts just beyond the right edge and
        // slides back to its height from Layout.
        const float y = s->centerY;
        s->centerX = 1.0f + s->width / 2.0f;
        s->MoveTo(RAIL_X, y, SCREEN_OPEN_TIME);
    }
    {
        // Read after SelectLine, so the knob slides in at the height of the remembered slot.
        const float y = railKnob.centerY;
        railKnob.centerX = 1.0f + KNOB_OFFSET_X + railKnob.width / 2.0f;
        railKnob.MoveTo(RAIL_X + KNOB_OFFSET_X, y, SCREEN_OPEN_TIME);
        railKnob.fade = 0.0f;
        railKnob.FadeTo(1.0f, SCREEN_OPEN_TIME);
    }
    {
        // The bottom buttons start just below the screen and rise to the height Layout gave them.
        const float y = deleteButton.centerY;
        deleteButton.centerY = 1.0f + deleteButton.height / 2.0f;
        deleteButton.MoveTo(deleteButton.centerX, y, SCREEN_OPEN_TIME);
        deleteButton.fade = 1.0f;
    }
    {
        const float x = backButton.centerX, y = backButton.centerY;
        backButton.centerY = 1.0f + backButton.height / 2.0f;
        backButton.MoveTo(x, y, SCREEN_OPEN_TIME);
        backButton.fade = 0.0f;
        backButton.FadeTo(1.0f, SCREEN_CLOSE_TIME);
    }
    {
        Sprite& action = ActionButton();
        const float y = action.centerY;
        action.centerY = 1.0f + action.height / 2.0f;
        action.MoveTo(action.centerX, y, SCREEN_CLOSE_TIME);
        action.fade = 1.0f;
    }
    highlight.fade = 0.0f;
    // With no fade time left, Draw starts a new pulse in the first frame.
    highlight.fadeTime = highlight.scaleTime = 0.0f;
}

void SaveLoadScreen::StartCloseAnimation(float t) {
    ModeTitle().StartCloseAnimation(t);
    for (SaveSlotLine* l = lines; l; l = l->next)
        l->StartCloseAnimation(t);
    for (Sprite* s : {&tvFrame, &tvWindow})
        s->FadeTo(0.0f, t);
    for (Sprite* s : {&rail, &upArrow, &downArrow, &railKnob}) {
        // Half the width beyond the edge takes a sprite fully off the screen. The knob keeps its
        // offset: with a width of 0.0525 its centre ends at 1.0325.
        s->MoveTo(1.0f + s->width / 2.0f + (s == &railKnob ? KNOB_OFFSET_X : 0.0f), s->centerY, t);
        s->FadeTo(0.0f, t);
    }
    for (Sprite* s : {&deleteButton, &backButton, &ActionButton()}) {
        s->MoveTo(s->centerX, 1.0f + s->height / 2.0f, t);
        s->FadeTo(0.0f, t);
    }
    highlight.FadeTo(0.0f, t);
}

void SaveLoadScreen::DimLines() {
    for (SaveSlotLine* l = lines; l; l = l->next)
        l->Dim(LINE_DIM_TIME);
}

void SaveLoadScreen::UndimLines() {
    for (SaveSlotLine* l = lines; l; l = l->next)
        l->Undim(LINE_DIM_TIME);
}

// Draws from back to front and then advances the pulse and the closing. The viewport is narrowed
// to the TV window for the thumbnails and must be widened again before the rest is drawn. A line's
// brightness is set twice in a frame, first for its thumbnail and then for its texts.
void SaveLoadScreen::Draw() {
    // 1 to 3: the thumbnails of the lines near the centre inside the TV window.
    SetViewportFractions(TV_WINDOW_X - TV_WINDOW_WIDTH / 2.0f, TV_WINDOW_Y - TV_WINDOW_HEIGHT / 2.0f,
                         TV_WINDOW_X + TV_WINDOW_WIDTH / 2.0f, TV_WINDOW_Y + TV_WINDOW_HEIGHT / 2.0f);
    tvWindow.Draw(SPRITE_UNTEXTURED, 0.0f, 0.0f, 0.0f);
    for (SaveSlotLine* l = lines; l; l = l->next) {
        const float distance = std::fabs(l->centreY - SLOT_CENTRE_Y);
        bool shown = false;
        if (l->centreY >= 0.42667f && l->centreY <= 0.44667f) {
            l->brightness = 1.0f;
            shown = true;
        } else {
            // Falls off with the cube of the distance: 0.1 from the centre gives 0.8 cubed, about
            // 0.51. Beyond about 0.21 the value drops to 0.2 or less and the thumbnail is skipped,
            // so only those near the centre blend in the window.
            const float b = std::pow(1.0f - std::min(2.0f * distance, 1.0f), 3.0f);
            if (b > 0.2f) {
                l->brightness = b;
                shown = true;
            }
        }
        if (shown) l->DrawThumbnail();
    }
    // 4 and 5: the glass and the set, the arrows, rail and knob.
    SetWholeViewport();
    // The opening and closing do not animate the glass, so it borrows the fade of the frame around
    // it.
    glass.fade = tvFrame.fade;
    glass.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
    tvFrame.Draw(SPRITE_TEXTURE_ALPHA, 1.0f, 1.0f, 1.0f);
    // A lit arrow is its lit picture drawn over it at its place.
    auto drawArrow = [](Sprite& arrow, Sprite& lit, bool on) {
        arrow.Draw(SPRITE_TEXTURE_ALPHA, 1.0f, 1.0f, 1.0f);
        if (!on) return;
        lit.centerX = arrow.centerX;
        lit.centerY = arrow.centerY;
        lit.fade = arrow.fade;
        // Its own timers are zeroed so that drawing cannot move or fade it away from the arrow it
        // covers.
        lit.moveTime = lit.fadeTime = 0.0f;
        lit.Draw(SPRITE_TEXTURE_ALPHA, 1.0f, 1.0f, 1.0f);
    };
    drawArrow(upArrow, upArrowLit, litArrow == 1);
    drawArrow(downArrow, downArrowLit, litArrow == 2);
    rail.Draw(SPRITE_TEXTURE_ALPHA, 1.0f, 1.0f, 1.0f);
    railKnob.Draw(SPRITE_TEXTURE_ALPHA, 1.0f, 1.0f, 1.0f);
    // 6: the lines, brighter near the centre.
    for (SaveSlotLine* l = lines; l; l = l->next) {
        // The texts fade more gently than the thumbnails and are drawn at any distance: 0.25 from
        // the centre gives 0.55, and from 0.5 on they stay at 0.1.
        const float distance = std::fabs(l->centreY - SLOT_CENTRE_Y);
        if (l->centreY >= 0.42667f && l->centreY <= 0.53667f)
            l->brightness = 1.0f;
        else
            l->brightness = (1.0f - 2.0f * std::min(distance, 0.5f)) * 0.9f + 0.1f;
        l->Update();
    }
    // 7 and 8: the title and the buttons, the highlight over the focused one.
    ModeTitle().Draw();
    const Sprite* buttons[3] = {&ActionButton(), &deleteButton, &backButton};
    for (int i = 0; i < 3; ++i) {
        const_cast<Sprite*>(buttons[i])->Draw(SPRITE_TEXTURE_ALPHA, 1.0f, 1.0f, 1.0f);
        if (focusedButton == i && highlight.material) highlight.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
    }
    // 9: the highlight's pulse.
    if (!(highlight.fadeTime > 0.0f) && !closing) {
        // Starts again whenever the last fade has run out, so the pulse repeats every
        // SCREEN_MOVE_TIME. While closing it is not restarted, or it would undo the final fade to
        // 0.
        highlight.scaleX = highlight.scaleY = 1.0f;
        highlight.fade = 0.5f;
        highlight.ScaleTo(1.5f, 1.5f, SCREEN_MOVE_TIME);
        highlight.FadeTo(0.0f, SCREEN_MOVE_TIME);
    }
    // 10: the end of the closing.
    if (closing) {
        // Tested before the time is reduced, so the page changes one frame after the time has run
        // out. With 0.010 seconds left and a frame of 0.016, this frame still draws the screen and
        // the next one leaves it.
        if (!(closeTime > 0.0f)) {
            closing = 0;
            GoToMenuPage(returnPage);
            return;
        }
        closeTime -= static_cast<float>(FrameTime);
    }
}

// --- selection ---------------------------------------------------------------------------------------

void SaveLoadScreen::MoveLinesToSelected(float t) {
    if (!selectedLine) return;
    // From where the lines are now: the last move started wins.
    const float dy = SLOT_CENTRE_Y - selectedLine->centreY;
    // Every line gets the same distance, which keeps the spacing Layout gave them.
    for (SaveSlotLine* l = lines; l; l = l->next)
        l->MoveBy(dy, t);
}

void SaveLoadScreen::SelectLine(int n, int atOnce) {
    // Ignored during editing, so the line being named stays the selected one.
    if (editing || lineCount <= 0) return;
    // The remembered index may come from another list: index 12 in a list of 10 selects 9.
    n = std::clamp(n, 0, lineCount - 1);
    selectedLine = LineAt(n);
    RememberedSlotIndex = n;
    selectedIndex = n;
    MoveLinesToSelected(atOnce ? 0.0f : SCREEN_MOVE_TIME);
    PlaceKnob(atOnce ? 0.0f : SCREEN_MOVE_TIME);
}

void SaveLoadScreen::SelectPrevious(int guarded) {
    StepSelection(-1, guarded);
}

void SaveLoadScreen::SelectNext(int guarded) {
    StepSelection(1, guarded);
}

void SaveLoadScreen::StepSelection(int step, int guarded) {
    if (editing || !selectedLine) return;
    // A guarded step waits until the selected line is within 0.05 of the centre, which holds
    // repeated input to the pace of the scrolling. Callers that take several steps in a row pass
    // 0.
    if (guarded && (selectedLine->centreY < SLOT_CENTRE_Y - GUARD_BAND ||
                    selectedLine->centreY > SLOT_CENTRE_Y + GUARD_BAND))
        return;
    // Lines before the selected one are above it. The list does not wrap: at either end the step
    // does nothing.
    SaveSlotLine* target = step < 0 ? selectedLine->previous : selectedLine->next;
    if (!target) return;
    selectedLine = target;
    selectedIndex += step;
    RememberedSlotIndex = selectedIndex;
    MoveLinesToSelected(SCREEN_MOVE_TIME);
    PlaceKnob(SCREEN_MOVE_TIME);
}

void SaveLoadScreen::FocusNextButton() {
    focusedButton = (focusedButton + 1) % 3;
    PlaceHighlight();
}

void SaveLoadScreen::FocusPreviousButton() {
    // Adding 2 is one step back in a ring of three and avoids a negative remainder: 0 goes to 2,
    // and 2 goes to 1.
    focusedButton = (focusedButton + 2) % 3;
    PlaceHighlight();
}

void SaveLoadScreen::FocusBackButton() {
    focusedButton = 2;
    PlaceHighlight();
    // The pointer goes along because OnPointerMove gives the focus to the button under it; left on
    // another button, the next small movement would take the focus back.
    SetMenuPointerPosition(backButton.centerX, backButton.centerY);
}

// --- names -------------------------------------------------------------------------------------------

void SaveLoadScreen::SetEditing(int on) {
    // Names can be edited only in save mode.
    if (!mode || !selectedLine) return;
    editing = on ? 1 : 0;
    selectedLine->nameField.active = editing;
    if (on) {
        // Editing starts from a single space and not from the old name, which is not kept.
        selectedLine->SetName(" ");
        selectedLine->Place();
    }
}

void SaveLoadScreen::ToggleEditing() {
    SetEditing(!editing);
}

void SaveLoadScreen::OnLetterKey(int keyCode) {
    if (!editing || !selectedLine) return;
    char ch = KeyCodeToLetter(keyCode);
    // Shift changes only a to z: "q" becomes "Q", and other characters pass as they are.
    if (ch >= 'a' && ch <= 'z' &&
        (IsMenuKeyDown(KEY_SHIFT) || IsMenuKeyDown(KEY_LEFT_SHIFT) || IsMenuKeyDown(KEY_RIGHT_SHIFT)))
        ch = static_cast<char>(ch - 'a' + 'A');
    selectedLine->AppendNameChar(ch);
}

void SaveLoadScreen::OnBackspace() {
    if (selectedLine) selectedLine->DeleteLastNameChar();
}

void SaveLoadScreen::OnKey(int keyCode) {
    if (keyCode == KEY_PAGE_UP) {
        // Unguarded, because after the first step the new line is still away from the centre and a
        // guard could refuse the other two. Steps past the end of the list do nothing.
        for (int i = 0; i < 3; ++i)
            SelectPrevious(0);
    } else if (keyCode == KEY_PAGE_DOWN) {
        for (int i = 0; i < 3; ++i)
            SelectNext(0);
    } else if (keyCode == KEY_SPACE) {
        // During editing the space bar types a space; otherwise it works like Enter.
        if (editing && selectedLine)
            selectedLine->AppendNameChar(' ');
        else
            Activate();
    } else if (keyCode == KEYPAD_ENTER) {
        Activate();
    }
}

// --- actions -----------------------------------------------------------------------------------------

void SaveLoadScreen::SaveOrConfirm() {
    // With a dialog nothing is saved yet; that is left to the dialog's own callback.
    if (saveDialog)
        ShowDialog(saveDialog);
    else if (selectedLine)
        selectedLine->Save();
}

void SaveLoadScreen::DeleteOrConfirm() {
    // An empty slot has nothing to delete, so the dialog is not shown for it either.
    if (!selectedLine || !selectedLine->HasSave()) return;
    if (deleteDialog)
        ShowDialog(deleteDialog);
    else
        selectedLine->Delete();
}

void SaveLoadScreen::Activate() {
    // While a name is being edited, Enter ends the editing and goes on to save, whichever button
    // has the focus.
    if (editing) {
        SetEditing(0);
        SaveOrConfirm();
        return;
    }
    switch (focusedButton) {
    case 0:
        if (mode)
            SaveOrConfirm();
        else if (selectedLine)
            selectedLine->Load();
        break;
    case 1:
        DeleteOrConfirm();
        break;
    default:
        Leave();
        break;
    }
}

void SaveLoadScreen::SaveSelected() {
    if (!selectedLine || !mode) return;
    selectedLine->Save();
    // With the focus on the back button, another Enter leaves the screen instead of saving again.
    FocusBackButton();
}

void SaveLoadScreen::DeleteSelected() {
    if (selectedLine) selectedLine->Delete();
}

void SaveLoadScreen::Leave() {
    // A second request during the closing is dropped, so neither the sound nor the animation
    // starts over.
    if (closing) return;
    // The first request during editing ends only the editing; it takes another one to leave the
    // screen.
    if (editing) {
        SetEditing(0);
        return;
    }
    CSoundSystem::PlaySound2D(100, MENU_BACK_SOUND, 1);
    StartCloseAnimation(SCREEN_CLOSE_TIME);
    // Only starts the countdown. Draw changes the page when the time has run out.
    closing = 1;
    closeTime = SCREEN_CLOSE_TIME;
}

void SaveLoadScreen::OnJoystickButton(int n) {
    if (n == 0)
        Activate();
    else
        Leave();
}

// --- pointer -----------------------------------------------------------------------------------------

bool SaveLoadScreen::OnPointerMove(float px, float py) {
    // Cleared first, so that an arrow goes dark as soon as the pointer leaves it. Arrows light up
    // without taking the focus from a button.
    litArrow = 0;
    if (upArrow.HitTest(px, py)) {
        litArrow = 1;
        return true;
    }
    if (downArrow.HitTest(px, py)) {
        litArrow = 2;
        return true;
    }
    const Sprite* buttons[3] = {&ActionButton(), &deleteButton, &backButton};
    for (int i = 0; i < 3; ++i) {
        if (!buttons[i]->HitTest(px, py)) continue;
        if (focusedButton != i) {
            focusedButton = i;
            PlaceHighlight();
        }
        return true;
    }
    return false;
}

void SaveLoadScreen::OnClick(float px, float py) {
    if (upArrow.HitTest(px, py)) {
        SelectPrevious(1);
    } else if (downArrow.HitTest(px, py)) {
        SelectNext(1);
    } else if (ActionButton().HitTest(px, py)) {
        if (mode)
            SaveOrConfirm();
        else if (selectedLine)
            selectedLine->Load();
    } else if (backButton.HitTest(px, py)) {
        Leave();
    } else if (deleteButton.HitTest(px, py)) {
        DeleteOrConfirm();
    } else if (rail.HitTest(px, py)) {
        const float top = rail.centerY - rail.height / 2.0f;
        // The height within the rail becomes an index: with 10 lines, a click 35 percent of the
        // way down gives 3. A click on the lower edge can give 10 and is cut to 9. An empty list
        // gives -1, raised to 0, which SelectLine then refuses.
        int index = static_cast<int>((py - top) * static_cast<float>(lineCount) / rail.height);
        if (index >= lineCount) index = lineCount - 1;
        SelectLine(std::max(index, 0), 0);
    } else if (mode && selectedLine && selectedLine->HitTest(px, py)) {
        // In save mode a click on the line already selected starts editing its name; a click on
        // another line only selects it.
        SetEditing(1);
    } else {
        for (SaveSlotLine* l = lines; l; l = l->next) {
            if (l == selectedLine || !l->HitTest(px, py)) continue;
            // Editing has to end here by hand, because SelectLine would refuse the new line while
            // it is on.
            editing = 0;
            if (selectedLine) selectedLine->nameField.active = 0;
            int index = 0;
            for (SaveSlotLine* k = lines; k != l; k = k->next)
                ++index;
            SelectLine(index, 0);
            break;
        }
    }
}

void SaveLoadScreen::OnRightClick(float px, float py) {
    // OnPointerMove answers whether something was hit, so a right click on an arrow or a button
    // only lights or focuses it, and one anywhere else leaves.
    if (!OnPointerMove(px, py)) Leave();
}

// --- the slot list and its file work -------------------------------------------------------------

void ReadSaveSlotList(SaveLoadScreen* screen, DialogBox* deleteDialog, DialogBox* saveDialog) {
    if (!screen) return;
    // Runs from the highest slot down because AddLine adds at the front; slot 1 ends up first.
    for (int n = SAVE_SLOTS; n >= 1; --n) {
        const std::filesystem::path path = SlotPath(n);
        std::error_code error;
        SaveSlotLine* line = nullptr;
        // This overload does not throw: a path that cannot be examined counts as missing and shows
        // an empty slot.
        if (!std::filesystem::exists(path, error)) {
            line = new SaveSlotLine(n, EMPTY_SLOT_NAME, std::string(), EMPTY_SLOT_TIME);
            line->thumbnail.picture = SkinPicture(SKIN_NOISE);
        } else {
            // A file that cannot be read or whose header is cut short or
            // malformed shows as a damaged, empty slot.
            SaveHeaderRecord header;
            bool readable = false;
            if (auto bytes = platform::ReadWholeFile(path)) {
                try {
                    Zarngen::CMemoryDevice device(
                        {reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()}, path.string());
                    Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Load);
                    SerializeSaveHeader(stream, header);
                    // Reached only when the whole header was read; an exception on the way leaves
                    // the slot marked as damaged.
                    readable = true;
                } catch (const std::exception&) {
                    readable = false;
                }
            }
            if (readable) {
                line = new SaveSlotLine(n, header.label, header.spare, PlayTimeText(header.playTime));
                line->thumbnail.picture = ThumbnailPicture();
            } else {
                Zarngen::TraceMessage("The saved game %s cannot be read; its slot shows as empty\n",
                                      SaveSlotFileName(n).c_str());
                line = new SaveSlotLine(n, EMPTY_SLOT_NAME, std::string(), DAMAGED_SLOT_TIME);
                line->thumbnail.picture = SkinPicture(SKIN_NOISE);
            }
            // The thumbnail read with the header is shared by all slots. It is released only after
            // ThumbnailPicture has copied it, and before the next slot is read.
            ReleaseSaveThumbnail();
        }
        line->slotCallback = &OnSaveSlotAction;
        screen->AddLine(line);
    }
    screen->deleteDialog = deleteDialog;
    screen->saveDialog = saveDialog;
    // Comes after the last line, since it selects a line and places all the others around it.
    screen->Layout();
}

// Answers 1 when the action was carried out and 0 when it was refused or failed; Delete relies on
// this to decide whether to empty the line.
int OnSaveSlotAction(SaveSlotLine* line, int slotNumber, int action, int) {
    const std::string name = SaveSlotFileName(slotNumber);
    switch (action) {
    case SLOT_LOAD: {
        if (!line || !line->HasSave()) return 0;
        std::error_code error;
        // The list was read when the menu was built, so the file may have gone since.
        if (!std::filesystem::exists(SlotPath(slotNumber), error)) return 0;
        // An empty reason means the file passed. The check is made here, while the menu can still
        // show the slot as damaged, because the load itself runs only once the menu closes.
        if (const std::string reason = CheckSaveFile(name); !reason.empty()) {
            Zarngen::TraceMessage("The saved game %s is damaged: %s\n", name.c_str(), reason.c_str());
            line->MakeEmpty(DAMAGED_SLOT_TIME);
            return 0;
        }
        PendingLoadName = name;
        PlayStartTime = GameClockNow();
        // Replaces the exit action set by BuildMenuTree and must come before CloseMenu, so that
        // leaving the menu starts the load instead of resuming the game.
        SetMenuExitAction([](int) { RunPendingGameLoad(); });
        CloseMenu();
        return 1;
    }
    case SLOT_SAVE: {
        if (!line) return 0;
        const double now = GameClockNow();
        // Adds the time since the last start: 600 seconds saved earlier plus 120 since then give
        // 720. The start then moves to now, or a second save would count the same span twice.
        SavedPlayTime += now - PlayStartTime;
        PlayStartTime = now;
        SaveHeader.format = SAVE_HEADER_VERSION;
        SaveHeader.label = line->nameField.shownText;
        SaveHeader.spare.clear();
        SaveHeader.playTime = SavedPlayTime;
        try {
            SaveGameFile(name);
        } catch (const std::exception& e) {
            // The show runs on; the line keeps what it showed.
            Zarngen::TraceMessage("%s\n", e.what());
            return 0;
        }
        line->SetTimeText(PlayTimeText(SavedPlayTime));
        line->SetInfoText(std::string());
        GameLoadedFlag = 1;
        // The new picture also turns an empty slot into a used one, since HasSave goes by the
        // picture.
        line->thumbnail.picture = ThumbnailPicture();
        line->Place();
        return 1;
    }
    case SLOT_DELETE: {
        std::error_code error;
        const std::filesystem::path path = SlotPath(slotNumber);
        std::filesystem::remove(path, error);
        // Success means that the file is gone: removing one that was already missing is no error
        // and counts as deleted.
        if (error || std::filesystem::exists(path, error)) {
            Zarngen::TraceMessage("The saved game %s could not be deleted\n", name.c_str());
            return 0;
        }
        return 1;
    }
    default:
        return 0;
    }
}

// --- the menu task's hooks -------------------------------------------------------------------------

namespace {

void HookInput(SaveLoadScreen* s, ScreenInput input, int code, float x, float y) {
    switch (input) {
    case ScreenInput::Escape:
        s->Leave();
        break;
    case ScreenInput::PointerMove:
        s->OnPointerMove(x, y);
        break;
    case ScreenInput::Click:
        s->OnClick(x, y);
        break;
    case ScreenInput::RightClick:
        s->OnRightClick(x, y);
        break;
    case ScreenInput::JoystickButton:
        s->OnJoystickButton(code);
        break;
    case ScreenInput::Up:
    case ScreenInput::JoystickUp:
        s->SelectPrevious(1);
        break;
    case ScreenInput::Down:
    case ScreenInput::JoystickDown:
        s->SelectNext(1);
        break;
    case ScreenInput::Enter:
        s->Activate();
        break;
    case ScreenInput::Key:
        s->OnKey(code);
        break;
    case ScreenInput::Left:
    case ScreenInput::JoystickLeft:
        // The focus numbers run from right to left on the screen: the action button is at the
        // right, delete beside it and back at the left. Moving left is therefore the next number.
        s->FocusNextButton();
        break;
    case ScreenInput::Right:
    case ScreenInput::JoystickRight:
        s->FocusPreviousButton();
        break;
    case ScreenInput::Backspace:
        s->OnBackspace();
        break;
    case ScreenInput::Insert:
        s->ToggleEditing();
        break;
    case ScreenInput::Letter:
        s->OnLetterKey(code);
        break;
    }
}

// Initialising this constant installs the hooks during static initialisation, without a call from
// elsewhere.
const bool HooksInstalled = (InstallSaveLoadScreenHooks(), true);

} // namespace

void InstallSaveLoadScreenHooks() {
    SaveLoadHooks.open = [](SaveLoadScreen* s) {
        // Reset first: it ends the closing state and restores the places that the opening
        // animation moves towards.
        s->Reset();
        s->StartOpenAnimation();
    };
    SaveLoadHooks.close = [](SaveLoadScreen* s, float t) { s->StartCloseAnimation(t); };
    SaveLoadHooks.draw = [](SaveLoadScreen* s) { s->Draw(); };
    SaveLoadHooks.dim = [](SaveLoadScreen* s, int dimmed) { dimmed ? s->DimLines() : s->UndimLines(); };
    SaveLoadHooks.input = &HookInput;
    SaveLoadHooks.prepare = [](SaveLoadScreen* s, int m, MenuPage* page) { s->SetMode(m, page); };
    SaveLoadHooks.destroy = [](SaveLoadScreen* s) { delete s; };
    // Gives the address of the link and not its value, so the caller can change the list as well
    // as walk it.
    SaveLoadHooks.next = [](SaveLoadScreen* s) { return &s->next; };
}

void ResetSaveLoadScreen() {
    (void)HooksInstalled;
    // The next screen opens on the first slot again.
    RememberedSlotIndex = 0;
    InstallSaveLoadScreenHooks();
}

} // namespace Brask
