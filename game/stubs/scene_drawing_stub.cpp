// Stand-in until scene drawing lands: the drawn-rooms string, never rebuilt.
#include "game/view/scene_drawing.h"

namespace Brask {

char GlobalTagString[GLOBAL_TAG_STRING_SIZE] = "XX-";
int XXPassCounter = 0;

void InitSceneRenderGlobals() {}

} // namespace Brask
