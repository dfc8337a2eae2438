/*
 * Fits oriented boxes around point sets. The main fit computes two candidates, one along the
 * coordinate axes and one along the principal axes of the convex hull's surface, and keeps the one
 * with the smaller volume. For the second, the points are joined into tetrahedra whose outer faces
 * give the hull triangles; the covariance of that surface goes through an eigenvector solver, and
 * the points are then projected on the resulting axes. When no usable hull comes out, this path
 * falls back to the axis-aligned box, so callers get a box either way.
 */
#include "engine/scene/bounding_volume.h"

#include <cmath>

#include "engine/scene/axis_box.h"
#include "platform/system/game_random.h"

namespace Zarngen {

namespace {

constexpr int JACOBI_MAX_SWEEPS = 50;
// A fixed seed makes the same points give the same triangles on every call.
constexpr uint32_t HULL_SEED = 367;
constexpr double HULL_JITTER = 1e-5;
// Limit on the open faces around one inserted point; above it the hull is given up and comes back
// empty.
constexpr size_t HULL_MAX_FACES = 451;
// The corners of the enclosing tetrahedron take vertex indices 0 to 3, so input point i is vertex
// i + 4. Tests against this constant tell the two kinds apart.
constexpr uint32_t ENCLOSING_VERTICES = 4;

struct HullPoint {
    double x, y, z;
};

// The indices in v ascend: the first tetrahedron is 0, 1, 2, 3, and later ones append the newest,
// hence largest, index to an ascending face. Face matching and the final hull test both rely on
// this order.
struct Tetrahedron {
    uint32_t v[4];
    HullPoint centre;
    double radiusSquared; // below 0: no circumsphere (flat), never removed
};

struct HullFace {
    uint32_t v[3];
};

// Circumsphere of the four corners; a flat tetrahedron gets none.
void SolveCircumsphere(Tetrahedron& t, const std::vector<HullPoint>& vertices) {
    const HullPoint& a = vertices[t.v[0]];
    const HullPoint& b = vertices[t.v[1]];
    const HullPoint& c = vertices[t.v[2]];
    const HullPoint& d = vertices[t.v[3]];
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const double wx = d.x - a.x, wy = d.y - a.y, wz = d.z - a.z;
    // With a as origin, a centre o equally far from a and b satisfies u . o = |u|^2 / 2, and
    // likewise for v and w. For corners (0,0,0), (2,0,0), (0,2,0), (0,0,2) the right sides are 2,
    // det is 8, the centre is (1,1,1) and the squared radius 3.
    const double ru = 0.5 * (ux * ux + uy * uy + uz * uz);
    const double rv = 0.5 * (vx * vx + vy * vy + vz * vz);
    const double rw = 0.5 * (wx * wx + wy * wy + wz * wz);
    // Rows u, v, w times the offset give ru, rv, rw (Cramer's rule).
    const double cx = vy * wz - vz * wy, cy = vz * wx - vx * wz, cz = vx * wy - vy * wx; // v x w
    const double det = ux * cx + uy * cy + uz * cz;
    if (det == 0.0 || !std::isfinite(det)) {
        t.centre = {0.0, 0.0, 0.0};
        t.radiusSquared = -1.0;
        return;
    }
    // w x u and u x v.
    const double ex = wy * uz - wz * uy, ey = wz * ux - wx * uz, ez = wx * uy - wy * ux;
    const double fx = uy * vz - uz * vy, fy = uz * vx - ux * vz, fz = ux * vy - uy * vx;
    const double ox = (ru * cx + rv * ex + rw * fx) / det;
    const double oy = (ru * cy + rv * ey + rw * fy) / det;
    const double oz = (ru * cz + rv * ez + rw * fz) / det;
    // A tiny det or huge coordinates can still overflow the quotients; such a tetrahedron is
    // treated as flat too.
    if (!std::isfinite(ox) || !std::isfinite(oy) || !std::isfinite(oz)) {
        t.centre = {0.0, 0.0, 0.0};
        t.radiusSquared = -1.0;
        return;
    }
    t.centre = {a.x + ox, a.y + oy, a.z + oz};
    t.radiusSquared = ox * ox + oy * oy + oz * oz;
}

// Adds the face, or takes it out when the list already holds it.
void ToggleFace(std::vector<HullFace>& faces, uint32_t a, uint32_t b, uint32_t c) {
    for (size_t i = 0; i < faces.size(); ++i) {
        // Compares index by index without sorting, which works because callers pass the indices in
        // ascending order.
        if (faces[i].v[0] == a && faces[i].v[1] == b && faces[i].v[2] == c) {
            // The last face fills the gap, so removal is cheap but the order of the list changes.
            faces[i] = faces.back();
            faces.pop_back();
            return;
        }
    }
    faces.push_back(HullFace{{a, b, c}});
}

// An eighth of the volume, which is enough for comparing two boxes.
float HalfExtentProduct(const OrientedBox& box) {
    return box.halfExtent[0] * box.halfExtent[1] * box.halfExtent[2];
}

OrientedBox& ZeroBox(OrientedBox& result) {
    return result.Set(CVector3{0.0f, 0.0f, 0.0f}, CVector3{1.0f, 0.0f, 0.0f}, CVector3{0.0f, 1.0f, 0.0f},
                      CVector3{0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, 0.0f);
}

} // namespace

// Cyclic Jacobi iteration for a symmetric matrix: each rotation zeroes one off-diagonal element,
// and the sweeps repeat until all three are zero or the limit is reached. Only the diagonal and
// upper triangle affect the result. The eigenvalues are not sorted; values[i] belongs to column i
// of the returned rows.
EigenResult& JacobiEigen3(EigenResult& result, const float (&matrix)[9]) {
    float a[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a[r][c] = matrix[r * 3 + c];
    float v[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    float d[3] = {a[0][0], a[1][1], a[2][2]};
    // b holds the diagonal as of the start of the sweep and z the sum of its changes. Rebuilding d
    // from them after each sweep limits the build-up of rounding errors.
    float b[3] = {d[0], d[1], d[2]};
    float z[3] = {0.0f, 0.0f, 0.0f};
    static constexpr int PAIRS[3][2] = {{0, 1}, {0, 2}, {1, 2}};

    for (int sweep = 1; sweep <= JACOBI_MAX_SWEEPS; ++sweep) {
        const float sum = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        if (sum == 0.0f) break;
        // The first three sweeps rotate only the larger elements: a sum of 0.9 gives a threshold
        // of 0.02. From the fourth on, any nonzero element qualifies.
        const float threshold = sweep < 4 ? 0.022222223f * sum : 0.0f;
        for (const auto& pair : PAIRS) {
            const int p = pair[0];
            const int q = pair[1];
            const float g = 100.0f * std::fabs(a[p][q]);
            // Once 100 times the element is too small to change either diagonal value in float, it
            // is simply set to zero.
            if (sweep > 4 && std::fabs(d[p]) + g == std::fabs(d[p]) &&
                std::fabs(d[q]) + g == std::fabs(d[q])) {
                a[p][q] = 0.0f;
                continue;
            }
            // Also skips zero elements, which would otherwise be divided by below, and
            // not-a-number.
            if (!(std::fabs(a[p][q]) > threshold)) continue;
            float h = d[q] - d[p];
            float t;
            if (std::fabs(h) + g == std::fabs(h)) {
                // For a very large theta the tangent is practically 1 / (2 * theta), and this form
                // avoids squaring theta.
                t = a[p][q] / h;
            } else {
                const float theta = 0.5f * h / a[p][q];
                // The smaller root of t^2 + 2 * theta * t - 1 = 0, which keeps the rotation within
                // 45 degrees. With both diagonals 2 and the element 1, theta is 0 and t is 1, so
                // the diagonals become 1 and 3.
                t = 1.0f / (std::fabs(theta) + std::sqrt(1.0f + theta * theta));
                if (theta < 0.0f) t = -t;
            }
            const float c = 1.0f / std::sqrt(1.0f + t * t);
            const float s = t * c;
            const float tau = s / (1.0f + c);
            h = t * a[p][q];
            z[p] -= h;
            z[q] += h;
            d[p] -= h;
            d[q] += h;
            a[p][q] = 0.0f;
            auto rotate = [&](float& x, float& y) {
                // Both results need both old values, so they are copied first. The lines below
                // equal c * x - s * y and s * x + c * y, written with tau to lose less precision.
                const float gx = x;
                const float hy = y;
                x = gx - s * (hy + gx * tau);
                y = hy + s * (gx - hy * tau);
            };
            // The other off-diagonal elements of the upper triangle that rows or columns p and q touch.
            for (int j = 0; j < p; ++j)
                rotate(a[j][p], a[j][q]);
            for (int j = p + 1; j < q; ++j)
                rotate(a[p][j], a[j][q]);
            for (int j = q + 1; j < 3; ++j)
                rotate(a[p][j], a[q][j]);
            // Applies the same rotation to the columns of v, which end up as the eigenvectors.
            for (int j = 0; j < 3; ++j)
                rotate(v[j][p], v[j][q]);
        }
        for (int i = 0; i < 3; ++i) {
            b[i] += z[i];
            d[i] = b[i];
            z[i] = 0.0f;
        }
    }

    result.values.assign({d[0], d[1], d[2]});
    result.rows.assign({CVector3{v[0][0], v[0][1], v[0][2]}, CVector3{v[1][0], v[1][1], v[1][2]},
                        CVector3{v[2][0], v[2][1], v[2][2]}});
    return result;
}

// Inserts the points one at a time into a Delaunay tetrahedralization that starts from one large
// enclosing tetrahedron. The result holds index triples into points, with no consistent winding,
// and is empty when no hull could be built.
HullTriangleList& HullTriangles(HullTriangleList& result, std::span<const CVector3> points) {
    result.clear();
    if (points.empty()) return result;

    HullPoint low{points[0].x, points[0].y, points[0].z};
    HullPoint high = low;
    for (const CVector3& p : points) {
        low = {std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
        high = {std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
    }
    const HullPoint edge{high.x - low.x, high.y - low.y, high.z - low.z};
    const double largest = std::fmax(edge.x, std::fmax(edge.y, edge.z));
    // Leaves when all points coincide or the extent is not finite.
    if (!(largest > 0.0) || !std::isfinite(largest)) return result;

    std::vector<HullPoint> vertices;
    vertices.reserve(points.size() + ENCLOSING_VERTICES);
    // The corners lie far outside the points' bounds: for x from 0 to 2 they are at 160 and -20.
    vertices.push_back({low.x + edge.x * 80.0, low.y - edge.y * 10.0, low.z - edge.z * 10.0});
    vertices.push_back({low.x - edge.x * 10.0, low.y + edge.y * 80.0, low.z - edge.z * 10.0});
    vertices.push_back({low.x - edge.x * 10.0, low.y - edge.y * 10.0, low.z + edge.z * 80.0});
    vertices.push_back({low.x - edge.x * 10.0, low.y - edge.y * 10.0, low.z - edge.z * 10.0});

    // A generator of our own: the game's sequence stays as it was.
    platform::RandomGenerator random(HULL_SEED);
    const double jitterScale = HULL_JITTER * largest;
    auto jitter = [&]() {
        const double k = random.Next();
        // Small offsets break up coplanar and cospherical points, which would make the sphere test
        // ambiguous. For a largest edge of 100 a draw of 0 shifts by +0.0005 and a draw of
        // GAME_RANDOM_MAX by -0.0005. Only the working copies move.
        return (0.5 - k / platform::GAME_RANDOM_MAX) * jitterScale;
    };
    for (const CVector3& p : points) {
        HullPoint q{p.x, p.y, p.z};
        q.x += jitter();
        q.y += jitter();
        q.z += jitter();
        vertices.push_back(q);
    }

    // Grown as needed: room for 6 tetrahedra per point and 36 more to start with.
    std::vector<Tetrahedron> tetrahedra;
    tetrahedra.reserve(6 * points.size() + 36);
    // The huge squared radius, around the origin, makes the first point replace this tetrahedron
    // without solving its sphere.
    tetrahedra.push_back(Tetrahedron{{0, 1, 2, 3}, {0.0, 0.0, 0.0}, static_cast<double>(EXTREME_START)});
    std::vector<HullFace> faces;
    faces.reserve(HULL_MAX_FACES + 1);

    for (uint32_t index = ENCLOSING_VERTICES; index < vertices.size(); ++index) {
        const HullPoint& p = vertices[index];
        faces.clear();
        size_t kept = 0;
        for (size_t i = 0; i < tetrahedra.size(); ++i) {
            const Tetrahedron& t = tetrahedra[i];
            const double dx = p.x - t.centre.x, dy = p.y - t.centre.y, dz = p.z - t.centre.z;
            // Tetrahedra whose sphere contains the point are removed. A face shared by two removed
            // ones is toggled twice and vanishes, so the faces left over bound the hole.
            if (t.radiusSquared >= 0.0 && dx * dx + dy * dy + dz * dz <= t.radiusSquared) {
                ToggleFace(faces, t.v[0], t.v[1], t.v[2]);
                ToggleFace(faces, t.v[0], t.v[1], t.v[3]);
                ToggleFace(faces, t.v[0], t.v[2], t.v[3]);
                ToggleFace(faces, t.v[1], t.v[2], t.v[3]);
                if (faces.size() > HULL_MAX_FACES) return result;
            } else {
                // Compacts in place; kept never passes i, so nothing unread is overwritten.
                tetrahedra[kept++] = t;
            }
        }
        tetrahedra.resize(kept);
        for (const HullFace& f : faces) {
            // Tetrahedra made only of input points are not stored, as they can't touch the
            // outside. Every stored one therefore has an enclosing corner in v[0].
            if (f.v[0] >= ENCLOSING_VERTICES) continue;
            Tetrahedron t{{f.v[0], f.v[1], f.v[2], index}, {0.0, 0.0, 0.0}, -1.0};
            SolveCircumsphere(t, vertices);
            tetrahedra.push_back(t);
        }
    }

    for (const Tetrahedron& t : tetrahedra) {
        // Keeps tetrahedra with exactly one enclosing corner; the other three vertices form a face
        // of the hull.
        if (t.v[1] < ENCLOSING_VERTICES) continue;
        result.push_back(
            {t.v[1] - ENCLOSING_VERTICES, t.v[2] - ENCLOSING_VERTICES, t.v[3] - ENCLOSING_VERTICES});
    }
    return result;
}

// Weights by surface area rather than by point, so dense clusters or interior points don't pull
// the axes.
OrientedBox& HullCovarianceBox(OrientedBox& result, std::span<const CVector3> points) {
    HullTriangleList triangles;
    HullTriangles(triangles, points);

    float area = 0.0f;
    CVector3 weighted{0.0f, 0.0f, 0.0f};
    float second[3][3] = {};
    for (const auto& triangle : triangles) {
        const CVector3& p = points[triangle[0]];
        const CVector3& q = points[triangle[1]];
        const CVector3& r = points[triangle[2]];
        CVector3 e1, e2;
        q.Sub(e1, p);
        r.Sub(e2, p);
        const CVector3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        const float a = 0.5f * std::sqrt(n.LengthSquared());
        const float m[3] = {(p.x + q.x + r.x) * 0.33333334f, (p.y + q.y + r.y) * 0.33333334f,
                            (p.z + q.z + r.z) * 0.33333334f};
        const float pv[3] = {p.x, p.y, p.z};
        const float qv[3] = {q.x, q.y, q.z};
        const float rv[3] = {r.x, r.y, r.z};
        area += a;
        weighted.x += a * m[0];
        weighted.y += a * m[1];
        weighted.z += a * m[2];
        // Exact integral of the coordinate products over a triangle. For corner values 0, 0, 3 the
        // mean is 1 and the sum 9 + 9 = 18, giving 1.5 * a; less a * 1^2 this leaves a variance of
        // 0.5 per unit of area.
        const float w = a * 0.083333336f;
        for (int j = 0; j < 3; ++j)
            for (int k = j; k < 3; ++k)
                second[j][k] += w * (9.0f * m[j] * m[k] + pv[j] * pv[k] + qv[j] * qv[k] + rv[j] * rv[k]);
    }
    // Catches an empty hull, triangles without area and not-a-number.
    if (!(area > 0.0f) || !std::isfinite(area)) return AxisAlignedOrientedBox(result, points);

    const float mu[3] = {weighted.x / area, weighted.y / area, weighted.z / area};
    float covariance[9];
    for (int j = 0; j < 3; ++j)
        for (int k = j; k < 3; ++k)
            covariance[j * 3 + k] = covariance[k * 3 + j] = second[j][k] - area * mu[j] * mu[k];

    EigenResult eigen;
    JacobiEigen3(eigen, covariance);
    // The box axes are the eigenvectors: the columns of the rotation whose rows came back.
    CVector3 axes[3];
    const CVector3* rows = eigen.rows.data();
    CVector3{rows[0].x, rows[1].x, rows[2].x}.Normalized(axes[0]);
    CVector3{rows[0].y, rows[1].y, rows[2].y}.Normalized(axes[1]);
    CVector3{rows[0].z, rows[1].z, rows[2].z}.Normalized(axes[2]);

    CVector3 centre{0.0f, 0.0f, 0.0f};
    float half[3];
    for (int i = 0; i < 3; ++i) {
        float lo = EXTREME_START;
        float hi = -EXTREME_START;
        // Projects the original points, interior ones included, so the jitter has no part in the
        // extents.
        for (const CVector3& p : points) {
            const float t = DotProduct(p, axes[i]);
            if (t < lo) lo = t;
            if (t > hi) hi = t;
        }
        half[i] = (hi - lo) * 0.5f;
        // Projections from -1 to 5 give a half extent of 3 and a midpoint of 2. Summing axis times
        // midpoint yields the centre because the axes are perpendicular unit vectors.
        const float mid = (hi + lo) * 0.5f;
        centre.x += axes[i].x * mid;
        centre.y += axes[i].y * mid;
        centre.z += axes[i].z * mid;
    }
    return result.Set(centre, axes[0], axes[1], axes[2], half[0], half[1], half[2]);
}

OrientedBox& AxisAlignedOrientedBox(OrientedBox& result, std::span<const CVector3> points) {
    if (points.empty()) return ZeroBox(result);
    CVector3 lo{EXTREME_START, EXTREME_START, EXTREME_START};
    CVector3 hi{-EXTREME_START, -EXTREME_START, -EXTREME_START};
    for (const CVector3& p : points) {
        if (p.x < lo.x) lo.x = p.x;
        if (p.x > hi.x) hi.x = p.x;
        if (p.y < lo.y) lo.y = p.y;
        if (p.y > hi.y) hi.y = p.y;
        if (p.z < lo.z) lo.z = p.z;
        if (p.z > hi.z) hi.z = p.z;
    }
    const CVector3 centre{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    // The edge directions along x, y and z are the unit axes themselves, flat directions included.
    return result.Set(centre, CVector3{1.0f, 0.0f, 0.0f}, CVector3{0.0f, 1.0f, 0.0f},
                      CVector3{0.0f, 0.0f, 1.0f}, (hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f,
                      (hi.z - lo.z) * 0.5f);
}

OrientedBox& FitOrientedBox(OrientedBox& result, std::span<const CVector3> points) {
    if (points.empty()) return ZeroBox(result);
    OrientedBox hull;
    OrientedBox aligned;
    HullCovarianceBox(hull, points);
    AxisAlignedOrientedBox(aligned, points);
    // A hull box that came out as not-a-number loses the comparison.
    result = HalfExtentProduct(hull) <= HalfExtentProduct(aligned) ? hull : aligned;
    return result;
}

} // namespace Zarngen
