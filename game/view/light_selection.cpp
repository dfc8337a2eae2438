// Light selection for entities.
#include "game/view/light_selection.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/math_helpers.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/stable_sort.h"
#include "engine/scene/axis_box.h"
#include "engine/scene/box_tree.h"
#include "game/combat/real_time_lights.h"
#include "game/data/level_scene.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"

namespace Brask {

using Zarngen::CLight;
using Zarngen::CVector3;
using Zarngen::MeshRenderer;

namespace {

// Chooses the lights for the next mesh and puts them in MeshRenderer's list. Both selectors clear
// the list, ask SortedCandidates for the level lights near a point, strongest first, and end in
// FinishSelection, which falls back to the dim grey light built here and appends the real-time
// lights. For a point the strongest lights are added as they are; for a character their colours
// pass through its LightMemory and reach the renderer in the LevelLights2 copies. The candidate
// buffer and tree query are shared, so each query overwrites the last result.
Zarngen::CLight MakeDefaultLight() {
    CLight light;
    light.flags = Zarngen::LIGHT_AMBIENT;
    const float grey = 15.0f / 255.0f;
    light.ambient.Set(grey, grey, grey, 1.0f);
    light.diffuse.Set(0.0f, 0.0f, 0.0f, 0.0f);
    light.name = "default";
    return light;
}

// How far above a character's position its lights are chosen (y points down).
constexpr float CHARACTER_LIGHT_HEIGHT = 100.0f;
// Share of its full colour a newly seen light starts with.
constexpr float NEW_LIGHT_SHARE = 0.01f;
// An unseen light whose four channels add up to this or less is taken as gone.
constexpr float FADED_OUT_SUM = 0.001f;
constexpr std::size_t SORT_SCRATCH_START = 500;

// A light's influence at the query point, with its index in LevelLights.
struct Candidate {
    float influence;
    int light;
};

// The (influence, light) pairs of one query; grows past its first 500 entries when it must.
std::vector<Candidate>& Scratch() {
    static std::vector<Candidate> scratch = [] {
        std::vector<Candidate> v;
        v.reserve(SORT_SCRATCH_START);
        return v;
    }();
    return scratch;
}

Zarngen::CBoxTreeQuery& LightQuery() {
    static Zarngen::CBoxTreeQuery query;
    return query;
}

// NaN compares false with everything, which would break the ordering the sort needs, so it ranks
// as 0.
float SortValue(float influence) {
    return std::isnan(influence) ? 0.0f : influence;
}

// The level lights met by the box about q, strongest first.
std::vector<Candidate>& SortedCandidates(const CVector3& q, float r) {
    std::vector<Candidate>& out = Scratch();
    out.clear();
    // With no light tree the result is empty, and the selectors fall back on the default light
    // unless a character still remembers some.
    if (!LevelLightTree) return out;
    Zarngen::CBoxTreeQuery& query = LightQuery();
    const Zarngen::AxisBox box{CVector3{q.x - r, q.y - r, q.z - r}, CVector3{q.x + r, q.y + r, q.z + r}};
    query.QueryBox(LevelLightTree, box);
    for (const uint16_t element : query.results) {
        // Tree elements are not light indices: LevelLightNumbers maps them to LevelLights, and
        // entries out of range on either step are skipped.
        if (element >= LevelLightNumbers.size()) continue;
        const int number = LevelLightNumbers[element];
        if (number < 0 || static_cast<std::size_t>(number) >= LevelLights.size()) continue;
        out.push_back(Candidate{LightInfluenceAt(LevelLights[number], q), number});
    }
    static std::vector<Candidate> sortScratch;
    // Equal influences keep the order in which the query reported them.
    Zarngen::StableSort(out.data(), out.data() + out.size(), sortScratch,
                        [](const Candidate& a, const Candidate& b) {
                            return SortValue(a.influence) > SortValue(b.influence);
                        });
    return out;
}

// The flag covers level lights only, so real-time lights do not keep the default light out.
void FinishSelection(bool anyAppended) {
    if (!anyAppended) MeshRenderer.AddLight(&DefaultLight);
    AddRealTimeLights();
    Zarngen::RenderStateManager.SetMode(true);
}

} // namespace

CLight DefaultLight = MakeDefaultLight();
LightBlockedFunction LightBlockedTest = &SegmentHitsScene;

// The point is taken into the light's own frame, where the length gives the distance and z over
// length the cosine to the axis. A point exactly at the light counts as on the axis. Point lights
// skip the cone; lights neither point nor spot give 0.
float LightInfluenceAt(const CLight& light, const CVector3& p) {
    CVector3 d;
    Zarngen::TransformPointBetween(d, light.frame, *Zarngen::RootTransform, p);
    const float distance = std::sqrt(d.LengthSquared());
    const float strength = Zarngen::LightIntensityAtDistance(light, distance);
    if (light.flags & Zarngen::LIGHT_POINT) return strength;
    if (!(light.flags & Zarngen::LIGHT_SPOT)) return 0.0f;
    // The cosine of the angle between the light's axis (+z) and the point.
    const float c = distance > 0.0f ? d.z / distance : 1.0f;
    // These are cosines, so a larger value means a narrower angle, and c at or below outer lies
    // outside the cone.
    const float outer = light.spotCosine;
    if (!(light.flags & Zarngen::LIGHT_RANGE_LIMITED)) {
        if (c <= outer) return 0.0f;
        return strength * std::pow(c, light.spotExponent);
    }
    // For range-limited spots attenuation2 serves as the inner cone's cosine. With outer 0.5,
    // inner 0.9 and c 0.7 the result is half strength. The division is reached only when outer < c
    // <= inner, so its divisor is above zero.
    const float inner = light.attenuation2;
    if (c <= outer) return 0.0f;
    if (c > inner) return strength;
    return strength * (c - outer) / (inner - outer);
}

void AddRealTimeLights() {
    for (RealTimeLight& entry : TabRealTimeLight)
        if (entry.state != 0) MeshRenderer.AddLight(&entry.light);
}

void SelectLightsForPoint(const CVector3& p, float r, int maxLights) {
    MeshRenderer.ClearLights();
    const std::vector<Candidate>& sorted = SortedCandidates(p, r);
    // A negative maxLights counts as 0, which leaves the default light. Influence is not tested,
    // so a light of influence 0 can fill a free place.
    const std::size_t n = std::min(sorted.size(), static_cast<std::size_t>(std::max(maxLights, 0)));
    for (std::size_t i = 0; i < n; ++i)
        MeshRenderer.AddLight(&LevelLights[sorted[i].light]);
    FinishSelection(n > 0);
}

void SelectLightsForCharacter(const CVector3& p, float r, int maxLights, Perso& character) {
    // The share of the remaining way a colour moves this frame: a FrameTime of 0.02 gives 0.08.
    const float k = static_cast<float>(FrameTime * 4.0);
    MeshRenderer.ClearLights();
    const CVector3 q{p.x, p.y - CHARACTER_LIGHT_HEIGHT, p.z};
    const std::vector<Candidate>& sorted = SortedCandidates(q, r);
    std::map<int, LightFade>& memory = character.LightMemory;
    // Marks left at 0 after the next loop tell which lights must fade out.
    for (auto& [number, fade] : memory)
        fade.seen = 0;

    int counted = 0;
    for (const Candidate& candidate : sorted) {
        if (counted >= maxLights) break;
        const CLight& light = LevelLights[candidate.light];
        CVector3 from;
        Zarngen::GetWorldPosition(from, light.frame);
        // A blocked light takes no place, so a weaker visible one can move up. A null test means
        // nothing is blocked.
        if (LightBlockedTest && LightBlockedTest(from, q)) continue;
        ++counted;
        // The target comes from LevelLights, whose colours stay untouched; the faded ones go to
        // LevelLights2.
        const Zarngen::Float4& target = light.diffuse;
        auto found = memory.find(candidate.light);
        if (found != memory.end()) {
            Zarngen::Float4& c = found->second.colour;
            c.Set(Zarngen::LerpClamped(c.r, target.r, k), Zarngen::LerpClamped(c.g, target.g, k),
                  Zarngen::LerpClamped(c.b, target.b, k), Zarngen::LerpClamped(c.a, target.a, k));
            found->second.seen = 1;
        } else {
            LightFade fade;
            fade.seen = 1;
            // A channel of 0.8 starts at 0.008 and, with k at 0.08, is about 0.071 a frame later.
            fade.colour.Set(target.r * NEW_LIGHT_SHARE, target.g * NEW_LIGHT_SHARE,
                            target.b * NEW_LIGHT_SHARE, target.a * NEW_LIGHT_SHARE);
            memory.emplace(candidate.light, fade);
        }
    }

    bool appended = false;
    // Walks by light number, not by strength. Fading lights are added on top of the visible ones,
    // so the list can exceed maxLights.
    for (auto it = memory.begin(); it != memory.end();) {
        const int number = it->first;
        Zarngen::Float4& c = it->second.colour;
        // A light of a level that is gone.
        if (number < 0 || static_cast<std::size_t>(number) >= LevelLights2.size()) {
            it = memory.erase(it);
            continue;
        }
        if (!it->second.seen) {
            c.Set(Zarngen::LerpClamped(c.r, 0.0f, k), Zarngen::LerpClamped(c.g, 0.0f, k),
                  Zarngen::LerpClamped(c.b, 0.0f, k), Zarngen::LerpClamped(c.a, 0.0f, k));
            // The fade only takes a share of what is left and might never reach zero, so the
            // cutoff ends it. At k = 0.08 a light of four full channels needs about 100 frames.
            if (c.r + c.g + c.b + c.a <= FADED_OUT_SUM) c.Set(0.0f, 0.0f, 0.0f, 0.0f);
        }
        // The copy is shared by all characters: the next selection that remembers this light
        // overwrites its diffuse.
        CLight& copy = LevelLights2[number];
        copy.diffuse = c;
        // Also drops a seen light whose own diffuse is all zero, in the same call that added it.
        if (c.r == 0.0f && c.g == 0.0f && c.b == 0.0f && c.a == 0.0f) {
            it = memory.erase(it);
            continue;
        }
        MeshRenderer.AddLight(&copy);
        appended = true;
        ++it;
    }
    FinishSelection(appended);
}

} // namespace Brask
