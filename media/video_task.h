// Movies in the game: the video task.
#pragma once

namespace Brask {

// Video kind 2 is the generic movie; follow-up 2 starts the game task.
constexpr int VIDEO_KIND_NEW_GAME = 2;
constexpr int VIDEO_FOLLOW_UP_GAME = 2;

// Plays the movies of the kind, then runs the follow-up action.
void PlayVideoByKind(int kind, int followUp);

} // namespace Brask
