// The fixed table of speech variants.
#include "game/session/speech_variants.h"

#include <initializer_list>

#include "platform/system/game_random.h"

namespace Brask {

// Maps a speech text id to a randomly chosen replacement. BuildSpeechVariants copies the constant
// rows into heap arrays owned by this table, PickSpeechVariant searches it from the front, and
// FreeSpeechVariants releases the arrays. Before a build or after a free the pointers are null, so
// a pick returns the id it was given.
SpeechVariant SpeechVariants[SPEECH_VARIANT_COUNT];

namespace {

// The list does not own its numbers. They live as long as kRows because the rows are initialised
// in place at namespace scope; a Row filled from a temporary list would be left dangling.
struct Row {
    std::int32_t textId;
    std::initializer_list<std::int32_t> alternatives;
};

// A row that lists its own id keeps the original line among the choices: 300119 gives 300210 or
// itself, while 300116 can only give itself. The number of rows must match SPEECH_VARIANT_COUNT:
// extra ones do not compile, and missing ones would become empty entries with id 0. Ids need not
// be consecutive; 300152 has no row.
const Row kRows[SPEECH_VARIANT_COUNT] = {
    {300112, {300213}},
    {300113, {0}},
    {300114, {300208}},
    {300115, {300185, 302185, 300115}},
    {300116, {300116}},
    {300117, {300186, 302186}},
    {300118, {300212}},
    {300119, {300210, 300119}},
    {300120, {300248, 300120}},
    {300121, {300249}},
    {300122, {300209}},
    {300123, {300207}},
    {300124, {300218}},
    {300125, {300223}},
    {300126, {300244}},
    {300127, {302189, 300189, 300127}},
    {300128, {300231}},
    {300129, {300230}},
    {300130, {300188, 302188, 300130}},
    {300131, {300190, 302190, 300131}},
    {300132, {300191, 302191, 300132}},
    {300133, {300192, 302192, 300133}},
    {300134, {300134}},
    {300135, {300193, 302193}},
    {300136, {300136}},
    {300137, {300195, 302195, 300137}},
    {300138, {300187, 302187}},
    {300139, {0}},
    {300140, {0}},
    {300141, {0}},
    {300142, {300217, 300142}},
    {300143, {300232}},
    {300144, {300144}},
    {300145, {300245}},
    {300146, {300227}},
    {300147, {300228}},
    {300148, {300225}},
    {300149, {300221, 300149}},
    {300150, {300150}},
    {300151, {300152}},
    {300153, {300224}},
    {300154, {300246}},
    {300155, {300242}},
    {300156, {300156}},
    {300157, {300157}},
    {300158, {300233, 300158}},
    {300159, {300220, 300159}},
    {300160, {300243}},
    {300161, {300238}},
    {300162, {300239}},
    {300163, {300241}},
    {300164, {300250, 300164}},
    {300165, {300247}},
    {300166, {300166}},
    {300167, {300236}},
    {300168, {300237, 300168}},
    {300169, {300240, 300169}},
    {300170, {300198, 302198}},
    {300171, {302196}},
    {300172, {300197, 302197}},
    {300173, {300234}},
    {300174, {300174}},
    {300175, {300175}},
    {300176, {300176}},
    {300177, {300219}},
    {300178, {300178}},
    {300179, {300214, 300216, 300179}},
    {300180, {300180}},
    {300181, {300181}},
    {300182, {300182}},
    {300183, {300226, 300183}},
    {300184, {300194, 300184, 302194}},
};

} // namespace

void BuildSpeechVariants() {
    // Releases the arrays of an earlier build, which would leak when the pointers are overwritten
    // below.
    FreeSpeechVariants();
    for (int i = 0; i < SPEECH_VARIANT_COUNT; ++i) {
        SpeechVariant& v = SpeechVariants[i];
        v.textId = kRows[i].textId;
        v.count = static_cast<std::int32_t>(kRows[i].alternatives.size());
        v.alternatives = new std::int32_t[kRows[i].alternatives.size()];
        int k = 0;
        for (std::int32_t id : kRows[i].alternatives)
            v.alternatives[k++] = id;
    }
}

std::int32_t PickSpeechVariant(std::int32_t textId) {
    for (const SpeechVariant& v : SpeechVariants) {
        // Entries without an array or with no choices are passed over, which also keeps the count
        // from being used on a freed entry.
        if (v.textId != textId || !v.alternatives || v.count <= 0) continue;
        // Uniform over the alternatives: the generator's 32768 values cut in
        // count equal ranges.
        const int pick = platform::GameRandom() * v.count / (platform::GAME_RANDOM_MAX + 1);
        // With three alternatives, a draw of 10922 gives index 0, 10923 gives 1 and the largest,
        // 32767, gives 2, so the index stays below count.
        return v.alternatives[pick];
    }
    return textId;
}

void FreeSpeechVariants() {
    for (SpeechVariant& v : SpeechVariants) {
        if (!v.alternatives) continue;
        delete[] v.alternatives;
        // The null pointer marks the entry as unusable for PickSpeechVariant and makes a second
        // call harmless; textId and count keep their old values.
        v.alternatives = nullptr;
    }
}

} // namespace Brask
