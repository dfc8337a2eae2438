// Damage: the difficulty factors, life changes, hits by body zone and the
// cuts, area and cylinder damage, explosions, fire and its spread, the
// hero's magic, the dying of characters and the hero's game over.
#include "game/combat/damage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "frontend/menu/option_flags.h"
#include "frontend/text/text_manager.h"
#include "game/combat/bullet_impacts.h"
#include "game/combat/bullets.h"
#include "game/combat/dropped_items.h"
#include "game/combat/effect_support.h"
#include "game/combat/hero_frame_actions.h"
#include "game/combat/hero_weapons.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "game/combat/souls.h"
#include "game/data/game_tables.h"
#include "game/data/script_interpreter.h"
#include "game/data/scripts.h"
#include "game/session/ai.h"
#include "game/session/carried_items.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/followers.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/hero_record.h"
#include "game/session/hero_requests.h"
#include "game/session/hero_zones.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"
#include "game/view/camera_cuts.h"
#include "game/view/camera_damage.h"
#include "game/view/cameraman.h"
#include "game/view/hud.h"
#include "game/view/view_rows.h"

namespace Brask {

using Zarngen::BonePart;
using Zarngen::CQuaternion;
using Zarngen::CTransform;
using Zarngen::CVector3;
using Zarngen::geometry::Length;
using Zarngen::geometry::Minus;

// Multiplies the damage of attacks made by hero-side characters, those of CLASS_HERO and
// CLASS_ANGE. ScaleDamageByDifficulty picks it by the attacker's slot, not by the victim.
float HeroDamageFactor = 1.0f;
float EnemyDamageFactor = 1.0f;
// Set once by OnHeroDeath and cleared only by ResetDamageState in this file. While it is set,
// UpdateCharacterDeaths holds the audience value at 30 and restarts the slow-motion replay
// whenever it stops.
int HeroDeadFlag = 0;
// 1 until the game over sound has had its turn. The hero's death timer is re-armed again and
// again, so without this the sound would repeat with each death comment.
int GameOverPending = 1;
// Direction and speed of the blood for the next HitCharacter only. A caller that knows where the
// blow came from fills it first; otherwise HitCharacter works out a direction from the face that
// was hit.
BloodDirection Blood;

namespace {

constexpr int RUZE = 0;
constexpr int VYRA = 1;
constexpr int MAX_NODES = 256;
constexpr int CAMERAMAN_CAMERA = 3;
// The option bit that also makes magic free in SpendHeroMagic.
constexpr std::uint32_t UNLIMITED_AMMO = 0x400;
// Y grows downwards in the world, so a smaller y is higher up.
const CVector3 UP{0.0f, -1.0f, 0.0f};

// Impact animations beyond the names of the animation table.
constexpr int ANIM_IMPACT_BG = 25;
constexpr int ANIM_IMPACT_BD = 26;
constexpr int ANIM_IMPACT_JG1 = 27;
constexpr int ANIM_IMPACT_JG2 = 28;
constexpr int ANIM_IMPACT_JD1 = 29;
constexpr int ANIM_IMPACT_JD2 = 30;
constexpr int ANIM_IMPACT_MEU = 31;
constexpr int ANIM_SHOOT_1 = 44;

const char* const SANDER_GORE = "weapons/ponce/IMP_MEULGORE_4_GENE_1";
const char* const SANDER_CUT_SHOOT = "weapons/ponce/PONCE_DECOUP_9_ARMDAV_1";
const char* const SANDER_CUT = "weapons/ponce/PONCE_DECOUP_10_ARMDAV_1";

// One counter per character node, lowered by one every 100 ms tick of UpdateCharacterFire. 0 is
// untouched and able to catch fire, 80 and above is burning, 1 to 79 is burnt out and cannot catch
// again until the counter is back to 0.
std::int32_t BurnCounters[MAX_PERSO][MAX_NODES];
// Stand-by target for NodeBurnCounter when its slot or node is out of range.
std::int32_t NoCounter = 0;

// Factors on the damage dealt by each side; the row is the difficulty, 0 to 3. Row 0 triples the
// hero side's blows and halves those of the others, row 3 leaves the hero side at 1 and doubles
// the others.
struct DifficultyRow {
    float heroSide;
    float enemySide;
};
constexpr DifficultyRow DifficultyTable[4] = {{3.0f, 0.5f}, {2.0f, 0.75f}, {1.0f, 1.0f}, {1.0f, 2.0f}};

bool IsHeroSide(int slot) {
    if (!IsCharacterSlot(slot)) return false;
    const std::int32_t c = TabPerso[slot].Class;
    return c == CLASS_HERO || c == CLASS_ANGE;
}

CQuaternion LookRotation(const CVector3& direction) {
    CQuaternion q;
    // A zero vector has no direction to look along, for example when the hit node lies exactly at
    // the blast centre, so the default quaternion is returned.
    if (direction.LengthSquared() == 0.0f) return q;
    return q.LookAt(direction, UP);
}

// True when the character's animation group has an entry for the animation; -1 in the table marks
// a missing one. The range checks come first because both numbers index the table.
bool GroupHas(const Perso& p, int anim) {
    if (p.AnimGroup < 0 || p.AnimGroup >= MAX_ANIM_GROUPS || anim < 0 || anim >= MAX_ANIM_IDS) return false;
    return p.AnimTable[p.AnimGroup][anim] != -1;
}

const Zarngen::CRenderMesh* BodyMesh(const Perso& p) {
    const Zarngen::MeshPart* body = CharacterBodyPart(p);
    return body ? body->mesh : nullptr;
}

// The bone carrying face f of the body mesh, or -1.
int FaceNode(const Zarngen::CRenderMesh& mesh, std::size_t f) {
    // Three indices make a face, and the bone of its first corner stands for the whole face. Face
    // 4 is therefore judged by entry 12 of the index list.
    const std::size_t corner = f * 3;
    if (corner >= mesh.faces.size()) return -1;
    const std::uint16_t vertex = mesh.faces[corner];
    return vertex < mesh.vertexBones.size() ? mesh.vertexBones[vertex] : -1;
}

// The number of faces that are both in the mesh and covered by the character's mask: the smallest
// of the mesh's face count, MeshCount and MAX_MESH_MASK. Loops over MeshMask rely on it to stay
// inside the array.
std::size_t MaskedFaces(const Perso& p, const Zarngen::CRenderMesh& mesh) {
    std::size_t n = mesh.faceCount;
    if (n > static_cast<std::size_t>(p.MeshCount)) n = static_cast<std::size_t>(p.MeshCount);
    if (n > static_cast<std::size_t>(MAX_MESH_MASK)) n = MAX_MESH_MASK;
    return n;
}

// Sets the mask bytes of the node's faces; true when one changed.
bool SetNodeFaces(Perso& p, int node, std::uint8_t value) {
    const Zarngen::CRenderMesh* mesh = BodyMesh(p);
    if (!mesh) return false;
    bool changed = false;
    const std::size_t n = MaskedFaces(p, *mesh);
    for (std::size_t f = 0; f < n; ++f)
        if (FaceNode(*mesh, f) == node && p.MeshMask[f] != value) {
            p.MeshMask[f] = value;
            changed = true;
        }
    return changed;
}

// Finds a node's number by comparing addresses within the character's own parts. A null pointer or
// a node of something else gives -1.
int NodeNumber(const Perso& p, const CTransform* node) {
    for (std::size_t i = 0; i < p.Root.parts.size(); ++i)
        if (&p.Root.parts[i] == node) return static_cast<int>(i);
    return -1;
}

// Puts RayHit on the character's node, its position as the hit point.
void AimRayHitAt(int slot, int node) {
    Perso& p = TabPerso[slot];
    BonePart& part = p.Root.parts[static_cast<std::size_t>(node)];
    RayHit.kind = RAY_CHARACTER;
    RayHit.object = slot;
    RayHit.node = &part;
    RayHit.nodeName = part.name;
    RayHit.nodeIndex = node;
    RayHit.face = node;
    RayHit.point = WorldPosition(part);
    CopyBounded(RayHit.name, RAY_NAME_SIZE, p.Name);
}

// One of the candidate nodes at random takes the hit.
int HitRandomNode(int slot, const int* candidates, int count, const CVector3& centre, float speed, int damage,
                  int sander) {
    if (count == 0) return 0;
    int pick = RandomBelow(count);
    // Keeps the index inside the candidates even if the random function returns its upper bound.
    if (pick >= count) pick = count - 1;
    AimRayHitAt(slot, candidates[pick]);
    Blood.set = 1;
    Blood.rotation = LookRotation(Minus(RayHit.point, centre));
    Blood.speed = speed;
    // The point is copied because HitCharacter can cut a part off and move RayHit to the stump
    // before the sound is played.
    const CVector3 point = RayHit.point;
    const int counted = HitCharacter(slot, damage, sander);
    if (counted) PlayBodyImpactSound(50, point);
    return counted;
}

// The sound functions are hooks that may be null. With no isIdle hook the sample counts as idle
// and is played.
void PlayIfIdle(const char* sample, const CVector3& at) {
    const bool idle = !CombatSounds.isIdle || CombatSounds.isIdle(sample) != 0;
    if (idle && CombatSounds.playRandomPitch) CombatSounds.playRandomPitch(sample, at);
}

// Blood effect e on the character at the RayHit node, turned and sped up.
void Gore(int slot, int effect, const CQuaternion& rotation) {
    const int e = SpawnSfx(effect, ATTACH_CHARACTER, slot, "XX", RayHit.node, -1.0f, RayHit.nodeName.c_str());
    if (e < 0 || e >= MAX_SFX_EMITTERS) return;
    SetWorldPose(TabSfx[e].node, RayHit.point, rotation);
    ScaleSfxEmitterSpeed(e, Blood.speed);
}

// Vyra's record holds the magic that is spent and gained; this mirrors the value into the current
// form's record and shows the gauges for a second.
void CopyMagic(float magic) {
    if (CurrentHeroForm >= 0 && CurrentHeroForm < HERO_FORMS) HeroRecords[CurrentHeroForm].Magic = magic;
    HeroGaugeTimer = 1.0f;
}

void ShowComment(int text) {
    TextManager::ShowMessageStyled(text, 0xFFFF, 0x10000);
}
void SayComment(int text, int speaker) {
    SayLine(text, 0xFFFF, 0x10000, speaker, 0, 1);
}

} // namespace

// The two ways to give a death comment, held as replaceable hooks: plain text when no speaker is
// in the level, a spoken line when there is one.
DeathCommentOutput DeathComments{ShowComment, SayComment};

// Returns damage to its starting state. GameOverPending goes back to 1 so the next hero death
// sounds the game over again, and the factors stay at 1 until SetDifficultyFactors is called.
void ResetDamageState() {
    HeroDamageFactor = 1.0f;
    EnemyDamageFactor = 1.0f;
    HeroDeadFlag = 0;
    GameOverPending = 1;
    Blood = BloodDirection{};
    std::memset(BurnCounters, 0, sizeof BurnCounters);
}

// --- difficulty ---------------------------------------------------------------------------

void SetDifficultyFactors(int difficulty) {
    // An unknown difficulty leaves the current factors alone.
    if (difficulty < 0 || difficulty > 3) return;
    HeroDamageFactor = DifficultyTable[difficulty].heroSide;
    EnemyDamageFactor = DifficultyTable[difficulty].enemySide;
}

// The slot is the attacker's, and a slot out of range counts as the enemy side. The result is cut
// towards zero: at difficulty 1 a damage of 25 becomes 50 from the hero side and 18 (from 18.75)
// from the others.
int ScaleDamageByDifficulty(int slot, int damage) {
    const float factor = IsHeroSide(slot) ? HeroDamageFactor : EnemyDamageFactor;
    return static_cast<int>(static_cast<float>(damage) * factor);
}

float HeroSideFactor() {
    return HeroDamageFactor;
}

// --- life ---------------------------------------------------------------------------------

namespace {
// Scripts may set any life and deal any amount: the sum saturates instead of wrapping.
std::int32_t ClampedLife(std::int64_t life) {
    // Callers widen Life to 64 bits before adding or subtracting, so the sum itself cannot
    // overflow and is only narrowed here.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(life, INT32_MIN, INT32_MAX));
}
} // namespace

// Takes life and starts the dying. Life 1, not 0, is the mark of a character that must die, so 10
// minus 9 already kills. Characters that are dying or have F_GOD lose nothing, which also keeps a
// death from being started twice.
void DamageCharacter(int slot, int amount) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    if (p.Flags & (F_GOD | F_NEAR_DEATCH)) return;
    p.Life = ClampedLife(static_cast<std::int64_t>(p.Life) - amount);
    if (p.Life <= 1) {
        // The rating goes up only when the current hero made the last attack and the two are
        // hostile, so attackers must set LastAttacker before they deal the damage.
        if (p.LastAttacker == CurrentHeroForm && IsHostile(TabPerso[CurrentHeroForm], p))
            AddAudienceRating(10);
        if (slot == CurrentHeroForm) SetHeroControl(0);
        p.Life = 1;
        OnCharacterKilled(slot);
    }
    if (slot == CurrentHeroForm) HeroGaugeTimer = 3.0f;
}

void HealCharacter(int slot, int amount) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    // Life below 2 means dying or about to die, and healing must not bring such a character back.
    if (p.Life < 2 || (p.Flags & F_NEAR_DEATCH)) return;
    p.Life = ClampedLife(static_cast<std::int64_t>(p.Life) + amount);
    // The cap returns before the gauge timer is set: 99 plus 1 shows the gauges, 99 plus 5 sets
    // Life to 100 without showing them.
    if (p.Life > 100) {
        p.Life = 100;
        return;
    }
    if (slot == CurrentHeroForm) HeroGaugeTimer = 3.0f;
}

// Decides whether the character dies now or falls first. Others who fly start falling and are
// killed in the same call; the hero waits for the end of the fall.
void OnCharacterKilled(int slot) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    if (slot == CurrentHeroForm) {
        // Returning leaves Life at 1 without F_NEAR_DEATCH, so UpdateCharacterDeaths calls this
        // again each frame and the death goes through once F_FALLING is gone.
        if (p.Flags & F_FALLING) return;
        if (slot == VYRA && (p.Flags & F_FLYING)) {
            StartFalling(slot);
            return;
        }
    } else {
        StopCharacterFollowers(slot);
        if (p.Flags & F_FLYING) {
            p.Flags &= ~F_FLYING;
            StartFalling(slot);
        }
    }
    KillCharacter(slot);
}

void KillCharacter(int slot) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    p.Life = 1;
    const int a = p.Anim;
    // An impact, death or fall animation already playing is left to run; any other is replaced by
    // A_DEADING.
    const bool dying = a == A_IMPACT || a == A_DEADING || a == A_DEAD ||
                       (a >= A_IMPACT_HD && a <= ANIM_IMPACT_MEU) || a == A_FALL;
    if (!dying) PlayCharacterAnim(slot, A_DEADING, 1.0f);
    // From here on DamageCharacter and HealCharacter ignore the character, and
    // UpdateCharacterDeaths runs its TimeDead countdown.
    p.Flags |= F_NEAR_DEATCH;
    if (slot == CurrentHeroForm) OnHeroDeath();
}

void OnHeroDeath() {
    HeroDeadFlag = 1;
    const int hero = CurrentHeroForm;
    if (hero == RUZE) {
        Perso& p = TabPerso[RUZE];
        // Only a drawn weapon numbered 2 or higher is dropped. It appears at the weapon's node, or
        // at the character's position when the record has no node.
        if (p.DrawnWeapon > 1) {
            const CTransform* weapon = HeroRecords[RUZE].Weapon;
            SpawnDroppedItem(p.DrawnWeapon, 1, weapon ? WorldPosition(*weapon) : p.Pos, 0.0f, 1);
            p.DrawnWeapon = -1;
            p.DefaultWeapon = -1;
        }
    }
    StartSlowMotionReplay(hero, 7, 0.3f);
    SetTimeScaleLevel(2);
}

void SpendHeroMagic(float amount) {
    float& magic = HeroRecords[VYRA].Magic;
    // Magic already at 0 returns silently, so the empty line is spoken only by the spending that
    // overshoots: 5 minus 8 gives 0 and the line, while the next call does nothing.
    if ((OptionFlags & UNLIMITED_AMMO) || magic == 0.0f) return;
    magic -= amount;
    if (magic < 0.0f) {
        magic = 0.0f;
        SayMagicEmptyLine();
    }
    CopyMagic(magic);
}

void AddHeroMagic(float amount) {
    float& magic = HeroRecords[VYRA].Magic;
    const float before = magic;
    magic += amount;
    if (magic > 100.0f) magic = 100.0f;
    // Full magic stays full: no change to show on the gauges.
    if (magic == before) {
        // The current form's copy is still brought in line here, but the gauge timer is left
        // alone.
        if (CurrentHeroForm >= 0 && CurrentHeroForm < HERO_FORMS) HeroRecords[CurrentHeroForm].Magic = magic;
        return;
    }
    CopyMagic(magic);
}

// --- deaths -------------------------------------------------------------------------------

void PlayDeathEffect(int slot) {
    Perso& p = TabPerso[slot];
    if (!(p.Flags & F_VISIBLE)) return;
    switch (p.LastHitKind) {
    case DEATH_FADE:
        // An Effect of -1 means none is running, which keeps the fade from being started again on
        // each of the following frames. The two hero slots never fade.
        if (p.TimeDead <= 1.5f && slot != RUZE && slot != VYRA && p.Effect == -1)
            StartCharacterEffect(slot, 7, 1.5f);
        break;
    case DEATH_BURN:
        if (p.TimeDead <= 0.25f) {
            SetCharacterOnFire(slot, 0, 0.25f);
            p.Flags &= ~F_VISIBLE;
        }
        break;
    case DEATH_EXPLODE:
        if (p.TimeDead <= 0.25f) {
            if (p.Torso) Explosion(slot, *p.Torso, 1);
            p.Flags &= ~F_VISIBLE;
        }
        break;
    default:
        break;
    }
}

void UpdateCharacterDeaths() {
    const float dt = static_cast<float>(FrameTime);
    if (HeroDeadFlag) {
        GameTable[GAME_TABLE_AUDIENCE] = 30;
        // The replay begun by OnHeroDeath has ended, so another is started at a much slower 0.05
        // instead of 0.3.
        if (!ReplayRunning) {
            StartSlowMotionReplay(CurrentHeroForm, 7, 0.05f);
            SetTimeScaleLevel(0);
        }
    }
    for (int slot = 0; slot < MAX_PERSO; ++slot) {
        Perso& p = TabPerso[slot];
        if (!IsCharacterActive(p)) continue;
        if (p.Flags & F_DEAD) {
            DropCharacterItem(slot);
            ReleaseCharacter(slot);
            continue;
        }
        if (!(p.Flags & F_NEAR_DEATCH)) {
            // Catches characters whose Life reached 1 without a completed death: a life set
            // directly, or a hero who was still falling when killed.
            if (p.Life == 1) OnCharacterKilled(slot);
            continue;
        }
        // True only on the frame in which TimeDead passes from above 0 to 0 or below. A timer that
        // is already at 0 never ends anything, so a hero speaks again only after the timer is
        // re-armed below.
        bool ended = false;
        if (p.TimeDead > 0.0f) {
            p.TimeDead -= dt;
            ended = p.TimeDead <= 0.0f;
        }
        PlayDeathEffect(slot);
        if (!ended) continue;
        if (slot != CurrentHeroForm) {
            // Hero-side characters are released without leaving an item or souls.
            if (p.Class != CLASS_HERO && p.Class != CLASS_ANGE) {
                DropCharacterItem(slot);
                if (p.Flags & F_SOUL) ReleaseSouls(slot);
            }
            ReleaseCharacter(slot);
            continue;
        }
        if (GameOverPending) {
            if (CombatSounds.play2D) CombatSounds.play2D("GAMEOV", 90);
            GameOverPending = 0;
        }
        const int ripper = FindCharacterByName("st_ripper");
        const bool speaking = ripper >= 0 && TabPerso[ripper].FlagSpeaking != 0;
        // Time until the next comment: 5 seconds plus up to 5 if the speaker is talking now,
        // otherwise 10 plus up to 10.
        p.TimeDead = speaking ? 5.0f + Random01() * 5.0f : 10.0f + Random01() * 10.0f;
        int text = 300323;
        if (Random01() > 0.5f) text = slot == RUZE ? 300322 : 300324;
        if (ripper < 0) {
            if (DeathComments.show) DeathComments.show(text);
        } else if (DeathComments.say) {
            DeathComments.say(text, ripper);
        }
    }
}

// --- hits ---------------------------------------------------------------------------------

int NodeZone(int node) {
    return node >= 0 && node < HIT_COUNTERS ? node : -1;
}

// 0 as soon as one masked face of the node is hidden. A node without faces, a body without a mesh
// or a bad slot all count as hittable.
int IsNodeHittable(int slot, int node) {
    if (!IsCharacterSlot(slot) || node < 0) return 1;
    const Perso& p = TabPerso[slot];
    const Zarngen::CRenderMesh* mesh = BodyMesh(p);
    if (!mesh) return 1;
    const std::size_t n = MaskedFaces(p, *mesh);
    for (std::size_t f = 0; f < n; ++f)
        if (p.MeshMask[f] == 0 && FaceNode(*mesh, f) == node) return 0;
    return 1;
}

void SetCharacterHitCounters(int slot, int life) {
    if (!IsCharacterSlot(slot)) return;
    std::int32_t* c = TabPerso[slot].HitCounters;
    for (int z = 0; z < HIT_COUNTERS; ++z)
        c[z] = 0;
    // The counters are the damage each zone takes before it is cut. For life 100 they are 21 for
    // zone 0, 3 for zones 1 and 4, 5 for the group of seven, 11 for zones 3, 6 and 19, and 15 for
    // zones 7 and 8. Zones left at 0 can never be cut.
    c[0] = life / 5 + 1;
    c[1] = c[4] = life / 50 + 1;
    c[2] = c[5] = c[9] = c[10] = c[11] = c[18] = life / 25 + 1;
    c[3] = c[6] = c[19] = life / 10 + 1;
    c[7] = c[8] = life / 7 + 1;
}

// Returns 1 only for the hit that uses the counter up. With 21 left, hits of 10 leave 11, then 1,
// and the third cuts the zone. The counter then stays at 0, so the same zone is not cut twice.
int ApplyWeaponHit(int slot, int zone, int damage) {
    if (!IsCharacterSlot(slot) || zone < 0 || zone >= HIT_COUNTERS) return 0;
    std::int32_t& counter = TabPerso[slot].HitCounters[zone];
    if (counter == 0) return 0;
    counter -= damage;
    if (counter > 0) return 0;
    counter = 0;
    return 1;
}

void HideBodyPart(int slot, int zone) {
    if (!IsCharacterSlot(slot) || zone < 0) return;
    Perso& p = TabPerso[slot];
    const int node = zone;
    if (static_cast<std::size_t>(node) >= p.Root.parts.size()) return;
    BonePart& part = p.Root.parts[static_cast<std::size_t>(node)];
    // The torso is never hidden.
    if (&part == p.Torso) return;
    // Nothing changed means the part was already gone or has no faces, so the body is not marked
    // as cut and RayHit stays where it was.
    if (!SetNodeFaces(p, node, 0)) return;
    p.BurnState |= BURN_CUT;
    // The stump: a hidden node whose parent still shows.
    const int parent = NodeNumber(p, part.parent);
    if (parent < 0 || IsNodeHittable(slot, parent)) AimRayHitAt(slot, node);
}

void ShowBodyPart(int slot, int zone) {
    if (!IsCharacterSlot(slot) || zone < 0) return;
    SetNodeFaces(TabPerso[slot], zone, 1);
}

// Hides a zone and what goes with it, the given zone first. A part whose parent is already hidden
// leaves RayHit alone, so where 2 hangs from 3, cutting zone 3 keeps the blood at the stump of 3.
void CutBodyParts(int slot, int zone) {
    HideBodyPart(slot, zone);
    switch (zone) {
    case 0:
        HideBodyPart(slot, 18);
        break;
    case 3:
        HideBodyPart(slot, 2);
        HideBodyPart(slot, 1);
        break;
    case 2:
        HideBodyPart(slot, 1);
        break;
    case 6:
        HideBodyPart(slot, 5);
        HideBodyPart(slot, 4);
        break;
    case 5:
        HideBodyPart(slot, 4);
        break;
    default:
        break;
    }
}

// Applies one hit at the node in RayHit, which the caller must have filled: it wears down or cuts
// the zone, requests the animation, spawns the blood, then takes the life. Returns 0 when the hit
// did not count, for F_GOD or zones 22 and 23, and callers then skip the body sound.
int HitCharacter(int slot, int damage, int sander) {
    if (!IsCharacterSlot(slot)) return 0;
    Perso& p = TabPerso[slot];
    if (p.Flags & F_GOD) return 0;
    // Dying, falling and jumping characters still bleed and lose parts, but keep their current
    // animation.
    const bool animate = !(p.Flags & (F_NEAR_DEATCH | F_FALLING | F_JUMPING | F_DEAD));
    const int zone = NodeZone(RayHit.nodeIndex);
    const bool cameraman = slot == CameramanSlot;
    const bool shielded = zone == 22 || zone == 23;
    if (cameraman) OnCameraHit(CAMERAMAN_CAMERA, shielded ? 6 : 2);
    int anim = A_IMPACT;
    bool severed = false;
    bool spray = false;
    if (shielded) {
        damage = 0;
    } else if (ApplyWeaponHit(slot, zone, damage)) {
        severed = true;
        spray = true;
        CutBodyParts(slot, zone);
        switch (zone) {
        case 0:
        case 19:
            // Cutting zone 0 or 19 replaces the weapon's damage with a fixed one.
            damage = HEAD_CUT_DAMAGE;
            anim = A_IMPACT_HD;
            break;
        case 1:
        case 2:
        case 3:
            anim = ANIM_IMPACT_BG;
            break;
        case 4:
        case 5:
        case 6:
            anim = ANIM_IMPACT_BD;
            break;
        case 7:
            // If the other leg's first impact is playing and the group has its second one, that is
            // used; otherwise this leg's first. Zone 8 mirrors it.
            anim =
                p.Anim == ANIM_IMPACT_JD1 && GroupHas(p, ANIM_IMPACT_JD2) ? ANIM_IMPACT_JD2 : ANIM_IMPACT_JG1;
            break;
        case 8:
            anim =
                p.Anim == ANIM_IMPACT_JG1 && GroupHas(p, ANIM_IMPACT_JG2) ? ANIM_IMPACT_JG2 : ANIM_IMPACT_JD1;
            break;
        case 9:
        case 10:
        case 11:
            anim = A_IMPACT_VT;
            break;
        case 18:
            anim = A_IMPACT;
            break;
        default:
            anim = A_IMPACT;
            // A cut zone with no case of its own gets the plain impact and no extra blood spray.
            spray = false;
            break;
        }
    }
    if (animate) {
        const bool running = p.Anim == A_RUN || p.Anim == A_BACKRUN;
        // A plain or VT impact does not interrupt a run; the impacts for the head, arm and leg
        // zones do.
        if (!(running && (anim == A_IMPACT || anim == A_IMPACT_VT))) {
            if (sander && anim == A_IMPACT && GroupHas(p, ANIM_IMPACT_MEU)) anim = ANIM_IMPACT_MEU;
            RequestCharacterAnim(slot, anim, 1.0f);
        }
    }
    CQuaternion rotation = Blood.rotation;
    // With no direction from the caller, the blood leaves along the normal of the face hit, turned
    // from body space into the world. Without a usable face it goes straight up.
    if (!Blood.set) {
        CVector3 normal = UP;
        const Zarngen::CRenderMesh* mesh = BodyMesh(p);
        if (mesh && RayHit.face >= 0 && static_cast<std::size_t>(RayHit.face) < mesh->facePlanes.size()) {
            const Zarngen::DbPlane& plane = mesh->facePlanes[static_cast<std::size_t>(RayHit.face)];
            CQuaternion body;
            p.Root.GetRotation(body, *Zarngen::RootTransform);
            Zarngen::QuatRotate(normal, body, CVector3{plane.x, plane.y, plane.z});
        }
        rotation = LookRotation(normal);
    }
    const CVector3 heroAt = TabPerso[CurrentHeroForm].Pos;
    if (!shielded) {
        Gore(slot, 28, rotation);
        Gore(slot, 29, rotation);
        if (sander) {
            if (Random01() * 100.0f <= 25.0f) WeaponHasAmmo(TabPerso[CurrentHeroForm].DrawnWeapon);
            PlayIfIdle(SANDER_GORE, heroAt);
            const int heroAnim = TabPerso[CurrentHeroForm].Anim;
            PlayIfIdle(heroAnim == A_SHOOT || heroAnim == ANIM_SHOOT_1 ? SANDER_CUT_SHOOT : SANDER_CUT,
                       heroAt);
        }
    } else if (sander && CombatSounds.stop) {
        CombatSounds.stop(SANDER_GORE);
        CombatSounds.stop(SANDER_CUT_SHOOT);
        CombatSounds.stop(SANDER_CUT);
    }
    if (severed && spray) {
        Gore(slot, 6, rotation);
        Gore(slot, 25, rotation);
    }
    // Comes after the effects, and a damage of 0 is skipped so that a shielded hit does not bring
    // up the hero's gauges.
    if (damage != 0) DamageCharacter(slot, damage);
    // The direction served this hit only; left set, it would turn the blood of the next one.
    Blood.set = 0;
    Blood.speed = 1.0f;
    return shielded ? 0 : 1;
}

// --- area damage ----------------------------------------------------------------------------

int DamageCharacterNodesInRadius(int slot, const CVector3& centre, float radius, int damage, int sander) {
    if (!IsCharacterSlot(slot)) return 0;
    Perso& p = TabPerso[slot];
    int candidates[MAX_NODES];
    int count = 0;
    for (std::size_t i = 0; i < p.Root.parts.size() && count < MAX_NODES; ++i) {
        const int node = static_cast<int>(i);
        if (!IsNodeHittable(slot, node)) continue;
        if (Length(Minus(WorldPosition(p.Root.parts[i]), centre)) <= radius) candidates[count++] = node;
    }
    return HitRandomNode(slot, candidates, count, centre, 2.0f, damage, sander);
}

void AreaDamageAll(int except, const CVector3& centre, float radius, int damage, int sander) {
    for (int slot = 0; slot < MAX_PERSO; ++slot) {
        const Perso& p = TabPerso[slot];
        if (slot == except || !IsCharacterActive(p) || !p.Torso) continue;
        // A coarse test before walking the nodes: with radius 100 the torso must be nearer than
        // 500. The exact distance is then checked per node.
        if (Length(Minus(WorldPosition(*p.Torso), centre)) < 5.0f * radius)
            DamageCharacterNodesInRadius(slot, centre, radius, damage, sander);
    }
}

void AreaDamageEnemies(int source, const CVector3& centre, float radius, int damage, int sander) {
    for (int slot = 0; slot < MAX_PERSO; ++slot) {
        const Perso& p = TabPerso[slot];
        if (slot == source || !IsCharacterActive(p) || !p.Torso) continue;
        // A source that is not a character slot has no enemies to sort out, so everyone in reach
        // is hit.
        if (IsCharacterSlot(source) && !IsHostile(TabPerso[source], p)) continue;
        if (Length(Minus(WorldPosition(*p.Torso), centre)) < 5.0f * radius)
            DamageCharacterNodesInRadius(slot, centre, radius, damage, sander);
    }
}

int DamageCharacterNodesInCylinder(int slot, const CVector3& centre, float radius, float halfHeight,
                                   int damage) {
    if (!IsCharacterSlot(slot)) return 0;
    Perso& p = TabPerso[slot];
    int candidates[MAX_NODES];
    int count = 0;
    for (std::size_t i = 0; i < p.Root.parts.size() && count < MAX_NODES; ++i) {
        const int node = static_cast<int>(i);
        if (!IsNodeHittable(slot, node)) continue;
        const CVector3 at = WorldPosition(p.Root.parts[i]);
        const float dx = at.x - centre.x;
        const float dz = at.z - centre.z;
        // The height is measured both ways from the centre, so the cylinder is twice halfHeight
        // tall.
        if (at.y >= centre.y - halfHeight && at.y <= centre.y + halfHeight &&
            std::sqrt(dx * dx + dz * dz) <= radius)
            candidates[count++] = node;
    }
    return HitRandomNode(slot, candidates, count, centre, 3.0f, damage, 0);
}

void CylinderDamageEnemies(int source, const CVector3& centre, float radius, float halfHeight, int damage) {
    for (int slot = 0; slot < MAX_PERSO; ++slot) {
        const Perso& p = TabPerso[slot];
        if (slot == source || !IsCharacterActive(p)) continue;
        if (IsCharacterSlot(source) && !IsHostile(TabPerso[source], p)) continue;
        // Y grows downwards, so the character's position may lie up to 200 below the cylinder
        // while its upper nodes are still inside. The nodes themselves are tested without this
        // margin.
        if (p.Pos.y < centre.y - halfHeight || p.Pos.y > centre.y + halfHeight + 200.0f) continue;
        const float dx = p.Pos.x - centre.x;
        const float dz = p.Pos.z - centre.z;
        if (std::sqrt(dx * dx + dz * dz) > radius) continue;
        // A wall between the source and the victim stops the blow. Without a source character
        // there is no line to test.
        if (IsCharacterSlot(source) &&
            SegmentHitsScene(WorldPosition(TabPerso[source].Root), WorldPosition(p.Root)))
            continue;
        DamageCharacterNodesInCylinder(slot, centre, radius, halfHeight, damage);
    }
}

int HitWithHand(int slot) {
    if (!IsCharacterSlot(slot)) return 0;
    Perso& a = TabPerso[slot];
    const int target = a.AttackTarget;
    if (!IsCharacterSlot(target) || a.RunningAttack < 0 || a.RunningAttack >= MAX_ATTACKS) return 0;
    const AttackDef& attack = a.Attacks[a.RunningAttack];
    if (!attack.firePoint || !TabPerso[target].Torso || !a.RightArm) return 0;
    if (!RayHitsCharacter(target, WorldPosition(*attack.firePoint), WorldPosition(*a.RightArm))) return 0;
    // Set before the hit, because DamageCharacter reads it to credit a kill.
    TabPerso[target].LastAttacker = slot;
    ProvokeCharacter(slot, target);
    const CVector3 point = RayHit.point;
    if (HitCharacter(target, attack.hit, 0)) PlayBodyImpactSound(50, point);
    // The blow has landed even when HitCharacter returned 0, so a shielded hit also reports 1.
    return 1;
}

// --- explosions and fire ----------------------------------------------------------------------

void Explosion(int slot, const CTransform& node, int full) {
    // Both nodes are static because the lights and effects below are given the address of blast,
    // which must outlive this call. The next explosion moves the same node.
    static CTransform debris;
    static CTransform blast;
    const float b = full ? std::numbers::pi_v<float> : std::numbers::pi_v<float> / 2.0f;
    CVector3 position;
    CQuaternion rotation;
    GetWorldPose(node, position, rotation);
    SetWorldPose(blast, position, rotation);
    CVector3 from = position;
    // Raises the start of the debris by 30, as y grows downwards.
    if (!full) from.y -= 30.0f;
    float one = 1.0f;
    debris.SetScale(*Zarngen::RootTransform, one);
    CQuaternion base;
    base.SetAxisAngle(CVector3{1.0f, 0.0f, 0.0f}, -std::numbers::pi_v<float> / 2.0f);
    for (int i = 0; i < 20; ++i) {
        const float a1 = RandomSpread(b);
        const float a2 = RandomSpread(b);
        CQuaternion turn, q;
        turn.FromEuler(a1, 0.0f, a2);
        base.Multiply(q, turn);
        SetWorldPose(debris, from, q);
        const int bullet = FireBullet(slot, B_FIREGUN_PHYS, debris);
        // The bullet table is full; the rest of the explosion still takes place.
        if (bullet < 0) continue;
        SpawnSfx(35, ATTACH_BULLET, bullet, "XX", nullptr, 3.0f, nullptr);
        TabBullet[bullet].linkKind = BULLET_LINK_EMITTER;
    }
    SpawnRealTimeLight(2, -1, -1, &blast, 1.0f, 4.0f, nullptr);
    SpawnRealTimeLight(0, -1, -1, &blast, 2.0f, 3.0f, nullptr);
    for (int effect = 36; effect <= 38; ++effect)
        SpawnSfx(effect, -1, -1, "XX", &blast, -1.0f, nullptr);
    if (CombatSounds.playRandomPitch) CombatSounds.playRandomPitch("weapons/EXPLO_BOOM_06_GLOB_1", position);
    CVector3 eye, direction;
    GetOnAirCameraPose(eye, direction);
    const float d = Length(Minus(eye, position));
    // The shake weakens with the camera's distance: 5 at the centre, 2.5 at 500 and 0 at 1000,
    // where the test ends it before the value would turn negative.
    if (d < 1000.0f) StartEarthquake(0.0f, 0.0f, 0.75f, (10.0f - d * 0.01f) * 0.5f);
}

std::int32_t& NodeBurnCounter(int slot, int node) {
    if (!IsCharacterSlot(slot) || node < 0 || node >= MAX_NODES) {
        // Cleared on each use, so a value written through an earlier bad request is never read
        // back.
        NoCounter = 0;
        return NoCounter;
    }
    return BurnCounters[slot][node];
}

void SetCharacterOnFire(int slot, int attach, float intensity) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    // Already fully alight. A character that only caught fire from a neighbour has BURN_BURNING
    // without BURN_ALIGHT and can still be set alight here.
    if (p.BurnState & BURN_ALIGHT) return;
    p.BurnState |= BURN_BURNING | BURN_ALIGHT;
    const int mode = attach == 1 ? ATTACH_CHARACTER : -1;
    for (std::size_t i = 0; i < p.Root.parts.size() && i < static_cast<std::size_t>(MAX_NODES); ++i) {
        BonePart& node = p.Root.parts[i];
        SpawnSfx(31, mode, slot, p.Room, &node, intensity + Random01(), node.name.c_str());
        if (i % 2 == 1)
            SpawnSfx(26, mode, slot, p.Room, &node, intensity + 1.5f + Random01() * 1.5f, node.name.c_str());
        // Intensity is about the burning time in seconds: 2 gives 100, which takes 20 ticks of 100
        // ms to reach 80, the last burning value. 0.25 gives 82.
        BurnCounters[slot][i] = static_cast<std::int32_t>(80.0f + 10.0f * intensity);
    }
    if (CombatSounds.play3D) CombatSounds.play3D("Fx/BIG_BADABOOM", p.Pos);
    SpawnRealTimeLight(2, ATTACH_CHARACTER, slot, p.Torso, intensity, 2.0f, nullptr);
}

void PutOutCharacterFire(int slot) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    // Only the two fire bits go; BURN_CUT stays, since the missing parts do not come back.
    p.BurnState &= static_cast<std::uint8_t>(~(BURN_BURNING | BURN_ALIGHT));
    for (std::size_t i = 0; i < p.Root.parts.size() && i < static_cast<std::size_t>(MAX_NODES); ++i) {
        BurnCounters[slot][i] = 0;
        StopSfxEmittersOfNode(ATTACH_CHARACTER, slot, p.Root.parts[i].name.c_str());
    }
}

void UpdateCharacterFire(int slot) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    // Fire heals Vyra by 1 each second, while other hero characters lose 1 every 250 ms and the
    // remaining classes, except CLASS_HANG, 1 every 100 ms.
    if (slot == VYRA && IntervalFlags[INTERVAL_1S]) HealCharacter(VYRA, 1);
    if (p.Class == CLASS_HERO && slot != VYRA && IntervalFlags[INTERVAL_250MS]) DamageCharacter(slot, 1);
    if (!IntervalFlags[INTERVAL_100MS]) return;
    if (p.Class != CLASS_HERO && p.Class != CLASS_HANG) DamageCharacter(slot, 1);
    if (p.Class == CLASS_SINK || p.Class == CLASS_ANGE || slot == CameramanSlot ||
        (slot == VYRA && (p.Flags & F_FLYING))) {
        PutOutCharacterFire(slot);
        return;
    }
    bool hot = false;
    bool caught = false;
    for (std::size_t i = 0; i < p.Root.parts.size() && i < static_cast<std::size_t>(MAX_NODES); ++i) {
        std::int32_t& counter = BurnCounters[slot][i];
        if (counter <= 0) continue;
        --counter;
        // Below 80 the node has burnt out. It keeps counting down but no longer spreads fire or
        // keeps the body burning.
        if (counter <= 79) continue;
        hot = true;
        // At most one new node catches fire per tick and burning character, which limits both the
        // speed of the spread and the cost of the search.
        if (caught) continue;
        const CVector3 from = WorldPosition(p.Root.parts[i]);
        int bestOwner = -1;
        int bestNode = -1;
        float best = 0.0f;
        for (int other = 0; other < MAX_PERSO; ++other) {
            Perso& o = TabPerso[other];
            if (!IsCharacterActive(o) || !SameRoom(o.Room, p.Room) || Length(Minus(o.Pos, p.Pos)) > 150.0f)
                continue;
            for (std::size_t n = 0; n < o.Root.parts.size() && n < static_cast<std::size_t>(MAX_NODES); ++n) {
                // Only untouched nodes can catch, including other nodes of the same body. A
                // burnt-out node with a counter above 0 is passed over, so the fire does not run
                // back over it.
                if ((other == slot && n == i) || BurnCounters[other][n] != 0) continue;
                const float d = Length(Minus(WorldPosition(o.Root.parts[n]), from));
                if (bestNode < 0 || d < best) {
                    best = d;
                    bestOwner = other;
                    bestNode = static_cast<int>(n);
                }
            }
        }
        if (bestNode >= 0 && best < 50.0f) {
            Perso& o = TabPerso[bestOwner];
            BonePart& node = o.Root.parts[static_cast<std::size_t>(bestNode)];
            SpawnSfx(31, ATTACH_CHARACTER, bestOwner, p.Room, &node, 2.0f, node.name.c_str());
            // Burns for about 2 seconds, the same as an intensity of 2 in SetCharacterOnFire.
            BurnCounters[bestOwner][bestNode] = 100;
            if (bestOwner != slot) o.BurnState |= BURN_BURNING;
            caught = true;
        }
    }
    // No node is burning any more. Putting the fire out also clears the burnt-out counters, so the
    // whole body can catch fire again.
    if (!hot) PutOutCharacterFire(slot);
}

} // namespace Brask
