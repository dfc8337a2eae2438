// The game text manager: the current language's text table and the fonts.
#pragma once

#include <string>

namespace Brask {

class TextManager {
  public:
    // Adds the fonts, creates them and, unless fontsOnly, loads the text
    // table of the current language.
    static void Init(int fontsOnly);
    // A copy of the text of the id; empty when the table does not hold it.
    static std::string GetTextCopy(int textId);
    // Shows the text in a free message slot: 1 shown, 0 refused.
    static int ShowMessage(int textId);
    // The same with the effect words of its coming in and going out.
    static int ShowMessageStyled(int textId, int inWord, int outWord);
    // Removes the messages on screen.
    static void ClearMessages();
    // Frees the fonts and the text table.
    static void Shutdown();
    // Releases the fonts and text surfaces before a display change, and
    // creates them again afterwards.
    static void Release();
    static void Restore();
};

} // namespace Brask
