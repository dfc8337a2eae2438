// Readable summary of a scene database.
#include <set>

#include "engine/scene/scene_db.h"

namespace Zarngen {

namespace {

const char* const kSeparator =
    "\n--------------------------------------------------------------------------------\n";

// Prints bits 16 to 23, 8 to 15 and 0 to 7, then the top byte last: 0xFF804020 gives "128 64 32
// 255".
void DumpColour(std::ostream& out, std::uint32_t c) {
    out << ((c >> 16) & 0xFF) << ' ' << ((c >> 8) & 0xFF) << ' ' << (c & 0xFF) << ' ' << (c >> 24);
}

// Each call scans the whole node map for nodes whose parentName matches, then descends by
// node.name, not by map key. The set path holds the names from the starting parent down to the
// current one; a node whose name is already there is printed but not entered, which ends the
// recursion on a cycle.
void DumpLevel(std::ostream& out, const CSceneDb& db, const std::string& parent, int depth,
               std::set<std::string>& path) {
    path.insert(parent);
    for (const auto& [key, node] : db.nodes) {
        if (node.parentName != parent) continue;
        for (int i = 0; i < depth; ++i)
            out << "  ";
        out << key << " : " << node.meshName;
        if (node.flags & 1) out << " (s) ";
        out << " : " << node.name << " \n";
        if (path.count(node.name) == 0) DumpLevel(out, db, node.name, depth + 1, path);
    }
    // Leaves only true ancestors in the set, so a name reached through two separate branches is
    // expanded under both.
    path.erase(parent);
}

} // namespace

void DumpHierarchy(std::ostream& out, const CSceneDb& db, const std::string& parent, int depth) {
    std::set<std::string> path;
    DumpLevel(out, db, parent, depth, path);
}

std::ostream& DumpSceneDb(std::ostream& out, const CSceneDb& db) {
    out << kSeparator << "Environnement :\n\n"
        << ".db version : " << db.version << "\n\n";
    for (const auto& [name, value] : db.environment)
        out << name << " : " << value << '\n';

    // From here on a section with no records is left out together with its heading; the
    // environment heading above is printed even when its map is empty.
    if (!db.materials.empty()) {
        out << kSeparator << "Materials :\n\n";
        // The table order fixes the order of the words in the output, whatever the bit values are.
        // Each word carries its own trailing space, so the transparency can follow directly.
        static const struct {
            std::uint32_t bit;
            const char* word;
        } kWords[] = {{DBMAT_TILE, "tile "},         {DBMAT_CLAMP, "clamp "},
                      {DBMAT_MIRROR, "mirror "},     {DBMAT_OPACITY, "opacity "},
                      {DBMAT_ADDITIVE, "additive "}, {DBMAT_SUBSTRACTIVE, "substractive "},
                      {DBMAT_MIPMAP, "mipmap "}};
        for (const auto& [name, m] : db.materials) {
            out << name << " : " << m.names[2] << " ";
            for (const auto& w : kWords)
                if (m.flags & w.bit) out << w.word;
            out << m.transparency << '\n';
        }
    }

    if (!db.meshes.empty()) {
        out << kSeparator << "Meshes :\n\n";
        // Totals are 64 bits wide so that adding up many meshes does not wrap.
        std::uint64_t vertices = 0, faces = 0;
        for (const auto& [name, m] : db.meshes) {
            out << name << " : " << m.vertexCount << " vertices, " << m.faceCount << " faces\n";
            vertices += m.vertexCount;
            faces += m.faceCount;
        }
        out << '\n' << vertices << " vertices, " << faces << " faces\n";
    }

    if (!db.nodes.empty()) {
        out << kSeparator << "Hierarchy :\n\n";
        DumpHierarchy(out, db, "", 0);
    }

    if (!db.animations.empty()) {
        out << kSeparator << "Animations :\n\n";
        for (const auto& [name, a] : db.animations) {
            // One non-empty key list makes all three counts come from the key lists. With 10
            // rotation keys and no position keys the line shows "10 r, 0 p", even if position
            // samples exist. After CompactAnimationKeys the key lists are empty and the samples
            // are counted instead.
            const bool spline = !a.rotationKeys.empty() || !a.scaleKeys.empty() || !a.positionKeys.empty();
            const std::size_t r = spline ? a.rotationKeys.size() : a.rotationSamples.size();
            const std::size_t p = spline ? a.positionKeys.size() : a.positionSamples.size();
            const std::size_t s = spline ? a.scaleKeys.size() : a.scaleSamples.size();
            out << name << " : " << a.frameCount << " frames, " << r << " r, " << p << " p, " << s << " s, "
                << a.morphKeys.size() << " m\n";
        }
    }

    if (!db.cameras.empty()) {
        out << kSeparator << "Cameras :\n\n";
        for (const auto& [name, c] : db.cameras)
            out << name << '\n';
    }

    if (!db.lights.empty()) {
        out << kSeparator << "Lights :\n\n";
        for (const auto& [name, l] : db.lights) {
            out << name << " - a : ";
            DumpColour(out, l.ambient);
            out << " - d : ";
            DumpColour(out, l.diffuse);
            out << " - s : ";
            DumpColour(out, l.specular);
            out << '\n';
        }
    }
    return out;
}

} // namespace Zarngen
