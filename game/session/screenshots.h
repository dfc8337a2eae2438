// Numbered screenshots of the back buffer, written while frame capture is on.
#pragma once

#include <string>

namespace Brask {

// Number of the next screenshot file.
extern int ScreenshotNumber;

// The file name of screenshot n: "F%07d.TGA".
std::string ScreenshotName(int number);
// ScreenshotNumber becomes the smallest n from 0 whose file is missing on
// the disk (the archives are not asked).
void FindFirstFreeScreenshotNumber();
// Writes the back buffer as the next screenshot, then draws the file name
// into the picture at (8, 16); the time spent does not count as game time.
// A file that cannot be written leaves a trace line and turns capture off;
// the number advances all the same.
void WriteScreenshot();

void ResetScreenshots();

} // namespace Brask
