// Bounding volumes of point sets: oriented boxes fitted through the convex hull's surface covariance,
// the hull itself and the symmetric 3x3 eigen-decomposition behind it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/oriented_box.h"
#include "engine/core/vector3.h"

namespace Zarngen {

// Eigenvalues (unsorted) and the three rows of the rotation matrix that diagonalises the matrix; the
// columns of that matrix are the eigenvectors.
struct EigenResult {
    std::vector<float> values;
    std::vector<CVector3> rows;
};

// Three point indices per triangle.
using HullTriangleList = std::vector<std::vector<uint32_t>>;

// Cyclic Jacobi over a symmetric matrix given as nine floats in row order (at most 50 sweeps).
EigenResult& JacobiEigen3(EigenResult& result, const float (&matrix)[9]);

// Triangles of the convex hull of the points, as indices into them. No points, points that all
// coincide, or a point whose insertion opens more than 451 faces give an empty list. The jitter
// comes from a private generator seeded anew on each call; the game's own sequence is not touched.
HullTriangleList& HullTriangles(HullTriangleList& result, std::span<const CVector3> points);

// The box along the eigenvectors of the hull surface's covariance. An empty hull (or one of no area)
// gives the axis-aligned box.
OrientedBox& HullCovarianceBox(OrientedBox& result, std::span<const CVector3> points);
// The axis-aligned box of the points with unit axes x, y, z. No points give the zero box at the origin.
OrientedBox& AxisAlignedOrientedBox(OrientedBox& result, std::span<const CVector3> points);
// The smaller (by the product of its half extents) of the two boxes above; the hull box on a tie.
OrientedBox& FitOrientedBox(OrientedBox& result, std::span<const CVector3> points);

} // namespace Zarngen
