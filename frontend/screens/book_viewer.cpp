// The book viewer: opening and closing it, loading a book behind the loading
// screen, the play modes of the objects' animations, the page and text keys
// and the frame.
#include "frontend/screens/book_viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/core/clock.h"
#include "engine/core/debug_trace.h"
#include "engine/core/direct3d.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/path_utils.h"
#include "engine/core/quaternion.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "frontend/inventory/inventory_screen.h"
#include "frontend/menu/option_flags.h"
#include "frontend/screens/loading_screen.h"
#include "frontend/text/text_manager.h"
#include "game/data/archive_set.h"
#include "game/data/definition_support.h"
#include "game/data/gen_file.h"
#include "game/data/item_defs.h"
#include "game/data/loading_progress.h"
#include "game/data/object_slots.h"
#include "game/data/picture.h"
#include "game/session/carried_items.h"
#include "game/session/game_input.h"
#include "game/session/game_session.h"
#include "game/view/mesh_drawing.h"
#include "game/view/scene_drawing.h"
#include "media/sound/sound_system.h"
#include "platform/system/game_random.h"

namespace Brask {

using Zarngen::CVector3;

// Shows one document as animated 3D objects with a page of text, running as a task from
// OpenDocument to CloseBookViewer. OpenDocument prepares the shared state in Book and starts the
// task; its first run loads the book, and later runs read input, move the animations on, draw and
// flip the screen. Page turns only queue animations, modes and flags, and AnimateBookObject
// carries them out, swapping the text and lifting the busy lock. Closing waits for a last
// animation or fade, then frees the objects and brings back the inventory. An object with current
// below zero is neither animated nor drawn.
BookObject TabBookObject[MAX_BOOK_OBJECTS];
BookViewerState Book;

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// Times and durations of animations count in frames, so a frame step of 0.05 s moves them on by
// 1.2.
constexpr float ANIM_FPS = 24.0f;
constexpr float REPEAT_TIME = 0.2f;
constexpr float ARROW_DIM = 0.33f;
constexpr float ZOOM_MIN = 0.7f;
constexpr float ZOOM_MAX = 1.4f;
// Despite the name this limits a shift in scene units: angleX and angleY are added to both the eye
// and the point it looks at.
constexpr float ANGLE_LIMIT = 20.0f;
constexpr std::uint32_t PAGE_TEXT_COLOUR = 0xDCF4F8;
constexpr std::uint32_t ARROW_FLAGS = 0x2000;
constexpr std::uint32_t LOW_TEXTURE_DETAIL = 0x80;
constexpr int LOADING_CD_TRACK = 11; // plays track 12
constexpr int ALL_CHANNELS = Zarngen::ANIM_ROTATION | Zarngen::ANIM_POSITION | Zarngen::ANIM_SCALE;
constexpr const char* ARROW_FOLDER = "datas/menus/invent/";
constexpr const char* PAGE_ITEM_FORMAT = "PAGE%02d";

// Engine key codes.
constexpr int KEY_ESCAPE = 1;
constexpr int KEY_HOME = 108;
constexpr int KEY_UP = 109;
constexpr int KEY_PAGE_UP = 110;
constexpr int KEY_LEFT = 111;
constexpr int KEY_RIGHT = 112;
constexpr int KEY_END = 113;
constexpr int KEY_DOWN = 114;
constexpr int KEY_PAGE_DOWN = 115;

// The position in this table is the book number, which picks the section of the gen file and the
// numbered cases in EyeOfBook and StartClosingBook, so the order has to stay.
const char* const DOCUMENT_NAMES[BOOK_COUNT] = {
    "journal_fairfax", "journal_lendemain", "lettre_sang", "facture_plombier",  "lettre_plombier",
    "poeme",           "rites_kalmus",      "whoswho",     "ye_book_of_future", "plan_grenier",
};

struct ArrowRow {
    const char* name;
    const char* file;
};
const ArrowRow ARROWS[4] = {
    {"fgauche", "fgauche.tga"}, {"fdroite", "fdroit.tga"}, {"fhaut", "fhaut.tga"}, {"fbas", "fbas.tga"}};

bool ValidObject(int n) {
    return n >= 0 && n < MAX_BOOK_OBJECTS;
}

bool IsPage(int n) {
    return ValidObject(n) && n < Book.objectCount && TabBookObject[n].page != 0;
}

bool TurnsBookStyle() {
    return Book.book == BOOK_FAIRFAX || Book.book == BOOK_RITES || Book.book == BOOK_WHOSWHO ||
           Book.book == BOOK_FUTURE;
}

// The collected-pages book: the neighbours among the available objects.
int NextAvailable(int c) {
    for (int n = c + 1; n < Book.objectCount && n < MAX_BOOK_OBJECTS; ++n)
        if (TabBookObject[n].available) return n;
    return -1;
}

// The search stops above object 0, so the cover never comes back as a page, and -1 means there is
// none.
int PreviousAvailable(int c) {
    for (int n = std::min(c, MAX_BOOK_OBJECTS) - 1; n > 0; --n)
        if (TabBookObject[n].available) return n;
    return -1;
}

int NextOf(int c) {
    return Book.book == BOOK_WHOSWHO ? NextAvailable(c) : c + 1;
}

int PreviousOf(int c) {
    return Book.book == BOOK_WHOSWHO ? PreviousAvailable(c) : c - 1;
}

// The mode belongs to the animation slot, not to the object, so it stays set when the object moves
// to another animation. A number out of range leaves the object as it was.
void Play(BookObject& o, int anim, float time, int mode) {
    if (anim < 0 || anim >= MAX_BOOK_ANIMS) return;
    o.current = anim;
    o.time = time;
    o.modes[anim] = mode;
}

void SetNext(BookObject& o, int anim, int mode) {
    o.next = anim;
    if (anim >= 0 && anim < MAX_BOOK_ANIMS) o.modes[anim] = mode;
}

// A data path: relative, without ".." components.
bool IsDataPath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    if (path.size() > 1 && path[1] == ':') return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        // Complete components are compared, so "a/../b" is refused at its second one while "a..b"
        // passes.
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// Books of type 1 number their keys by object, as in FileName_3; the others have a single object
// and plain keys.
std::string ObjectKey(const char* key, int object) {
    return Book.type == 1 ? std::string(key) + "_" + std::to_string(object) : std::string(key);
}

std::string AnimKey(int object, int anim) {
    return Book.type == 1 ? "Anim_" + std::to_string(object) + "_" + std::to_string(anim)
                          : "Anim_" + std::to_string(anim);
}

// The animation file's tracks into the object's map, each with its node.
bool LoadObjectAnimation(BookObject& o, int j, const std::string& path) {
    if (!IsDataPath(path) || GetFileSize(path) == 0) return false;
    Zarngen::CSceneDb& scene = SharedSceneDb;
    OpenDataFile(path, scene);
    BookAnimation& anim = o.anims[j];
    anim.tracks.Clear();
    anim.drives.clear();
    for (const auto& [name, record] : scene.animations) {
        auto [position, inserted] = anim.tracks.Insert(name);
        if (inserted) Zarngen::ConvertDbAnimation(record, position->second);
    }
    scene.Clear();
    // Drives hold pointers into the tracks and to the object's nodes, so the bones and meshes must
    // be attached before this runs, and the tracks may not be cleared without the drives. Bones
    // are searched first; a track whose name matches no node stays in the map but moves nothing.
    for (auto& [name, track] : anim.tracks) {
        Zarngen::CTransform* node = o.bones.Find(name);
        if (!node) node = o.meshes.Find(name);
        if (node) anim.drives.emplace_back(&track, node);
    }
    // The first track's frame count stands for the whole animation. With no tracks the duration is
    // 0, which the modes in AnimateBookObject test for before they divide.
    o.durations[j] = anim.tracks.Empty() ? 0.0f : static_cast<float>(anim.tracks.begin()->second.frameCount);
    return true;
}

// One object of the selected section; false when its scene is missing.
bool LoadObject(GenFile& gen, const std::string& folder, int i) {
    BookObject& o = TabBookObject[i];
    const std::optional<std::string> file = gen.GetString(ObjectKey("FileName", i).c_str());
    if (!file) return false;
    // Marks the object as in use before the loading steps that can fail, because FreeBookObjects
    // skips objects whose book is below zero.
    o.book = Book.book;
    std::string path = folder + *file;
    if (Book.type == 1) o.page = gen.GetInt(ObjectKey("Page", i).c_str());
    if (!IsDataPath(path)) return false;
    const int divisor = (OptionFlags & LOW_TEXTURE_DETAIL) ? 2 : 1;
    const int slot = LoadModelIntoSlot(ArchiveSet[ARCHIVE_BOOKS], path, divisor, SharedSceneDb);
    if (slot < 0) return false;
    o.slot = slot;
    Zarngen::MeshLibrary& meshes = TabObject3D[slot].meshes;
    Zarngen::AttachChildMeshes(SharedSceneDb, "", meshes, o.meshes,
                               [](const Zarngen::DbNode& node) { return IsNotSkeletonNode(node) != 0; });
    Zarngen::AttachChildBones(SharedSceneDb, "", meshes, o.bones,
                              [](const Zarngen::DbNode& node) { return IsSkeletonNodeB(node) != 0; });
    Zarngen::BindModelMeshes(o.meshes, o.bones);
    // The meshes and bones have been taken from the shared scene by now, and LoadObjectAnimation
    // fills the same scene again for its own files.
    SharedSceneDb.Clear();

    o.textId = gen.GetInt(ObjectKey("Texte", i).c_str());
    int count = gen.GetInt(ObjectKey("NbAnim", i).c_str());
    if (count > MAX_BOOK_ANIMS) {
        Zarngen::TraceMessage("(LoadBook) object %d: %d animations, %d kept\n", i, count, MAX_BOOK_ANIMS);
        count = MAX_BOOK_ANIMS;
    }
    o.animCount = 0;
    for (int j = 0; j < count; ++j) {
        const std::optional<std::string> name = gen.GetString(AnimKey(i, j).c_str());
        // The first animation that cannot be had ends the list, so animCount counts an unbroken
        // run from 0: if number 2 of 5 is missing it stays at 2, and numbers 3 and 4 are not
        // tried.
        if (!name || !LoadObjectAnimation(o, j, Zarngen::ToUpperCopy(folder + *name + ".DB"))) break;
        o.animCount = j + 1;
    }
    o.current = -1;
    o.fromEnd = 0.0f;
    return true;
}

void MarkCollectedPages() {
    Book.foundPage = 0;
    for (int i = 0; i < Inventory.Count; ++i) {
        const CarriedItem& entry = Inventory.Entries[i];
        if (entry.Class != I_TYPE_PAGE || entry.Item < 0 || entry.Item >= MAX_ITEM_DEFS) continue;
        const std::string& name = TabItemDef[entry.Item].name;
        for (int k = 0; 2 + k < Book.objectCount && 2 + k < MAX_BOOK_OBJECTS; ++k) {
            char wanted[16];
            // Object 2 belongs to PAGE03, object 3 to PAGE05 and object 6 to PAGE11: with k = 4
            // the number is 3 + 2 * 4.
            std::snprintf(wanted, sizeof wanted, PAGE_ITEM_FORMAT, 3 + 2 * k);
            if (Zarngen::EqualsNoCase(name, wanted)) {
                TabBookObject[2 + k].available = 1;
                Book.foundPage = 1;
            }
        }
    }
    // These objects are available without being collected and do not touch foundPage, so the first
    // turn forward still depends on at least one collected page.
    for (int n : {1, 2, 3, 6, 8})
        if (n < MAX_BOOK_OBJECTS) TabBookObject[n].available = 1;
}

void SetInitialStates() {
    BookObject& cover = TabBookObject[0];
    BookObject& first = TabBookObject[2];
    switch (Book.book) {
    case BOOK_FAIRFAX:
    case BOOK_WHOSWHO:
        // In BOOK_PAGE mode the cover plays its opening once and then goes over to the animation
        // given by SetNext, while object 2 is started in animation 0.
        Play(cover, 1, 0.0f, BOOK_PAGE);
        SetNext(cover, 0, BOOK_LOOP);
        Play(first, 0, 0.0f, BOOK_HOLD);
        break;
    case BOOK_RITES:
        Play(cover, 1, 0.0f, BOOK_PAGE);
        SetNext(cover, 0, BOOK_HOLD);
        Play(first, 0, 0.0f, BOOK_HOLD);
        break;
    case BOOK_FUTURE:
        Play(cover, 0, 0.0f, BOOK_PAGE);
        SetNext(cover, 1, BOOK_HOLD);
        Play(first, 0, 0.0f, BOOK_HOLD);
        break;
    case BOOK_LETTER_REVERSED:
        Play(cover, 0, 0.0f, BOOK_PAGE);
        SetNext(cover, 1, BOOK_LOOP);
        break;
    default:
        Play(cover, 1, 0.0f, BOOK_PAGE);
        SetNext(cover, 0, BOOK_LOOP);
        break;
    }
    cover.fromEnd = 0.0f;
    first.fromEnd = 0.0f;
    const bool bound = Book.book == BOOK_FAIRFAX || Book.book == BOOK_RITES || Book.book == BOOK_WHOSWHO ||
                       Book.book == BOOK_FUTURE;
    // Bound books are read from object 2 on, which is why TurnPageBack refuses to go below it; the
    // rest show the text of object 0.
    Book.currentPage = bound ? 2 : 0;
    ShowPageText(TabBookObject[Book.currentPage].textId);
}

CVector3 EyeOfBook(int book) {
    switch (book) {
    case 0:
        return {2.0f, 16.0f, -30.0f};
    case 1:
        return {0.0f, 7.0f, -17.0f};
    case 2:
    case 5:
        return {0.0f, 5.0f, -15.0f};
    case 3:
    case 4:
        return {0.0f, 3.0f, -11.0f};
    case 6:
    case 8:
        return {0.0f, 12.0f, -15.5f};
    case 7:
        return {0.0f, 30.0f, -20.0f};
    default:
        return {0.0f, 3.0f, -19.0f};
    }
}

void WholeScreenViewport() {
    Zarngen::ClipRect screen;
    Zarngen::CDirect3DViewport::Viewport(screen.Set(0, 0, DisplayWidth - 1, DisplayHeight - 1));
    if (Book.camera) Book.camera->SetViewport(Zarngen::CDirect3DViewport::GetViewport());
}

void SetCameraPosition(const CVector3& p) {
    if (Book.camera) Book.camera->GetTransform().SetPosition(*Zarngen::RootTransform, p);
}

// The loading ends without a book: the screen fades out, the CD stops and
// the inventory comes back once.
void AbandonLoading(LoadingScreen& screen) {
    screen.FadeOut(1.0f);
    RunLoadingFrames(screen, 100);
    CSoundSystem::StopCd();
    Book.loadPending = 0;
    CloseBookViewer();
}

// A held key acts at once and then about every 0.2 s, with the timers counted down in
// BookViewerTask. Asking already restarts the timer, whether or not the caller then moves
// anything.
bool KeyWithRepeat(int code, BookRepeat timer) {
    if (!IsKeyCodeDown(code) || Book.repeat[timer] > 0.0f) return false;
    Book.repeat[timer] = REPEAT_TIME;
    return true;
}

void DrawArrow(Sprite& sprite, const char* name, float x1, float y1, float x2, float y2, int possible) {
    sprite.SetPicture(Book.arrows.Find(name));
    sprite.scaleX = sprite.scaleY = 0.5f;
    sprite.fade = possible ? 1.0f : ARROW_DIM;
    sprite.centerX = x1;
    sprite.centerY = y1;
    sprite.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
    sprite.centerX = x2;
    sprite.centerY = y2;
    sprite.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
}

void DrawArrowsAndText() {
    if (Book.type == 0) Book.canTurnBack = Book.canTurnForward = 0;
    Sprite sprite;
    sprite.SetPicture(Book.arrows.Find("fgauche"));
    sprite.scaleX = sprite.scaleY = 0.5f;
    float w = 0.0f, h = 0.0f;
    sprite.GetScreenSize(w, h);
    // Both axes are laid out in steps of the arrow's width, from the right edge and from y = 0:
    // with w = 0.04 the left arrow stands at x 0.8 and 0.78 and at y 0.16.
    DrawArrow(sprite, "fgauche", 1 - 5 * w, 4 * w, 1 - 5.5f * w, 4 * w, Book.canTurnBack);
    DrawArrow(sprite, "fdroite", 1 - 3 * w, 4 * w, 1 - 2.5f * w, 4 * w, Book.canTurnForward);
    DrawArrow(sprite, "fhaut", 1 - 4 * w, 3 * w, 1 - 4 * w, 2.5f * w, Book.canScrollUp);
    DrawArrow(sprite, "fbas", 1 - 4 * w, 5 * w, 1 - 4 * w, 5.5f * w, Book.canScrollDown);
    if (Book.text.IsEmpty()) return;
    if (Book.lineCount == 0) Book.lineCount = Book.text.rowCount;
    Book.text.DrawPage(Book.firstLine, static_cast<float>(Book.textAlpha), Book.linesPerPage);
}

void DrawOverlay() {
    if (Book.overlayFade > 1.0f) return;
    Book.overlay.fade = Book.overlayFade;
    Book.overlay.Draw(SPRITE_UNTEXTURED, 0.0f, 0.0f, 0.0f);
}

} // namespace

// --- names and sounds ---------------------------------------------------------------------

int BookIndexOfName(const std::string& name) {
    for (int i = 0; i < BOOK_COUNT; ++i)
        if (Zarngen::EqualsNoCase(name, DOCUMENT_NAMES[i])) return i;
    return -1;
}

// Maps 0 to 32767 onto the sounds 1 to 7. 10000 gives 2.14, so pick 2 and sound 3; pick 0 and the
// pick of 7 that only 32767 reaches both give sound 1.
int PageSoundForRandom(int r) {
    const int pick = static_cast<int>(static_cast<double>(r) / 32767.0 * 7.0);
    return pick >= 1 && pick <= 6 ? pick + 1 : 1;
}

void PlayPageSound() {
    const int page = PageSoundForRandom(platform::GameRandom());
    char name[48];
    std::snprintf(name, sizeof name, "Books/LIVRE_PAGE_%02d_GLOB_1", page);
    Book.lastPageSound = page;
    CSoundSystem::PlaySound2D(100, name, 1);
}

// Takes the place of the key handlers while a book is open; the viewer asks for the key states
// itself in BookViewerKeys.
void IgnoreBookKeyEvent(Zarngen::InputEvent*) {}

// --- opening and closing ------------------------------------------------------------------

void OpenDocument(const std::string& name, Zarngen::CCamera& camera) {
    RemoveGameTasks();
    const int book = BookIndexOfName(name);
    if (book < 0) {
        // Nothing to open: straight back to the inventory.
        InitInventoryScreen(1);
        StartInventoryScreen();
        return;
    }
    // Has to come before StartBookViewer, which replaces the near and far planes set here on the
    // camera stored here. The loading itself waits for the task's first run.
    PrepareBookViewer(camera);
    Book.book = book;
    Book.loadPending = 1;
    StartBookViewer();
}

void StartBookViewer() {
    Book.lastClock = Zarngen::ClockNow();
    Zarngen::KeyDownHandler = Zarngen::KeyEventFunctor(&IgnoreBookKeyEvent);
    Zarngen::KeyUpHandler = Zarngen::KeyEventFunctor(&IgnoreBookKeyEvent);
    Book.task.updateCallback = Zarngen::TaskFunctor(&BookViewerTask);
    Book.task.StartNow();
    Book.ended = 0;
    if (Book.camera) {
        Book.camera->SetNear(1.1f);
        Book.camera->SetFar(100.0f);
    }
}

void CloseBookViewer() {
    Zarngen::LastKey = 0;
    Book.task.Stop();
    Book.arrows.Clear();
    InitInventoryScreen(1);
    StartInventoryScreen();
    FreeBookObjects();
    Book.ended = 1;
}

void PrepareBookViewer(Zarngen::CCamera& camera) {
    Book.overlay = Sprite();
    Book.overlay.centerX = Book.overlay.centerY = 0.5f;
    Book.overlay.scaleX = Book.overlay.scaleY = 1.0f;
    // Only the address is kept, so the camera has to outlive the viewer's run.
    Book.camera = &camera;
    camera.SetNear(5.0f);
    camera.SetFar(300.0f);
    Zarngen::CQuaternion still;
    camera.GetTransform().SetPosition(*Zarngen::RootTransform, CVector3{0.0f, -15.0f, -60.0f});
    camera.GetTransform().SetRotation(*Zarngen::RootTransform, still.FromEuler(0.0f, 0.0f, 0.0f));
    camera.SetCentre(static_cast<float>(DisplayWidth) / 2.0f, static_cast<float>(DisplayHeight) / 2.0f);
    Zarngen::ClipRect screen;
    camera.SetViewport(screen.Set(0, 0, DisplayWidth - 1, DisplayHeight - 1));
    Book.closing = 0;
    Book.ended = 0;
    Book.type = 0;
    Book.firstFade = 1;
    Book.objectCount = 1;
    // Marks the objects as free without releasing them, so anything still loaded must have gone
    // through FreeBookObjects before.
    for (BookObject& o : TabBookObject) {
        o.book = -1;
        o.current = -1;
        o.next = -1;
    }
}

bool LoadBook() {
    Book.angleX = Book.angleY = 0.0f;
    Book.zoom = 1.0f;
    LoadingScreen screen(true, true);
    screen.FadeIn(1.0f);
    RunLoadingFrames(screen, 0);
    CSoundSystem::PlayCdTrackOnce(LOADING_CD_TRACK);

    SelectArchive(ARCHIVE_MENUS);
    DataDirectory = ARROW_FOLDER;
    Book.arrows.Clear();
    for (const ArrowRow& row : ARROWS) {
        Picture* picture = Book.arrows.Add(row.name, row.file);
        picture->material.diffuse = Zarngen::Float4{1.0f, 1.0f, 1.0f, 1.0f};
        picture->material.flags = ARROW_FLAGS;
    }

    GenFile gen;
    std::string genPath = BOOKS_GEN_PATH;
    if (!gen.Open(genPath)) {
        AbandonLoading(screen);
        return false;
    }
    const std::string directory = gen.GetString("DIRECTORY").value_or("");
    gen.SelectSection("Book", Book.book);
    Book.type = gen.GetInt("Type");
    Book.objectCount = 1;
    if (Book.type == 1) {
        Book.objectCount = gen.GetInt("NObjects");
        if (Book.objectCount > MAX_BOOK_OBJECTS) {
            Zarngen::TraceMessage("(LoadBook) book %d: %d objects, %d kept\n", Book.book, Book.objectCount,
                                  MAX_BOOK_OBJECTS);
            Book.objectCount = MAX_BOOK_OBJECTS;
        }
        // At least object 0 is loaded, since SetInitialStates starts it as the cover and the frame
        // sets up the camera with it.
        Book.objectCount = std::max(Book.objectCount, 1);
    }
    const std::string folder = directory + gen.GetString("FilePath").value_or("");
    for (int i = 0; i < Book.objectCount; ++i) {
        RunLoadingFrames(screen, i * 100 / Book.objectCount);
        if (!LoadObject(gen, folder, i)) {
            gen.Close();
            // AbandonLoading closes the viewer and so frees again; that second pass finds the
            // objects already marked -1 and only stops the CD.
            FreeBookObjects();
            AbandonLoading(screen);
            return false;
        }
    }
    gen.Close();

    // Needs the final objectCount, and its foundPage decides below whether this book can be turned
    // forward at first.
    if (Book.book == BOOK_WHOSWHO) MarkCollectedPages();
    SetInitialStates();

    Book.textAlpha = Book.lastTextAlpha = 255;
    Book.linesPerPage = BOOK_LINES_PER_PAGE;
    // A book of type 1 takes no page or scroll keys until its opening animation ends and clears
    // busy; type 0 starts unlocked.
    Book.busy = Book.type;
    if (Book.camera) Book.camera->SetProjection(80.0f * PI / 180.0f, DisplayWidth, DisplayHeight, 4, 3);
    Book.eye = EyeOfBook(Book.book);
    SetCameraPosition(Book.eye);
    Book.canScrollDown = 1;
    Book.canScrollUp = 0;
    Book.canTurnBack = 0;
    Book.canTurnForward = Book.book == BOOK_WHOSWHO ? Book.foundPage : 1;
    RunLoadingFrames(screen, 100);
    screen.FadeOut(1.0f);
    RunLoadingFrames(screen, 100);
    Book.loadingFrames = screen.framesDrawn;
    Book.loadPending = 0;
    // Restarts the clock, or the first frame's step would contain the whole loading time.
    Book.lastClock = Zarngen::ClockNow();
    return true;
}

// --- the frame ---------------------------------------------------------------------------

void BookViewerTask(Zarngen::CTask*) {
    // Loading draws its own frames and ends with either a fresh clock or a stopped task, so
    // nothing else is done in this run.
    if (Book.loadPending) {
        LoadBook();
        return;
    }
    const double now = Zarngen::ClockNow();
    Book.frameStep = static_cast<float>(std::max(0.0, now - Book.lastClock));
    Book.lastClock = now;
    const float dt = Book.frameStep;
    FrameTime = dt;
    for (float& t : Book.repeat)
        t -= dt;

    if (Zarngen::MouseButtons & 3u) {
        Book.zoom += static_cast<float>(Zarngen::MouseDeltaY) * dt * 0.025f;
    } else {
        Book.angleX -= dt * static_cast<float>(Zarngen::MouseDeltaX) * 2.0f;
        Book.angleY -= dt * static_cast<float>(Zarngen::MouseDeltaY) * 2.0f;
    }
    Book.zoom = std::clamp(Book.zoom, ZOOM_MIN, ZOOM_MAX);
    Book.angleX = std::clamp(Book.angleX, -ANGLE_LIMIT, ANGLE_LIMIT);
    Book.angleY = std::clamp(Book.angleY, -ANGLE_LIMIT, ANGLE_LIMIT);

    ClearGameWindowBlackAndDepth();
    if (!Book.closing) {
        BookViewerKeys();
    } else if (Book.type == 1) {
        if (Book.overlayFade == BOOK_FADE_NOT_STARTED) Book.overlayFade = 0.0f;
        Book.overlayFade += dt * 0.5f;
        if (Book.overlayFade > 1.0f) {
            CloseBookViewer();
            return;
        }
    } else if (TabBookObject[0].current < 0) {
        // With type 0 the closing animation sets the end: AnimateBookObject puts current to -1
        // when the rewind reaches 0. The objects are freed by this call, so the frame must not go
        // on.
        CloseBookViewer();
        return;
    }

    // The zoom acts as a square on the distance: 0.7 brings the eye to 0.49 of it and 1.4 to 1.96.
    // The shift is added to the eye here and to the target below, so the direction of view stays
    // the same and the picture slides.
    const float z2 = Book.zoom * Book.zoom;
    const CVector3 eye{Book.eye.x * z2 + Book.angleX, Book.eye.y * z2 + Book.angleY, Book.eye.z * z2};
    SetCameraPosition(eye);

    Zarngen::RenderStateManager.ResetStates();
    Zarngen::VertexBatch.BeginScene();
    Zarngen::VertexBatch.polygonStart = nullptr;
    WholeScreenViewport();
    Zarngen::MeshRenderer.ClearFaceLists();
    // No light and no fog of the level reach the book.
    EnableSceneLights(0);
    Zarngen::MeshRenderer.fogMode = Zarngen::FOG_NONE;
    for (int n = 0; n < MAX_BOOK_OBJECTS; ++n) {
        BookObject& o = TabBookObject[n];
        if (o.current < 0) continue;
        // Object 0 sets the camera for the whole frame, so this happens before any object is
        // drawn; the others use the same view.
        if (n == 0) AimBookCamera(eye, CVector3{Book.angleX, Book.angleY, 0.0f});
        if (n == 0 && Book.camera) Zarngen::RenderStateManager.LoadCameraProjection(*Book.camera);
        AnimateBookObject(o);
        if (o.current >= 0) DrawBookObject(o);
    }
    Zarngen::MeshRenderer.DrawDeferred();
    Zarngen::MeshRenderer.ClearFaceLists();
    if (Book.closing || Book.firstFade) {
        DrawOverlay();
        if (Book.firstFade && !Book.closing && Book.book != BOOK_PLAN && !Book.text.IsEmpty()) {
            const float fade = std::clamp(Book.overlayFade, 0.0f, 1.0f);
            // The overlay is already drawn, so it does not cover the text, which fades in by its
            // own alpha from 0 under full black to 255.
            Book.text.DrawPage(Book.firstLine, (1.0f - fade) * 255.0f, Book.linesPerPage);
        }
    } else if (Book.book != BOOK_PLAN) {
        DrawArrowsAndText();
    }
    Zarngen::VertexBatch.Flush();
    EndDeviceScene();
    FlipGameWindow();
}

void AimBookCamera(const CVector3& from, const CVector3& to) {
    if (!Book.camera) return;
    float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
        dz /= length;
    }
    // Rounding could push the quotient just past 1, where acos has no result; a zero length gives
    // the angle 0.
    const auto angle = [](float num, float len) {
        return len > 0.0f ? std::acos(std::clamp(num / len, -1.0f, 1.0f)) : 0.0f;
    };
    float yaw = angle(dz, std::sqrt(dx * dx + dz * dz));
    if (dx < 0.0f) yaw = -yaw;
    // Turns the direction by the yaw so that only depth and height are left for the pitch. From
    // (0, 7, -17) to the origin the yaw is 0, z2 is 0.925 and the pitch about 0.39 rad, positive
    // since dy is below zero.
    const float z2 = std::cos(yaw) * dz + std::sin(yaw) * dx;
    float pitch = angle(z2, std::sqrt(z2 * z2 + dy * dy));
    if (dy > 0.0f) pitch = -pitch;
    if (Book.book == BOOK_FAIRFAX || Book.book == BOOK_RITES || Book.book == BOOK_FUTURE) pitch = 0.5f;
    if (Book.book == BOOK_WHOSWHO) pitch = 0.3f;
    Zarngen::CQuaternion q;
    Book.camera->GetTransform().SetRotation(*Zarngen::RootTransform, q.FromEuler(pitch, yaw, 0.0f));
}

void AnimateBookObject(BookObject& o) {
    if (o.current < 0 || o.current >= MAX_BOOK_ANIMS) {
        o.current = -1;
        return;
    }
    const float step = Book.frameStep * ANIM_FPS;
    const int n = static_cast<int>(&o - TabBookObject);
    float d = o.durations[o.current];
    switch (o.modes[o.current]) {
    case BOOK_PLAY_ONCE:
        o.time = std::min(o.time + step, d);
        if (o.time >= d) o.current = -1;
        break;
    case BOOK_LOOP:
        o.time += step;
        o.time = d > 0.0f ? std::fmod(o.time, d) : 0.0f;
        break;
    case BOOK_PAGE: {
        // A negative time asks for the end of the animation, so the next one follows with this
        // step.
        if (o.time < 0.0f) o.time = d;
        o.time += step;
        const bool turning = o.current == 1 || o.current == 3 || o.current == 4;
        if (o.page && turning && d > 0.0f) {
            // The text fades out towards the middle of the turn and in again after it. With d = 40
            // frames alpha is 255 at 0, 127 at 10, 0 at 20 and 127 at 30.
            const int alpha = static_cast<int>(std::fabs(o.time - d / 2.0f) / (d / 2.0f) * 255.0f);
            // A rising alpha means the middle is passed, so the text is swapped while it is hardly
            // visible. lastTextAlpha keeps the value before clamping: a turn ends at 255 or more,
            // so the start of the next turn is not taken for a rise.
            if (alpha > Book.lastTextAlpha && Book.pendingText) {
                ShowPageText(ValidObject(Book.currentPage) ? TabBookObject[Book.currentPage].textId : 0);
                Book.pendingText = 0;
            }
            Book.lastTextAlpha = alpha;
            Book.textAlpha = std::clamp(alpha, 0, 255);
        }
        if (o.page && o.current == 3) {
            const bool whole = Book.book == BOOK_RITES || Book.book == BOOK_FUTURE;
            // During a turn back the object left behind is hidden and input is allowed again. Two
            // of the books do so from the first step, the others only in the last 8 frames.
            if ((whole || o.time >= d - 8.0f) && IsPage(Book.turnBackObject)) {
                TabBookObject[Book.turnBackObject].current = -1;
                Book.busy = 0;
            }
        }
        if (Book.firstFade) Book.overlayFade = d > 0.0f ? std::max(0.0f, 1.0f - o.time / d) : 0.0f;
        if (o.time > d) {
            if (Book.firstFade) {
                Book.firstFade = 0;
                Book.busy = 0;
            }
            if (o.current == 1 || o.current == 4) {
                // TurnPageForward has already moved currentPage on, so with consecutive pages this
                // is the object before the one just turned: turning 5 makes currentPage 6 and
                // hides 4.
                if (IsPage(Book.currentPage - 2)) TabBookObject[Book.currentPage - 2].current = -1;
                Book.busy = 0;
            }
            // The frames past the end carry over: 40.4 of 40 starts the next animation at 0.4.
            // With fromEnd set it starts that far before its own end instead, at 29.6 of 30, as a
            // following rewind needs.
            const float over = o.time - d;
            o.time = over;
            o.current = o.next;
            o.next = -1;
            if (o.current >= 0 && o.current < MAX_BOOK_ANIMS) {
                if (o.fromEnd != 0.0f) o.time = o.durations[o.current] - over;
                o.time = std::min(o.time, o.durations[o.current]);
            } else {
                o.current = -1;
            }
        }
        break;
    }
    case BOOK_REWIND:
        o.time = std::max(o.time - step, 0.0f);
        // Black grows as the closing animation runs back to 0, after which the negative current
        // tells the task that the book is closed.
        if (Book.closing && d > 0.0f) Book.overlayFade = 1.0f - o.time / d;
        if (o.time <= 0.0f) o.current = -1;
        break;
    case BOOK_LOOP_BACK:
        o.time -= step;
        if (d > 0.0f) {
            o.time = std::fmod(o.time, d);
            // fmod keeps the sign, so -0.4 of 40 becomes 39.6 here.
            if (o.time < 0.0f) o.time += d;
        } else {
            o.time = 0.0f;
        }
        break;
    case BOOK_BACK_NEXT:
        o.time -= step;
        if (o.time < 0.0f) {
            o.time += d;
            o.current = o.next;
            o.next = -1;
            o.time = std::max(o.time, 0.0f);
            // TurnPageBack leaves next at -1, so a page that has run back to its start disappears
            // here.
            if (o.current < 0 || !(o.time > 0.0f)) o.current = -1;
        }
        break;
    case BOOK_HOLD:
    default:
        o.time = std::min(o.time + step, d);
        break;
    }
    (void)n;
    if (o.current < 0) return;
    for (const auto& [track, node] : o.anims[o.current].drives)
        track->Evaluate(o.time, *node, ALL_CHANNELS);
}

void DrawBookObject(BookObject& o) {
    if (!Book.camera) return;
    o.meshes.SetPosition(*Zarngen::RootTransform, CVector3{0.0f, 0.0f, 0.0f});
    Zarngen::MeshPart* part = FirstMeshNode(o.meshes);
    if (!part || !part->mesh) return;
    if (o.bones.Count() > 0) {
        const Zarngen::CTransform* bone = o.bones.GetNode(0);
        DrawSkinnedBones(*Book.camera, o.bones, bone ? *bone : o.bones, *part->mesh);
    } else {
        DrawModelInstance(*Book.camera, o.meshes);
    }
}

// --- keys and pages -------------------------------------------------------------------------

void BookViewerKeys() {
    if (IsKeyCodeDown(KEY_ESCAPE)) {
        // Closing is only begun here; the following frames see the flag, skip the keys and wait in
        // BookViewerTask for the fade or the animation.
        Book.overlayFade = BOOK_FADE_NOT_STARTED;
        Book.closing = 1;
        Book.text.Clear();
        StartClosingBook();
        return;
    }
    if (Book.book == BOOK_PLAN) return;
    if (!Book.busy) {
        // The highest first line that still fills the page: 30 lines at 12 a page give 18, and a
        // short text gives 0.
        const int max = std::max(Book.lineCount - Book.linesPerPage, 0);
        Book.canScrollDown = Book.canScrollUp = 1;
        const int wheel = Zarngen::MouseDeltaZ;
        if (wheel > 100) Book.firstLine = std::max(Book.firstLine - wheel / 120, 0);
        if (wheel < -100) Book.firstLine = std::min(Book.firstLine - wheel / 120, max);
        if (KeyWithRepeat(KEY_UP, BOOK_REPEAT_UP) && Book.firstLine > 0) --Book.firstLine;
        if (KeyWithRepeat(KEY_DOWN, BOOK_REPEAT_DOWN) && Book.firstLine < max) ++Book.firstLine;
        if (KeyWithRepeat(KEY_PAGE_UP, BOOK_REPEAT_PAGE_UP))
            Book.firstLine = Book.firstLine < 6 ? 0 : Book.firstLine - 5;
        if (KeyWithRepeat(KEY_PAGE_DOWN, BOOK_REPEAT_PAGE_DOWN))
            Book.firstLine = std::min(Book.firstLine + 5, max);
        if (IsKeyCodeDown(KEY_HOME)) Book.firstLine = 0;
        if (IsKeyCodeDown(KEY_END)) Book.firstLine = max;
        if (Book.firstLine >= max) Book.canScrollDown = 0;
        if (Book.firstLine <= 0) Book.canScrollUp = 0;
    }
    if (Book.type == 1 && !Book.busy) {
        // Both buttons together give 3 and turn nothing; the two directions share one timer.
        const std::uint32_t buttons = Zarngen::MouseButtons & 3u;
        if ((IsKeyCodeDown(KEY_LEFT) || buttons == 2u) && Book.repeat[BOOK_REPEAT_TURN] <= 0.0f) {
            Book.repeat[BOOK_REPEAT_TURN] = REPEAT_TIME;
            TurnPageBack();
        } else if ((IsKeyCodeDown(KEY_RIGHT) || buttons == 1u) && Book.repeat[BOOK_REPEAT_TURN] <= 0.0f) {
            Book.repeat[BOOK_REPEAT_TURN] = REPEAT_TIME;
            TurnPageForward();
        }
    }
}

void TurnPageForward() {
    if (!Book.canTurnForward) return;
    const int c = Book.currentPage;
    const int next = NextOf(c);
    const int previous = PreviousOf(c);
    if (c >= Book.objectCount || !IsPage(next)) {
        Book.canTurnForward = 0;
        return;
    }
    Book.canTurnBack = 1;
    PlayPageSound();
    Book.busy = 1;
    BookObject& page = TabBookObject[c];
    int turn = 1;
    // For this book the upper half of the random numbers, from 16384 on, picks turning animation 4
    // instead of 1; AnimateBookObject treats both as forward turns.
    if (Book.book == BOOK_WHOSWHO &&
        static_cast<int>(static_cast<double>(platform::GameRandom()) / 32767.0 * 2.0) != 0)
        turn = 4;
    // The turn begins at frame 10, and the page then loops in animation 2 until it is turned back
    // or hidden.
    Play(page, turn, 10.0f, BOOK_PAGE);
    SetNext(page, 2, BOOK_LOOP);
    Book.currentPage = next;
    const bool finishPrevious =
        Book.book == BOOK_RITES || Book.book == BOOK_WHOSWHO || (Book.book == BOOK_FAIRFAX && previous == 2);
    if (finishPrevious && ValidObject(previous) && TabBookObject[previous].current >= 0) {
        BookObject& p = TabBookObject[previous];
        // Lets the object before run to the end of its current animation and, with no next one,
        // vanish.
        p.modes[p.current] = BOOK_PAGE;
        p.next = -1;
    }
    BookObject& fresh = TabBookObject[next];
    if (Book.book == BOOK_FAIRFAX || Book.book == BOOK_WHOSWHO || Book.book == BOOK_FUTURE)
        Play(fresh, 0, 0.0f, BOOK_HOLD);
    else if (Book.book == BOOK_RITES)
        Play(fresh, 0, 8.0f, BOOK_HOLD);
    Book.pendingText = 1;
    if (next == Book.objectCount - 1 || (Book.book == BOOK_WHOSWHO && NextAvailable(next) < 0))
        Book.canTurnForward = 0;
}

void TurnPageBack() {
    if (!Book.canTurnBack) return;
    const int c = Book.currentPage;
    const int next = NextOf(c);
    const int previous = PreviousOf(c);
    const int previous2 = previous > 0 ? PreviousOf(previous) : -1;
    Book.turnBackObject = Book.book == BOOK_FAIRFAX || Book.book == BOOK_WHOSWHO ? c : c + 1;
    if (c <= 2 || !ValidObject(previous)) {
        Book.canTurnBack = 0;
        return;
    }
    Book.canTurnForward = 1;
    PlayPageSound();
    BookObject& page = TabBookObject[c];
    // The page left behind runs animation 0 backwards from where it stands and then vanishes, as
    // next is -1.
    Play(page, 0, page.time, BOOK_BACK_NEXT);
    page.next = -1;
    Book.currentPage = previous;
    if (TurnsBookStyle()) {
        Book.busy = 1;
        BookObject& p = TabBookObject[previous];
        // Brings the previous page back with animation 3; fromEnd then makes animation 0 begin at
        // its end, where BOOK_HOLD keeps it.
        Play(p, 3, 0.0f, BOOK_PAGE);
        SetNext(p, 0, BOOK_HOLD);
        p.fromEnd = p.durations[0];
        // The page before that goes back into animation 2, the turned state, since the turn
        // forward may have hidden it; the cover and object 1 are left out.
        if (previous2 > 1 && IsPage(previous2)) {
            BookObject& q = TabBookObject[previous2];
            Play(q, 2, 0.0f, BOOK_LOOP);
            q.next = 2;
            q.fromEnd = 0.0f;
        }
        if (IsPage(next)) TabBookObject[next].current = -1;
    }
    Book.pendingText = 1;
    if (Book.currentPage <= 2 || PreviousOf(Book.currentPage) <= 0) Book.canTurnBack = 0;
}

void StartClosingBook() {
    BookObject& o = TabBookObject[0];
    switch (Book.book) {
    case 1:
    case 2:
    case 3:
    case 5:
    case BOOK_PLAN:
        // This is only queued: the cover first has to finish what it is playing, and fromEnd makes
        // the rewind start from the end.
        SetNext(o, 1, BOOK_REWIND);
        o.fromEnd = o.durations[1];
        break;
    case BOOK_LETTER_REVERSED:
        SetNext(o, 0, BOOK_REWIND);
        o.fromEnd = o.durations[0];
        break;
    default:
        break;
    }
    // Type 1 ends by the timed fade. For type 0 a looping animation would never reach its next
    // one, so it is changed to the mode that does, keeping its direction.
    if (Book.type != 0) return;
    for (BookObject& object : TabBookObject) {
        if (object.current < 0 || object.current >= MAX_BOOK_ANIMS) continue;
        int& mode = object.modes[object.current];
        if (mode == BOOK_PLAY_ONCE || mode == BOOK_LOOP)
            mode = BOOK_PAGE;
        else if (mode == BOOK_REWIND || mode == BOOK_LOOP_BACK)
            mode = BOOK_BACK_NEXT;
    }
}

void ShowPageText(int textId) {
    // A page without a text leaves the text shown before in place.
    if (textId == 0) return;
    Book.text.Clear();
    TextManagerState& s = TextManager::State();
    platform::Font* font = s.fonts[Book.book == BOOK_FAIRFAX ? FONT_CORONET : FONT_TIMES];
    Book.text.CreateMessage(TextManager::GetTextCopy(textId), font, PAGE_TEXT_COLOUR, 1);
    Book.text.PlacePageLines();
    Book.lineCount = Book.text.rowCount;
    Book.firstLine = 0;
    Book.textClock = Zarngen::ClockNow();
}

void FreeBookObjects() {
    for (BookObject& o : TabBookObject) {
        if (o.book < 0) continue;
        o.meshes.SetPosition(*Zarngen::RootTransform, CVector3{0.0f, 0.0f, 0.0f});
        for (BookAnimation& anim : o.anims) {
            // Drives point into the tracks and nodes, so they go first; the nodes built on the
            // slot's meshes go before the slot itself.
            anim.drives.clear();
            anim.tracks.Clear();
        }
        ResetModelOwner(o.bones, o.boneWord);
        ResetModelOwner(o.meshes, o.meshWord);
        ReleaseObject3D(o.slot);
        o.slot = -1;
        o.book = -1;
        o.current = o.next = -1;
        o.animCount = 0;
        o.available = 0;
        o.page = 0;
        o.textId = 0;
        o.time = o.fromEnd = 0.0f;
        for (float& d : o.durations)
            d = 0.0f;
    }
    CSoundSystem::StopCd();
}

void ResetBookViewer() {
    Book.task.Stop();
    // Has to run before the loop below sets book to -1, which would make it skip loaded objects
    // and leave their slots taken.
    FreeBookObjects();
    for (BookObject& o : TabBookObject) {
        o.book = -1;
        o.current = o.next = -1;
        o.available = 0;
    }
    Book.arrows.Clear();
    Book.text.Clear();
    Book.book = 0;
    Book.type = 0;
    Book.currentPage = 0;
    Book.objectCount = 1;
    Book.canTurnBack = Book.canTurnForward = Book.canScrollUp = Book.canScrollDown = 0;
    Book.busy = Book.pendingText = Book.firstFade = Book.closing = Book.ended = Book.loadPending = 0;
    Book.foundPage = 0;
    Book.overlayFade = BOOK_FADE_NOT_STARTED;
    Book.textAlpha = Book.lastTextAlpha = 255;
    Book.firstLine = Book.lineCount = 0;
    Book.linesPerPage = BOOK_LINES_PER_PAGE;
    Book.zoom = 1.0f;
    Book.angleX = Book.angleY = 0.0f;
    Book.camera = nullptr;
    for (float& t : Book.repeat)
        t = 0.0f;
    Book.lastClock = Book.textClock = 0.0;
    Book.frameStep = 0.0f;
    Book.turnBackObject = -1;
    Book.loadingFrames = 0;
    Book.lastPageSound = 0;
}

} // namespace Brask
