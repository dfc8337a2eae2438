// Movies in the game: the video task plays one movie full screen in the game
// window, any of three keys skips it, and its follow-up starts the game,
// opens the menu or chains the next movie.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/core/task.h"
#include "media/movie/video_player.h"
#include "media/movie/video_settings.h"

namespace Brask {

// Video kinds: 0 the language's intro, 1 and 2 the generic movie, 3 to 5 the logos.
constexpr int VIDEO_KIND_INTRO = 0;
constexpr int VIDEO_KIND_NEW_GAME = 2;
constexpr int VIDEO_KIND_LAST = 5;

// Follow-ups: 0 start the game, 1 open the menu, 2 the intro then the game,
// 3 the generic movie, the intro, then the game.
enum VideoFollowUp : int {
    VIDEO_FOLLOW_UP_START_GAME = 0,
    VIDEO_FOLLOW_UP_MENU = 1,
    VIDEO_FOLLOW_UP_GAME = 2,
    VIDEO_FOLLOW_UP_GENERIC = 3,
};

constexpr std::uint32_t VIDEO_NOTIFY_MESSAGE = 0x8000;

extern std::string VideoPath;
extern int VideoFollowUpKind;
extern std::atomic<int> VideoEnded;
extern Zarngen::CTask VideoTask;
extern Zarngen::CVideoSettings VideoPlayerSettings;
extern Zarngen::VideoOpenParams VideoParams;
// Frames the loop put on the game window (one flip each).
extern std::atomic<int> VideoFramesFlipped;

// The movie file of a kind under the CD root, or empty for another kind.
std::string VideoPathOfKind(int kind);
void PlayVideoByKind(int kind, int followUp);
void StartVideo(const std::string& path, int followUp);
void PlayVideo(Zarngen::CTask* task);
void EndVideo();

int OnVideoEnded(platform::WindowHandle, std::uint32_t, int, const Zarngen::VideoNotifyRecord*);
int OnVideoDisplayReady(platform::WindowHandle, std::uint32_t, int, const Zarngen::VideoNotifyRecord*);
int OnVideoFrame(platform::WindowHandle, std::uint32_t, int, const Zarngen::VideoNotifyRecord*);

// Back to the start (tests).
void ResetVideoTask();

} // namespace Brask
