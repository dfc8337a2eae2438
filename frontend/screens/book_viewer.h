// The book viewer: a document the hero carries, shown as an animated model
// over black. Single sheets unfold; books open and their pages turn, with
// the page text in a scrolling window. It hands back to the inventory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/task.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "engine/render/anim_track_library.h"
#include "engine/render/mesh_part.h"
#include "frontend/sprites/picture.h"
#include "frontend/sprites/sprite.h"
#include "frontend/text/text_map.h"

namespace Zarngen {
class CCamera;
struct InputEvent;
} // namespace Zarngen

namespace Brask {

constexpr int MAX_BOOK_OBJECTS = 30;
constexpr int MAX_BOOK_ANIMS = 10;
constexpr int BOOK_COUNT = 10;
constexpr int BOOK_FAIRFAX = 0;
constexpr int BOOK_LETTER_REVERSED = 4;
constexpr int BOOK_RITES = 6;
constexpr int BOOK_WHOSWHO = 7;
constexpr int BOOK_FUTURE = 8;
constexpr int BOOK_PLAN = 9;
constexpr int BOOK_LINES_PER_PAGE = 5;
// The overlay fade's mark of a fade not yet started.
constexpr float BOOK_FADE_NOT_STARTED = 7.0f;
constexpr const char* BOOKS_GEN_PATH = "DATAS/GENs/Books.GEN";
// Page sounds "Books/LIVRE_PAGE_01_GLOB_1" to "..._08_...".
constexpr int BOOK_PAGE_SOUNDS = 8;

// How an animation's time runs each frame (24 frames per second).
enum BookPlayMode : int {
    BOOK_PLAY_ONCE = 0, // forward to the end, then no animation
    BOOK_LOOP = 1,      // forward, wrapping
    BOOK_PAGE = 2,      // forward with the page rules, then the next animation
    BOOK_REWIND = 3,    // backward to 0, then no animation
    BOOK_LOOP_BACK = 4, // backward, wrapping
    BOOK_BACK_NEXT = 5, // backward, then the next animation
    BOOK_HOLD = 6,      // forward, held on the last frame
};

// One animation of an object: its tracks by node name and the nodes they drive.
struct BookAnimation {
    Zarngen::AnimTrackLibrary tracks;
    std::vector<std::pair<const Zarngen::CAnimTrack*, Zarngen::CTransform*>> drives;
};

struct BookObject {
    int book = -1; // -1: not in use
    int slot = -1; // object slot of its scene
    Zarngen::MeshOwner meshes;
    std::int32_t meshWord = 0;
    Zarngen::BoneOwner bones;
    std::int32_t boneWord = 0;
    BookAnimation anims[MAX_BOOK_ANIMS];
    int modes[MAX_BOOK_ANIMS] = {};
    int current = -1; // -1: neither animated nor drawn
    int next = -1;
    int animCount = 0;
    float time = 0.0f;    // in frames
    float fromEnd = 0.0f; // not 0: the next animation starts from its end
    float durations[MAX_BOOK_ANIMS] = {};
    int page = 0;
    int textId = 0;
    int available = 0; // the collected-pages book only
};
extern BookObject TabBookObject[MAX_BOOK_OBJECTS];

enum BookRepeat : int {
    BOOK_REPEAT_UP,
    BOOK_REPEAT_DOWN,
    BOOK_REPEAT_PAGE_UP,
    BOOK_REPEAT_PAGE_DOWN,
    BOOK_REPEAT_TURN
};

struct BookViewerState {
    int book = 0;
    int type = 0; // 0 single document, 1 book
    int currentPage = 0;
    int objectCount = 1;
    int canTurnBack = 0;
    int canTurnForward = 0;
    int canScrollUp = 0;
    int canScrollDown = 0;
    int busy = 0;
    int pendingText = 0;
    int firstFade = 0;
    int closing = 0;
    int ended = 0;
    int loadPending = 0;
    int foundPage = 0; // a collected page is carried
    float overlayFade = BOOK_FADE_NOT_STARTED;
    int textAlpha = 255;
    int lastTextAlpha = 255;
    float pageTextAlpha = -1.0f; // the first fade's text alpha, -1: the text alpha
    int firstLine = 0;
    int lineCount = 0;
    int linesPerPage = BOOK_LINES_PER_PAGE;
    float zoom = 1.0f;
    float angleX = 0.0f;
    float angleY = 0.0f;
    Zarngen::CVector3 eye;
    Zarngen::CCamera* camera = nullptr;
    float repeat[5] = {};
    double lastClock = 0.0;
    double textClock = 0.0;
    float frameStep = 0.0f;
    int turnBackObject = -1; // the object the turning-back rule watches
    PictureList arrows;
    TextMap text;
    Sprite overlay;
    Zarngen::CTask task;
    // What the last frames did (tests and traces).
    int loadingFrames = 0;
    int lastPageSound = 0;
};
extern BookViewerState Book;

// The book of a document name, compared without regard to case; -1 for none.
int BookIndexOfName(const std::string& name);
// The page sound (1..8) a game random number 0..32767 picks.
int PageSoundForRandom(int r);

// Opens the document of that name over the camera's scene; the viewer hands
// back to the inventory screen when the book closes.
void OpenDocument(const std::string& name, Zarngen::CCamera& camera);
void StartBookViewer();
void CloseBookViewer();
void PlayPageSound();
void PrepareBookViewer(Zarngen::CCamera& camera);
// Loads the book behind the loading screen; false when it could not.
bool LoadBook();
void BookViewerTask(Zarngen::CTask* task);
void AimBookCamera(const Zarngen::CVector3& from, const Zarngen::CVector3& to);
void AnimateBookObject(BookObject& object);
void DrawBookObject(BookObject& object);
void BookViewerKeys();
void TurnPageForward();
void TurnPageBack();
void StartClosingBook();
void ShowPageText(int textId);
void FreeBookObjects();
// The key handler of both slots while the viewer runs: does nothing.
void IgnoreBookKeyEvent(Zarngen::InputEvent* event);

// Back to the program-start state (tests, new game).
void ResetBookViewer();

} // namespace Brask
