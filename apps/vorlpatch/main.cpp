// The patch installer: writes the game program and archives it carries into
// an installation.
#include "patcher/patch_app.h"

int main(int argc, char** argv) {
    return vorlpatch::RunVorlpatch(argc, argv);
}
