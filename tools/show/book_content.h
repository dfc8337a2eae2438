// The show's documents: Books.GEN with a bound journal (book 0, a cover and
// four pages), a poem on one sheet (book 5) and the attic plan (book 9),
// their quad scenes and animations for the books archive, and the eight
// page sounds.
#pragma once

#include <vector>

#include "tools/show/definitions_content.h"
#include "tools/show/show_sounds.h"

namespace BraskShow {

struct BookFiles {
    std::vector<ShowFile> gens;  // "DATAS/GENs/Books.GEN"
    std::vector<ShowFile> books; // scenes, animations and textures of the books archive
    std::vector<ShowSound> sounds;
};

BookFiles BuildBookFiles();

} // namespace BraskShow
