// The show's characters and level 11's animated objects and global
// trajectories: GEN files, skinned models on one skeleton, and the
// animation files every character shares.
#pragma once

#include <string>
#include <vector>

#include "tools/show/definitions_content.h"

namespace BraskShow {

// One character of the show: its GEN name and the animation groups it has.
struct ShowCharacter {
    std::string genName;
    int groups;
};
// Both hero forms, two opponents, the speaker and the cameraman.
const std::vector<ShowCharacter>& ShowCharacters();

// Where the animation files are, inside the characters' archive.
inline constexpr const char* SHOW_ANIM_FOLDER = "DATAS/PERSOS/ANIMS/";
// The skeleton's root bone, at the feet.
inline constexpr const char* SHOW_ROOT_BONE = "Bip01";

// Texts the characters' animations speak, for the text table: until its
// list in the show lands they are kept here.
struct ShowText {
    int id;
    const char* text;
};
inline constexpr ShowText SHOW_CHARACTER_TEXTS[] = {
    {400001, "Good evening, and welcome to the show!"},
};

struct CharacterFiles {
    std::vector<ShowFile> gens;   // "DATAS/GENs/<name>.GEN"
    std::vector<ShowFile> persos; // models, textures and animations
};
CharacterFiles BuildCharacterFiles();

struct LevelObjectFiles {
    std::vector<ShowFile> gens;     // Level11OBJANIMS.GEN and TRAJECT.GEN
    std::vector<ShowFile> level;    // the objects' models and animations
    std::vector<ShowFile> trajects; // the global trajectory
};
// A mirror, a water surface and a machine sharing one animation file; a
// global trajectory beside an unused "NULL" entry.
LevelObjectFiles BuildLevelObjectFiles();

} // namespace BraskShow
