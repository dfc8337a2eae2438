// Stand-in until the video task lands: no movie, the follow-up runs at once.
#include "game/session/game_session.h"
#include "media/video_task.h"

namespace Brask {

void PlayVideoByKind(int, int followUp) {
    if (followUp == VIDEO_FOLLOW_UP_GAME) InstallGameTasks();
}

} // namespace Brask
