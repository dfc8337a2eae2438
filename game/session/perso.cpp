// The saved image of Perso: one table of fields at their offsets, read and
// written little-endian; the checks a restored image must pass.
#include "game/session/perso.h"

#include "game/session/record_bytes.h"

#include <bit>
#include <cstring>

namespace Brask {

Perso TabPerso[MAX_PERSO];

namespace {

// Selects the conversion between memory and image. Word covers single 32-bit values and arrays of
// them, Bytes is copied raw and so suits byte data alone, and Attacks and Perceptions go element
// by element through their own functions.
enum class FieldKind : std::uint8_t { Word, Half, Bytes, Vec3, Quat, Attacks, Perceptions };

// Offset and size describe the image, not the struct. The image is packed: Room takes 3 bytes at
// 72, so GroundMesh starts at the odd offset 75, which rules out copying the struct as a whole.
// The accessor returns the member's address without its type, so kind must fit the member.
struct PersoField {
    std::uint16_t offset;
    std::uint16_t size;
    FieldKind kind;
    void* (*at)(Perso&);
};

// The size comes from the member itself, so a member that changes size breaks the coverage check
// at compile time instead of shifting the image unnoticed.
#define WORD(off, member)                                                                                    \
    PersoField {                                                                                             \
        off, sizeof(Perso::member), FieldKind::Word, [](Perso& p) -> void* { return &p.member; }             \
    }
// Here the image size is given by hand, for arrays, byte fields and types whose layout in memory
// may differ from the saved one.
#define FIELD(off, size, kind, member)                                                                       \
    PersoField {                                                                                             \
        off, size, FieldKind::kind, [](Perso& p) -> void* { return &p.member; }                              \
    }

// Every byte of the image, in order; words are 32-bit ints or floats.
constexpr PersoField PERSO_FIELDS[] = {
    FIELD(0, 32, Bytes, Name),
    FIELD(32, 32, Bytes, GenName),
    WORD(64, TextColour),
    WORD(68, Class),
    FIELD(72, 3, Bytes, Room),
    WORD(75, GroundMesh),
    WORD(79, Model),
    WORD(83, RenderFlags),
    WORD(87, BlendFrames),
    WORD(91, AnimTime),
    WORD(95, AnimGroup),
    WORD(99, Anim),
    WORD(103, AnimPriority),
    WORD(107, AnimSlotId),
    WORD(111, AnimLength),
    WORD(115, PrevAnimTime),
    WORD(119, PrevAnimGroup),
    WORD(123, PrevAnim),
    FIELD(127, 9720, Word, AnimTable),
    WORD(9847, AnimAction),
    WORD(9851, ScaleOn),
    WORD(9855, Scale),
    WORD(9859, ShrinkScale),
    WORD(9863, GrowScale),
    WORD(9867, HeadPitch),
    WORD(9871, HeadYaw),
    WORD(9875, MaxAttack),
    WORD(9879, RunningAttack),
    FIELD(9883, 520, Attacks, Attacks),
    FIELD(10403, 12, Vec3, Pos),
    FIELD(10415, 12, Vec3, PrevPos),
    WORD(10427, ShadowMode),
    FIELD(10431, 12, Vec3, ShadowPoint),
    WORD(10443, Unknown10443),
    FIELD(10447, 16, Quat, ShadowRotation),
    FIELD(10463, 12, Vec3, FallStart),
    WORD(10475, SpeedRot),
    WORD(10479, Heading),
    WORD(10483, PrevAngles),
    WORD(10487, FormCopied10487),
    WORD(10491, Angles),
    WORD(10495, Angles2),
    WORD(10499, DrawnWeapon),
    WORD(10503, DefaultWeapon),
    WORD(10507, Ctrl),
    WORD(10511, Unknown10511),
    WORD(10515, Trajectory),
    WORD(10519, KeyTraject),
    WORD(10523, KeyCount),
    WORD(10527, AttackTurnTime),
    WORD(10531, TouchedSlot),
    WORD(10535, ColRadius),
    WORD(10539, Flags),
    WORD(10543, Status),
    WORD(10547, NotHeroClass),
    WORD(10551, CarriedItem),
    WORD(10555, Souls),
    WORD(10559, SpellTimer),
    WORD(10563, AttackTarget),
    WORD(10567, TargetPerception),
    WORD(10571, TargetDirection),
    WORD(10575, FormCopied10575),
    WORD(10579, TargetDistance),
    WORD(10583, AttackTimer),
    WORD(10587, TimeMemory),
    WORD(10591, PerceptionCount),
    FIELD(10595, 216, Perceptions, Perceptions),
    FIELD(10811, 24, Bytes, Reserved10811),
    WORD(10835, Unknown10835),
    WORD(10839, Life),
    WORD(10843, TimeDead),
    FIELD(10847, 2, Half, DoorBits),
    WORD(10849, LastHitKind),
    WORD(10853, ViewDistance),
    WORD(10857, ViewAngle),
    WORD(10861, Transpa),
    FIELD(10865, 12, Vec3, Goal),
    FIELD(10877, 1, Bytes, BurnState),
    WORD(10878, MeshCount),
    FIELD(10882, 900, Bytes, MeshMask),
    FIELD(11782, 96, Word, HitCounters),
    WORD(11878, FlagSpeaking),
    WORD(11882, FlagWindowSpeaking),
    WORD(11886, SpeakTime),
    FIELD(11890, 12, Vec3, CloseupPoint),
    WORD(11902, CloseupValue),
    WORD(11906, Effect),
    FIELD(11910, 12, Vec3, EffectPoint),
    WORD(11922, EffectTime),
    WORD(11926, EffectDuration),
    FIELD(11930, 8, Bytes, Reserved11930),
    WORD(11938, EffectSavedFlags),
    WORD(11942, EffectSavedCtrl),
};

#undef WORD
#undef FIELD

// Adds up the sizes and demands that each field start where the one before ended: TextColour at 64
// plus 4 gives 68 for Class. The last field, at 11942 plus 4, must end at PERSO_IMAGE_SIZE. A new
// or moved field therefore needs every later offset adjusted.
constexpr bool FieldsCoverTheImage() {
    std::size_t next = 0;
    for (const PersoField& f : PERSO_FIELDS) {
        if (f.offset != next) return false;
        next += f.size;
    }
    return next == PERSO_IMAGE_SIZE;
}
static_assert(FieldsCoverTheImage(), "the Perso fields must cover the saved image without gaps");
// Twelve words and the 4 bytes of the fire point make 52 bytes, so the 520 bytes of the Attacks
// field hold 10 of them.
static_assert(sizeof(AttackDef::used) * 12 + 4 == ATTACK_DEF_SIZE);
static_assert(sizeof(float) == 4 && sizeof(std::uint32_t) == 4);

// A 32-bit word in memory (int, unsigned or float) as its bit pattern.
void PutWords(std::uint8_t* out, const void* words, std::size_t count) {
    // The count is in words, not bytes: the 9720 bytes of AnimTable are 2430 words. The member
    // must be made of 32-bit elements lying next to each other.
    const auto* w = static_cast<const std::uint32_t*>(words);
    for (std::size_t i = 0; i < count; ++i)
        PutLe32(out + 4 * i, w[i]);
}
void GetWords(void* words, const std::uint8_t* in, std::size_t count) {
    auto* w = static_cast<std::uint32_t*>(words);
    for (std::size_t i = 0; i < count; ++i)
        w[i] = GetLe32(in + 4 * i);
}

// The order of the array is the order in the image, and GetAttack reads the same places by number:
// distMin is element 7, so it lies at byte 28. A change in one needs the same change in the other.
// Bit casts keep negative numbers and floats exactly as they are.
void PutAttack(std::uint8_t* out, const AttackDef& a) {
    const std::uint32_t words[12] = {
        std::bit_cast<std::uint32_t>(a.used),     std::bit_cast<std::uint32_t>(a.group),
        std::bit_cast<std::uint32_t>(a.anim),     std::bit_cast<std::uint32_t>(a.type),
        std::bit_cast<std::uint32_t>(a.frameId),  std::bit_cast<std::uint32_t>(a.bullet),
        std::bit_cast<std::uint32_t>(a.hit),      std::bit_cast<std::uint32_t>(a.distMin),
        std::bit_cast<std::uint32_t>(a.distMax),  std::bit_cast<std::uint32_t>(a.animEnd),
        std::bit_cast<std::uint32_t>(a.freqFire), std::bit_cast<std::uint32_t>(a.freqMove)};
    PutWords(out, words, 12);
    PutLe32(out + 48, 0); // the fire point is a node: rebuilt on load
}
void GetAttack(AttackDef& a, const std::uint8_t* in) {
    a.used = static_cast<std::int32_t>(GetLe32(in));
    a.group = static_cast<std::int32_t>(GetLe32(in + 4));
    a.anim = static_cast<std::int32_t>(GetLe32(in + 8));
    a.type = static_cast<std::int32_t>(GetLe32(in + 12));
    a.frameId = static_cast<std::int32_t>(GetLe32(in + 16));
    a.bullet = static_cast<std::int32_t>(GetLe32(in + 20));
    a.hit = static_cast<std::int32_t>(GetLe32(in + 24));
    a.distMin = GetLeFloat(in + 28);
    a.distMax = GetLeFloat(in + 32);
    a.animEnd = static_cast<std::int32_t>(GetLe32(in + 36));
    a.freqFire = static_cast<std::int32_t>(GetLe32(in + 40));
    a.freqMove = static_cast<std::int32_t>(GetLe32(in + 44));
    // The 4 bytes at 48 are not read. Clearing the pointer keeps a node from before the load from
    // staying attached to the restored attack.
    a.firePoint = nullptr;
}

// Fills 24 bytes, so the 216 bytes of the field hold 9 entries. The unused word is saved too,
// which lets an image pass through load and save unchanged.
void PutPerception(std::uint8_t* out, const PerceptionEntry& e) {
    PutLeFloat(out, e.distance);
    PutLe32(out + 4, static_cast<std::uint32_t>(e.slot));
    PutLe32(out + 8, static_cast<std::uint32_t>(e.kind));
    PutLe32(out + 12, e.direction);
    PutLe32(out + 16, static_cast<std::uint32_t>(e.unused));
    PutLeFloat(out + 20, e.memory);
}
// Takes the values as they come; CheckPersoImage is what tests the slot numbers, on the raw bytes.
void GetPerception(PerceptionEntry& e, const std::uint8_t* in) {
    e.distance = GetLeFloat(in);
    e.slot = static_cast<std::int32_t>(GetLe32(in + 4));
    e.kind = static_cast<std::int32_t>(GetLe32(in + 8));
    e.direction = GetLe32(in + 12);
    e.unused = static_cast<std::int32_t>(GetLe32(in + 16));
    e.memory = GetLeFloat(in + 20);
}

} // namespace

// Walks the field table and writes each member at its offset in the form its kind asks for. As the
// table has no gaps, every byte of out is written and the buffer needs no clearing, but it must
// have room for PERSO_IMAGE_SIZE bytes.
void SerializePersoImage(const Perso& perso, std::uint8_t out[PERSO_IMAGE_SIZE]) {
    // The accessors take a mutable record; nothing is written through them here.
    Perso& p = const_cast<Perso&>(perso);
    for (const PersoField& f : PERSO_FIELDS) {
        std::uint8_t* o = out + f.offset;
        void* m = f.at(p);
        switch (f.kind) {
        case FieldKind::Word:
            PutWords(o, m, f.size / 4);
            break;
        case FieldKind::Half: {
            const std::uint16_t v = *static_cast<std::uint16_t*>(m);
            // Low byte first: 0x1234 is stored as 0x34, 0x12.
            o[0] = static_cast<std::uint8_t>(v);
            o[1] = static_cast<std::uint8_t>(v >> 8);
            break;
        }
        case FieldKind::Bytes:
            std::memcpy(o, m, f.size);
            break;
        case FieldKind::Vec3: {
            const auto* v = static_cast<const Zarngen::CVector3*>(m);
            PutLeFloat(o, v->x);
            PutLeFloat(o + 4, v->y);
            PutLeFloat(o + 8, v->z);
            break;
        }
        case FieldKind::Quat: {
            const auto* q = static_cast<const Zarngen::CQuaternion*>(m);
            PutLeFloat(o, q->x);
            PutLeFloat(o + 4, q->y);
            PutLeFloat(o + 8, q->z);
            PutLeFloat(o + 12, q->w);
            break;
        }
        case FieldKind::Attacks:
            // Every slot is written, also those from MaxAttack up, so the field keeps its fixed
            // length.
            for (int i = 0; i < MAX_ATTACKS; ++i)
                PutAttack(o + i * ATTACK_DEF_SIZE, perso.Attacks[i]);
            break;
        case FieldKind::Perceptions:
            // Rows past PerceptionCount are written as well; the count in its own field tells
            // which ones matter.
            for (int i = 0; i < MAX_PERCEPTIONS; ++i)
                PutPerception(o + i * PERCEPTION_ENTRY_SIZE, perso.Perceptions[i]);
            break;
        }
    }
}

// Mirrors SerializePersoImage field by field and tests nothing, so run CheckPersoImage on the same
// bytes first. Members outside the table, such as the nodes Root and Eye, keep the values they had
// before the call.
void DeserializePersoImage(Perso& perso, const std::uint8_t in[PERSO_IMAGE_SIZE]) {
    for (const PersoField& f : PERSO_FIELDS) {
        const std::uint8_t* s = in + f.offset;
        void* m = f.at(perso);
        switch (f.kind) {
        case FieldKind::Word:
            GetWords(m, s, f.size / 4);
            break;
        // The shift binds tighter than the or, so the bytes 0x34, 0x12 give 0x1234.
        case FieldKind::Half:
            *static_cast<std::uint16_t*>(m) = static_cast<std::uint16_t>(s[0] | s[1] << 8);
            break;
        case FieldKind::Bytes:
            std::memcpy(m, s, f.size);
            break;
        case FieldKind::Vec3: {
            auto* v = static_cast<Zarngen::CVector3*>(m);
            v->Set(GetLeFloat(s), GetLeFloat(s + 4), GetLeFloat(s + 8));
            break;
        }
        case FieldKind::Quat: {
            auto* q = static_cast<Zarngen::CQuaternion*>(m);
            q->Set(GetLeFloat(s), GetLeFloat(s + 4), GetLeFloat(s + 8), GetLeFloat(s + 12));
            break;
        }
        case FieldKind::Attacks:
            for (int i = 0; i < MAX_ATTACKS; ++i)
                GetAttack(perso.Attacks[i], s + i * ATTACK_DEF_SIZE);
            break;
        case FieldKind::Perceptions:
            for (int i = 0; i < MAX_PERCEPTIONS; ++i)
                GetPerception(perso.Perceptions[i], s + i * PERCEPTION_ENTRY_SIZE);
            break;
        }
    }
}

namespace {

// Reads a word of the raw image as signed, so that 0xFFFFFFFF comes out as the -1 used for none.
std::int32_t IntAt(const std::uint8_t* in, std::size_t offset) {
    return static_cast<std::int32_t>(GetLe32(in + offset));
}

// -1 (none) or 0..count-1.
bool NoneOrBelow(std::int32_t v, int count) {
    return v >= -1 && v < count;
}

// Looks for the closing zero within the name field itself. Without one, code reading the name as a
// C string would run on into the bytes behind it.
bool Terminated(const std::uint8_t* in, std::size_t offset) {
    return std::memchr(in + offset, 0, PERSO_NAME_SIZE) != nullptr;
}

} // namespace

// Returns the name of the first field that fails, or an empty string if the image passes. It works
// on the raw bytes, so a bad image can be refused before any Perso is changed. It mainly tests
// values that serve as indexes or counts. The offsets are repeated by hand from PERSO_FIELDS, and
// no compile-time check ties the two together: move a field there and its number here must follow.
std::string CheckPersoImage(const std::uint8_t in[PERSO_IMAGE_SIZE], const PersoImageLimits& limits) {
    if (!Terminated(in, 0)) return "Name";
    if (!Terminated(in, 32)) return "GenName";
    if (!NoneOrBelow(IntAt(in, 68), CHARACTER_CLASSES)) return "Class";
    if (!NoneOrBelow(IntAt(in, 79), limits.objectSlots)) return "Model";
    // Group and animation must be real indexes, so -1 is refused here, unlike in the fields that
    // may hold none.
    const std::int32_t group = IntAt(in, 95);
    if (group < 0 || group >= MAX_ANIM_GROUPS) return "AnimGroup";
    const std::int32_t anim = IntAt(in, 99);
    if (anim < 0 || anim >= MAX_ANIM_IDS) return "Anim";
    if (!NoneOrBelow(IntAt(in, 107), limits.animSlots)) return "AnimSlotId";
    const std::int32_t prevGroup = IntAt(in, 119);
    if (prevGroup < 0 || prevGroup >= MAX_ANIM_GROUPS) return "PrevAnimGroup";
    const std::int32_t prevAnim = IntAt(in, 123);
    if (prevAnim < 0 || prevAnim >= MAX_ANIM_IDS) return "PrevAnim";
    // Each table entry is itself an animation slot or -1. The field's last word lies at 9843, just
    // before AnimAction at 9847.
    for (int i = 0; i < MAX_ANIM_GROUPS * MAX_ANIM_IDS; ++i)
        if (!NoneOrBelow(IntAt(in, 127 + 4 * static_cast<std::size_t>(i)), limits.animSlots))
            return "AnimTable";
    const std::int32_t maxAttack = IntAt(in, 9875);
    // A count may equal the capacity, hence > here where the index tests use >=.
    if (maxAttack < 0 || maxAttack > MAX_ATTACKS) return "MaxAttack";
    // Tested against the image's own count, which is why MaxAttack is checked first. With
    // MaxAttack 0, just -1 passes.
    if (!NoneOrBelow(IntAt(in, 9879), maxAttack)) return "RunningAttack";
    // Checks all slots, not just the first maxAttack, so even an idle slot needs a valid group.
    // The bytes at 4, 8 and 36 are group, anim and animEnd; for slot 1, which starts at 9935, they
    // lie at 9939, 9943 and 9971.
    for (int i = 0; i < MAX_ATTACKS; ++i) {
        const std::size_t a = 9883 + ATTACK_DEF_SIZE * static_cast<std::size_t>(i);
        const std::int32_t attackGroup = IntAt(in, a + 4);
        if (attackGroup < 0 || attackGroup >= MAX_ANIM_GROUPS) return "Attacks";
        if (!NoneOrBelow(IntAt(in, a + 8), MAX_ANIM_IDS) || !NoneOrBelow(IntAt(in, a + 36), MAX_ANIM_IDS))
            return "Attacks";
    }
    if (!NoneOrBelow(IntAt(in, 10499), limits.weapons)) return "DrawnWeapon";
    if (!NoneOrBelow(IntAt(in, 10503), limits.weapons)) return "DefaultWeapon";
    if (!NoneOrBelow(IntAt(in, 10515), limits.trajectories)) return "Trajectory";
    // -1: no key (the trajectory was left or ended).
    if (IntAt(in, 10519) < -1) return "KeyTraject";
    if (!NoneOrBelow(IntAt(in, 10531), MAX_PERSO)) return "TouchedSlot";
    if (!NoneOrBelow(IntAt(in, 10551), limits.items)) return "CarriedItem";
    if (!NoneOrBelow(IntAt(in, 10563), MAX_PERSO)) return "AttackTarget";
    const std::int32_t perceptions = IntAt(in, 10591);
    if (perceptions < 0 || perceptions > MAX_PERCEPTIONS) return "PerceptionCount";
    // A row number in the perception list, tested against the list's capacity and not against the
    // count just read.
    if (!NoneOrBelow(IntAt(in, 10567), MAX_PERCEPTIONS)) return "TargetPerception";
    // Covers the rows in use; the ones behind them may hold leftovers and are not looked at. The
    // slot is 4 bytes into an entry, at 10599 for row 0 and 10623 for row 1, and may not be -1.
    for (int i = 0; i < perceptions; ++i) {
        const std::int32_t slot = IntAt(in, 10595 + PERCEPTION_ENTRY_SIZE * static_cast<std::size_t>(i) + 4);
        if (slot < 0 || slot >= MAX_PERSO) return "Perceptions";
    }
    const std::int32_t meshCount = IntAt(in, 10878);
    // Bounds the count by the capacity of MeshMask, with a completely full mask allowed.
    if (meshCount < 0 || meshCount > MAX_MESH_MASK) return "MeshCount";
    const std::int32_t effect = IntAt(in, 11906);
    if (effect < -1 || effect > 7) return "Effect";
    return {};
}

} // namespace Brask
