// Script commands reached from outside the interpreter.
#pragma once

namespace Brask {

// The menu's "View Intro" follow-up: the intro video, then the start page.
void PlayIntroFromMenu(int value);

} // namespace Brask
