// Fuzz target: .db scene files through CSceneDb::Load, then the writer's
// round trip and the rebuild.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/core/binary_stream.h"
#include "engine/core/exception.h"
#include "engine/scene/anim_track.h"
#include "engine/scene/scene_db.h"

using namespace Zarngen;

namespace {

std::string Saved(const CSceneDb& db) {
    std::ostringstream out;
    db.Save(out);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CSceneDb db;
    try {
        CMemoryInputStream in(data, size);
        db.Load(in);
    } catch (const CException&) {
        return 0;
    }

    // What loads writes back, and reads back to the same bytes.
    const std::string first = Saved(db);
    CSceneDb again;
    CMemoryInputStream in(first.data(), first.size());
    again.Load(in);
    if (Saved(again) != first) std::abort();

    for (const auto& [name, animation] : db.animations) {
        CAnimTrack track;
        ConvertDbAnimation(animation, track);
        CTransform node;
        track.Evaluate(static_cast<float>(track.frameCount) * 0.5f, node, 31);
        track.EvaluateBlended(1.5f, 0.5f, node, 15);
        (void)track.EventAt(2.0f);
    }

    try {
        db.Rebuild(1);
        (void)Saved(db);
    } catch (const CException&) {
    }
    return 0;
}
