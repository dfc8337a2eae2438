// Result codes of the movie library (0 is success).
#pragma once

namespace Zarngen {

enum MovieError : int {
    MOVIE_OK = 0,
    MOVIE_REQUIRED_WORD = -2, // header word 28 is 0
    MOVIE_BAD_DATA = -3,      // unknown chunk tag or damaged sizes: the parser's fatal end
    MOVIE_BAD_MAGIC = -4,     // neither "HNM6" nor "UBB2", or a "UBB2" file
    MOVIE_NO_MEMORY = -5,
    MOVIE_CANNOT_OPEN = -7, // file missing or no stream
    MOVIE_END = -11,        // end of the file
    MOVIE_BAD_BITS = -13,
    MOVIE_BAD_WIDTH = -14,
    MOVIE_NO_BLOCKS = -15,
    MOVIE_STOPPED = -16,
    MOVIE_NO_THREAD = -17,
    MOVIE_NO_EVENT = -18,
    MOVIE_NO_WINDOW = -24,
    MOVIE_SOUND_FAILED = -25,
    MOVIE_NO_BUFFER = -27,
    MOVIE_BAD_PRIORITY = -28,
    MOVIE_ADPCM_FAILED = -29,
    MOVIE_BAD_POSITION = -34,
    MOVIE_NO_SOUND_DEVICE = -38,
};

} // namespace Zarngen
