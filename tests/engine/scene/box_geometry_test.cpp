// Segments, spheres and boxes against axis-aligned and oriented boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/matrix3.h"
#include "engine/core/transform.h"
#include "engine/scene/box_geometry.h"
#include "tests/engine/scene/geometry_fixture.h"

using namespace Zarngen;
using namespace Zarngen::test;

namespace {

// Takes the minimum corner first and then the maximum; nothing here sorts them.
AxisBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    return AxisBox{Vec(x0, y0, z0), Vec(x1, y1, z1)};
}

// Half extent h0 belongs to axes[0], h1 to axes[1] and h2 to axes[2]. The axes are passed on as
// given, so callers supply perpendicular unit vectors.
OrientedBox Oriented(const CVector3& centre, const CVector3 (&axes)[3], float h0, float h1, float h2) {
    OrientedBox box;
    return box.Set(centre, axes[0], axes[1], axes[2], h0, h1, h2);
}

const CVector3 IDENTITY_AXES[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Whether the segment meets the closed box, by clipping its parameter range slab by slab in doubles.
bool SlabReference(const CVector3& a, const CVector3& b, const AxisBox& box) {
    const double p[3] = {a.x, a.y, a.z}, q[3] = {b.x, b.y, b.z};
    const double lo[3] = {box.min.x, box.min.y, box.min.z}, hi[3] = {box.max.x, box.max.y, box.max.z};
    // The part of the segment still inside all slabs so far, with 0 at a and 1 at b.
    double t0 = 0.0, t1 = 1.0;
    for (int i = 0; i < 3; ++i) {
        const double d = q[i] - p[i];
        // A segment parallel to this slab would divide by zero below. It is either within the slab
        // for its whole length, which leaves the range alone, or never.
        if (d == 0.0) {
            if (p[i] < lo[i] || p[i] > hi[i]) return false;
            continue;
        }
        double ta = (lo[i] - p[i]) / d, tb = (hi[i] - p[i]) / d;
        // A segment running toward smaller coordinates reaches the high side first, so the two
        // crossings are put in order.
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        // The strict comparison lets a single shared point count. From (4, 0, 1) to (0, 4, 1)
        // against the box from 0 to 2, x leaves 0.5 to 1 and y cuts that to 0.5 to 0.5, which
        // still meets.
        if (t0 > t1) return false;
    }
    return true;
}

// A negative amount shrinks the box by moving every face inward.
AxisBox Grown(const AxisBox& box, float by) {
    return Box(box.min.x - by, box.min.y - by, box.min.z - by, box.max.x + by, box.max.y + by,
               box.max.z + by);
}

} // namespace

TEST(BoxGeometry, SegmentAgainstAxisBoxEdgeCases) {
    const AxisBox box = Box(0, 0, 0, 2, 2, 2);
    struct Case {
        const char* what;
        CVector3 a, b;
        bool meets;
    };
    // The grazing cases run along x + y = 0 and x + y = 4, which touch the box only at its edges
    // through (0, 0) and (2, 2). Their neighbours, at x + y = -0.1 and 4.1, pass just outside.
    const Case cases[] = {
        {"both ends inside", Vec(0.5f, 0.5f, 0.5f), Vec(1.5f, 1, 1), true},
        {"both ends on faces", Vec(0, 1, 1), Vec(2, 1, 1), true},
        {"both ends on corners", Vec(0, 0, 0), Vec(2, 2, 2), true},
        {"both beyond the minimum x face", Vec(-1, 1, 1), Vec(-3, 5, -4), false},
        {"both beyond the maximum z face", Vec(1, 1, 3), Vec(5, -4, 2.5f), false},
        {"one end on the face, one beyond", Vec(0, 1, 1), Vec(-2, 1, 1), true},
        {"grazing the minimum corner edge", Vec(-1, 1, 1), Vec(1, -1, 1), true},
        {"just beside the minimum corner edge", Vec(-1, 0.9f, 1), Vec(0.9f, -1, 1), false},
        {"grazing the maximum corner edge", Vec(4, 0, 1), Vec(0, 4, 1), true},
        {"diagonal beside the maximum corner edge", Vec(4.1f, 0, 1), Vec(0, 4.1f, 1), false},
        {"through the middle", Vec(-5, 1, 1), Vec(5, 1, 1), true},
        {"touching a face from outside", Vec(2, 1, 1), Vec(4, 1, 1), true},
        {"skew past the box", Vec(-1, -1, 3), Vec(3, 3, 2.1f), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoxSegmentTest(c.a, c.b, box), c.meets) << c.what;
        // Swapping the ends must not change the answer.
        EXPECT_EQ(BoxSegmentTest(c.b, c.a, box), c.meets) << c.what << " (reversed)";
    }
}

TEST(BoxGeometry, SegmentAgainstAxisBoxMatchesSlabReference) {
    TestRandom random(3);
    int meets = 0, total = 0;
    for (int n = 0; n < 20000; ++n) {
        const CVector3 lo = random.GridVector(-4, 3);
        // The sizes are added to the low corner, which keeps min from exceeding max.
        const AxisBox box{lo,
                          Vec(lo.x + random.Grid(0, 3), lo.y + random.Grid(0, 3), lo.z + random.Grid(0, 3))};
        const CVector3 a = random.GridVector(-6, 6), b = random.GridVector(-6, 6);
        // The reference runs on a slightly smaller and a slightly larger box. Where both give the
        // same answer, a small rounding difference cannot decide the case, and that answer is the
        // expected one.
        const bool inner = SlabReference(a, b, Grown(box, -1e-3f));
        const bool outer = SlabReference(a, b, Grown(box, 1e-3f));
        if (inner != outer) continue; // within rounding of the box's surface
        ++total;
        meets += inner;
        EXPECT_EQ(BoxSegmentTest(a, b, box), inner) << n;
    }
    // Guards against a run that proves little because nearly all segments miss: with 15000 cases
    // kept, more than 300 must meet the box. It also fails if every case was skipped.
    EXPECT_GT(meets, total / 50);
}

TEST(BoxGeometry, OrientedSegmentTestWithIdentityAxesAgreesWithAxisBox) {
    TestRandom random(8);
    for (int n = 0; n < 5000; ++n) {
        const CVector3 c = random.GridVector(-2, 2);
        // The lower limit of 0.0625 keeps each box thicker than the 1e-3 taken off every side by
        // the filter below.
        const float h[3] = {random.Grid(0.0625f, 2), random.Grid(0.0625f, 2), random.Grid(0.0625f, 2)};
        const OrientedBox oriented = Oriented(c, IDENTITY_AXES, h[0], h[1], h[2]);
        // The same box written as centre minus and plus half extent, so both tests face the same
        // solid.
        const AxisBox box = Box(c.x - h[0], c.y - h[1], c.z - h[2], c.x + h[0], c.y + h[1], c.z + h[2]);
        const CVector3 a = random.GridVector(-5, 5), b = random.GridVector(-5, 5);
        // The reference only filters out cases close to the surface, where the two tests may round
        // differently; the check below compares the tests with each other.
        if (SlabReference(a, b, Grown(box, -1e-3f)) != SlabReference(a, b, Grown(box, 1e-3f))) continue;
        EXPECT_EQ(OrientedBoxSegmentTest(a, b, oriented), BoxSegmentTest(a, b, box)) << n;
    }
}

TEST(BoxGeometry, OrientedSegmentTestOnARotatedBox) {
    // A unit cube turned 45 degrees about z: its corners reach sqrt(2) along x.
    const float k = std::sqrt(0.5f);
    // The corner along x is the sum of the first axis and the reversed second one, k + k = 1.4142.
    // A line at x = 1.4 therefore crosses a thin sliver of the box, and one at 1.45 misses it.
    const CVector3 axes[3] = {{k, k, 0}, {-k, k, 0}, {0, 0, 1}};
    const OrientedBox box = Oriented(Vec(0, 0, 0), axes, 1, 1, 1);
    EXPECT_TRUE(OrientedBoxSegmentTest(Vec(1.4f, -1, 0), Vec(1.4f, 1, 0), box));
    EXPECT_FALSE(OrientedBoxSegmentTest(Vec(1.45f, -1, 0), Vec(1.45f, 1, 0), box));
    EXPECT_TRUE(OrientedBoxSegmentTest(Vec(0, 0, 0.5f), Vec(0.1f, 0, 0.5f), box));
    // Crosses the whole box when seen along z, but at height 1.5 it is above the half extent of 1,
    // so only the third axis separates them.
    EXPECT_FALSE(OrientedBoxSegmentTest(Vec(-3, -3, 1.5f), Vec(3, 3, 1.5f), box));
}

TEST(BoxGeometry, PointsAndSpheresInOrientedBoxes) {
    // Spans 0 to 2 in each direction.
    const OrientedBox box = Oriented(Vec(1, 1, 1), IDENTITY_AXES, 1, 1, 1);
    struct Case {
        const char* what;
        CVector3 p;
        bool in;
    };
    const Case points[] = {
        {"centre", Vec(1, 1, 1), true},
        {"on a face", Vec(2, 1, 1), true},
        {"just beyond a face", Vec(2.001f, 1, 1), false},
        {"on an edge", Vec(2, 2, 1), true},
    };
    for (const Case& c : points)
        EXPECT_EQ(PointInOrientedBox(c.p, box), c.in) << c.what;
    // A sphere that just touches the faces from within still counts as inside; moved by 0.1 it
    // would reach x = 2.1, past the face at 2.
    EXPECT_TRUE(SphereInsideOrientedBox(Vec(1, 1, 1), 1.0f, box));
    EXPECT_FALSE(SphereInsideOrientedBox(Vec(1.1f, 1, 1), 1.0f, box));
    // Touching from outside counts as overlap: 3 - 1 is exactly the face at 2, while 3.1 - 1
    // leaves a gap of 0.1.
    EXPECT_TRUE(SphereOverlapsOrientedBox(Vec(3, 1, 1), 1.0f, box));
    EXPECT_FALSE(SphereOverlapsOrientedBox(Vec(3.1f, 1, 1), 1.0f, box));
    const PointResult touches = SphereTouchesOrientedBox(Vec(2.9f, 1, 1), 1.0f, box);
    ASSERT_TRUE(touches.found);
    // The contact is the point of the box nearest the sphere's centre, 0.9 away and so within the
    // radius. When nothing is found, the centre itself comes back, as the next case shows.
    EXPECT_TRUE(SameVector(touches.point, Vec(2, 1, 1)));
    const PointResult apart = SphereTouchesOrientedBox(Vec(3.5f, 1, 1), 1.0f, box);
    EXPECT_FALSE(apart.found);
    EXPECT_TRUE(SameVector(apart.point, Vec(3.5f, 1, 1)));
}

TEST(BoxGeometry, SphereCollidesWithOrientedBox) {
    const OrientedBox box = Oriented(Vec(0, 0, 0), IDENTITY_AXES, 1, 1, 1);
    struct Case {
        const char* what;
        CVector3 c;
        float r;
        uint32_t flags, result;
        CVector3 point;
    };
    // In these cases bit 8 of the flags admits a face contact and bit 4 an edge contact, and a hit
    // returns the admitted bit plus 1: 9 for a face, 5 for an edge. A centre inside gives 32. The
    // point is the centre clamped to the box, so (1.5, 1.5, 0.25) gives (1, 1, 0.25), about 0.71
    // away; with no hit it stays the centre.
    const Case cases[] = {
        {"inside", Vec(0.5f, 0, 0), 0.25f, 12, 32, Vec(0.5f, 0, 0)},
        {"beyond a face", Vec(1.5f, 0.25f, 0), 1, 8, 9, Vec(1, 0.25f, 0)},
        {"beyond a face, no face contact", Vec(1.5f, 0.25f, 0), 1, 4, 0, Vec(1.5f, 0.25f, 0)},
        {"beyond an edge", Vec(1.5f, 1.5f, 0.25f), 1, 4, 5, Vec(1, 1, 0.25f)},
        {"beyond an edge, no edge contact", Vec(1.5f, 1.5f, 0.25f), 1, 8, 0, Vec(1.5f, 1.5f, 0.25f)},
        {"out of reach", Vec(2.5f, 0, 0), 1, 12, 0, Vec(2.5f, 0, 0)},
    };
    for (const Case& c : cases) {
        const FaceHit hit = CollideSphereOrientedBox(c.c, c.r, box, c.flags);
        EXPECT_EQ(hit.flags, c.result) << c.what;
        EXPECT_TRUE(VectorNear(hit.point, c.point, 1e-6f)) << c.what;
    }
}

TEST(BoxGeometry, SegmentEntryAndClipping) {
    const OrientedBox box = Oriented(Vec(0, 0, 0), IDENTITY_AXES, 1, 1, 1);
    const PointResult entry = SegmentEntersOrientedBox(Vec(-3, 0.5f, 0), Vec(3, 0.5f, 0), box);
    ASSERT_TRUE(entry.found);
    EXPECT_TRUE(SameVector(entry.point, Vec(-1, 0.5f, 0)));
    // Travelling the other way, the entry is on the opposite face, so the result depends on the
    // direction of the segment.
    const PointResult fromBeyond = SegmentEntersOrientedBox(Vec(3, 0.5f, 0), Vec(-3, 0.5f, 0), box);
    ASSERT_TRUE(fromBeyond.found);
    EXPECT_TRUE(SameVector(fromBeyond.point, Vec(1, 0.5f, 0)));
    // From inside to outside: no entry; the clip keeps the start and the exit point.
    const PointResult out = SegmentEntersOrientedBox(Vec(0, 0, 0), Vec(3, 0, 0), box);
    EXPECT_FALSE(out.found);
    EXPECT_TRUE(SameVector(out.point, Vec(0, 0, 0)));
    const SegmentResult clipOut = ClipSegmentOrientedBox(Vec(0, 0, 0), Vec(3, 0, 0), box);
    ASSERT_TRUE(clipOut.found);
    EXPECT_TRUE(SameVector(clipOut.first, Vec(0, 0, 0)));
    EXPECT_TRUE(SameVector(clipOut.second, Vec(1, 0, 0)));
    // With both ends outside, both are replaced by face crossings, in the order of travel.
    const SegmentResult through = ClipSegmentOrientedBox(Vec(0.5f, -4, 0.25f), Vec(0.5f, 4, 0.25f), box);
    ASSERT_TRUE(through.found);
    EXPECT_TRUE(SameVector(through.first, Vec(0.5f, -1, 0.25f)));
    EXPECT_TRUE(SameVector(through.second, Vec(0.5f, 1, 0.25f)));
    const SegmentResult inside = ClipSegmentOrientedBox(Vec(0.5f, 0, 0), Vec(-0.5f, 0, 0), box);
    EXPECT_TRUE(inside.found);
    const SegmentResult missed = ClipSegmentOrientedBox(Vec(-3, 2, 0), Vec(3, 2, 0), box);
    EXPECT_FALSE(missed.found);
    // A miss hands back the two ends as they were given, so callers must look at found before
    // using them as a clipped segment.
    EXPECT_TRUE(SameVector(missed.first, Vec(-3, 2, 0)));
    EXPECT_TRUE(SameVector(missed.second, Vec(3, 2, 0)));
}

TEST(BoxGeometry, MovingSphereAgainstOrientedBox) {
    const OrientedBox box = Oriented(Vec(0, 0, 0), IDENTITY_AXES, 1, 1, 1);
    // The path stays at y = 5, and the sphere reaches down only to 4 while the box ends at 1.
    // Without contact, the centre and the contact are both the end of the path.
    const SphereContact far = CollideMovingSphereOrientedBox(Vec(-5, 5, 0), Vec(5, 5, 0), 1.0f, box);
    EXPECT_EQ(far.code, 0u);
    EXPECT_TRUE(SameVector(far.centre, Vec(5, 5, 0)));
    EXPECT_TRUE(SameVector(far.contact, Vec(5, 5, 0)));
    const SphereContact hit = CollideMovingSphereOrientedBox(Vec(-5, 0.5f, 0), Vec(5, 0.5f, 0), 1.0f, box);
    EXPECT_EQ(hit.code, 8u);
    // The centre stops one radius short of the face, at -1 - 1 = -2, and the contact lies on the
    // face itself.
    EXPECT_TRUE(SameVector(hit.centre, Vec(-2, 0.5f, 0)));
    EXPECT_TRUE(SameVector(hit.contact, Vec(-1, 0.5f, 0)));
    const SphereContact inside = CollideMovingSphereOrientedBox(Vec(0.5f, 0, 0), Vec(5, 0, 0), 1.0f, box);
    EXPECT_EQ(inside.code, 32u);
    // The sphere already overlaps at the start: its centre is only 0.5 from the face at x = 1. It
    // is pushed straight out to 1 + 1 = 2 and keeps y = 0.25, so the requested end of the path
    // plays no part.
    const SphereContact pushed = CollideMovingSphereOrientedBox(Vec(1.5f, 0.25f, 0), Vec(5, 0, 0), 1.0f, box);
    EXPECT_EQ(pushed.code, 128u);
    EXPECT_TRUE(SameVector(pushed.centre, Vec(2, 0.25f, 0)));
    EXPECT_TRUE(SameVector(pushed.contact, Vec(1, 0.25f, 0)));
}

TEST(BoxGeometry, OrientedBoxesOverlapTouchingAndApart) {
    const float half[3] = {1, 1, 1};
    CMatrix3 identity;
    identity.SetIdentity();
    // The rotation and the offset describe the second box as seen from the first. The half extents
    // add up to 2 along x, and an offset of exactly 2 is a touch, which counts as overlap.
    EXPECT_TRUE(OrientedBoxesOverlap(half, half, identity, Vec(2, 0, 0)));
    EXPECT_FALSE(OrientedBoxesOverlap(half, half, identity, Vec(2.1f, 0, 0)));
    // Turned 45 degrees about z, B reaches sqrt(2) toward A: apart at 2.5, overlapping at 2.4 along x.
    CMatrix3 turned;
    // The limit along x is 1 + 1.4142 = 2.4142, which the two offsets below bracket.
    turned.FromAxisAngle(Vec(0, 0, 1), 0.78539816f);
    EXPECT_TRUE(OrientedBoxesOverlap(half, half, turned, Vec(2.4f, 0, 0)));
    EXPECT_FALSE(OrientedBoxesOverlap(half, half, turned, Vec(2.45f, 0, 0)));
    // Separated only by an edge-edge axis: two long thin bars crossing at different heights.
    const float bar[3] = {5, 0.1f, 0.1f};
    CMatrix3 crossed;
    // The quarter turn lays the second bar along y. Each bar is 0.1 thick on either side in z, so
    // they part once the offset passes 0.2.
    crossed.FromAxisAngle(Vec(0, 0, 1), 1.5707964f);
    EXPECT_FALSE(OrientedBoxesOverlap(bar, bar, crossed, Vec(0, 0, 0.25f)));
    EXPECT_TRUE(OrientedBoxesOverlap(bar, bar, crossed, Vec(0, 0, 0.15f)));
}

TEST(BoxGeometry, OrientedBoxesOverlapInNodeFrames) {
    CTransform a, b;
    CQuaternion none;
    // Both nodes share x = 10, so only their distance along z matters.
    a.SetPosition(*RootTransform, Vec(10, 0, 0));
    b.SetPosition(*RootTransform, Vec(10, 0, 5));
    float two = 2.0f;
    b.SetScale(*RootTransform, two);
    const OrientedBox unit = Oriented(Vec(0, 0, 0), IDENTITY_AXES, 1, 1, 1);
    // B's box spans z 3 to 7 in world space; A's spans -1 to 1.
    EXPECT_FALSE(OrientedBoxesOverlapInFrames(a, unit, b, unit));
    // The box of B now starts at 2.9 - 2 = 0.9, just below the top of A's at 1.
    b.SetPosition(*RootTransform, Vec(10, 0, 2.9f));
    EXPECT_TRUE(OrientedBoxesOverlapInFrames(a, unit, b, unit));
    // A box given off-centre in B's frame.
    const OrientedBox shifted = Oriented(Vec(0, 0, 2), IDENTITY_AXES, 1, 1, 1);
    // The box's own offset is scaled too: its centre lies at 2.9 + 2 * 2 = 6.9, so it spans 4.9 to
    // 8.9, clear of A.
    EXPECT_FALSE(OrientedBoxesOverlapInFrames(a, unit, b, shifted));
    none.SetAxisAngle(Vec(1, 0, 0), 3.14159265f); // turned over, the shifted box points down
    b.SetRotation(*RootTransform, none);
    // The half turn flips the offset, putting the centre at 2.9 - 4 = -1.1 and the span at -3.1 to
    // 0.9, which reaches into A's.
    EXPECT_TRUE(OrientedBoxesOverlapInFrames(a, unit, b, shifted));
}

TEST(BoxGeometry, TransposeHelpers) {
    CMatrix3 m;
    m.Set(1, 2, 3, 4, 5, 6, 7, 8, 10);
    CMatrix3 product;
    TransposeMultiply(product, m, m);
    // The first argument is the transposed one, so each entry is the product of two columns.
    // Multiplying rows instead would give 1 + 4 + 9 here.
    EXPECT_FLOAT_EQ(product.m[0][0], 1 + 16 + 49);
    EXPECT_FLOAT_EQ(product.m[0][1], 2 + 20 + 56);
    EXPECT_FLOAT_EQ(product.m[2][1], 3 * 2 + 6 * 5 + 10 * 8);
    CVector3 v;
    TransposeTransform(v, m, Vec(1, 0, -1));
    // The vector (1, 0, -1) weights the rows, so the result is the first row minus the third.
    EXPECT_TRUE(SameVector(v, Vec(1 - 7, 2 - 8, 3 - 10)));
    TransposeMultiply(m, m, m); // the result may be an argument
    // Writing entries in place would spoil later ones: with m[0][0] already replaced by 66, this
    // entry would become 132 + 20 + 56 instead of 78.
    EXPECT_FLOAT_EQ(m.m[0][1], 2 + 20 + 56);
}
