// Grid ripple: direction table and wave profile built once, rings advanced per update.
#include "engine/image/grid_ripple.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace Zarngen {

// Simulates rings spreading over a grid and turns them into shifted texture coordinates. The
// constructor builds two tables that stay fixed afterwards: direction and distance per grid
// offset, and the push along a wave. Reset fills the rest nodes, so it must run before Update
// gives useful pairs. Apply claims a free ring slot, and Update grows every radius and sums the
// rings' pushes on each node. A ring's state is spread over four parallel vectors that share one
// index.
float GridDistance(int32_t a, int32_t b, int32_t c, int32_t d) {
    const int64_t dx = int64_t(a) - c, dy = int64_t(b) - d;
    return std::sqrt(float(dx * dx + dy * dy));
}

CGridRipple::CGridRipple(int32_t columns, int32_t rows, int32_t width, int32_t height, int32_t ringCount,
                         int32_t profileLength, int32_t speed, int32_t waves, float amplitude)
    : m_columns(columns), m_rows(rows), m_width(width), m_height(height), m_ringCount(ringCount),
      m_profileLength(profileLength), m_speed(speed), m_waves(waves), m_amplitude(amplitude) {
    // The rest coordinates and the direction table divide by columns - 1 and rows - 1, so a single
    // row or column would divide by zero.
    if (columns < 2 || rows < 2)
        throw std::invalid_argument("CGridRipple: the grid needs at least 2 x 2 nodes");
    if (ringCount < 0 || profileLength < 1)
        throw std::invalid_argument("CGridRipple: bad ring count or profile");
    const size_t nodes = size_t(columns) * size_t(rows);
    m_nodes.resize(nodes);
    m_output.resize(nodes);
    m_directions.resize(nodes);
    m_profile.resize(size_t(profileLength));
    m_centreColumn.resize(size_t(ringCount));
    m_centreRow.resize(size_t(ringCount));
    m_radius.resize(size_t(ringCount));
    m_maxRadius.resize(size_t(ringCount));

    // The table covers only offsets of zero or more; Update mirrors them by sign. It is stored
    // column by column, like the nodes.
    for (int32_t i = 0; i < columns; ++i) {
        for (int32_t k = 0; k < rows; ++k) {
            const float x = float(i) / float(columns - 1);
            const float y = float(k) / float(rows - 1);
            const float len = std::sqrt(x * x + y * y);
            Direction& e = m_directions[size_t(i) * rows + k];
            // Offset (0, 0) has no direction. The zero vector avoids 0 / 0 and keeps the node at a
            // ring's centre still.
            e.x = len == 0.0f ? 0.0f : x / len;
            e.y = len == 0.0f ? 0.0f : y / len;
            e.distance = int32_t(float(2 * width) * len);
        }
    }

    // Set by hand because the formula would not give an exact 0 here and would divide by zero for
    // a length of 1. The last entry is 0 too, as m reaches 0 there. Update clamps to these two
    // ends and relies on both being 0.
    m_profile[0] = 0.0f;
    for (int32_t i = 1; i < profileLength; ++i) {
        const float m = 1.0f - float(i) / float(profileLength - 1);
        const float m2 = m * m, m4 = m2 * m2, m8 = m4 * m4;
        m_profile[size_t(i)] = amplitude * m8 * (0.5f - 0.5f * std::cos(6.2857142f * float(waves) * m));
    }
}

void CGridRipple::Reset() {
    // The products are 64-bit so that large sizes don't overflow; 300 x 400 gives 500.
    m_diagonal = int32_t(std::sqrt(double(int64_t(m_width) * m_width + int64_t(m_height) * m_height)));
    for (int32_t ring = 0; ring < m_ringCount; ++ring) {
        m_radius[size_t(ring)] = m_profileLength + m_diagonal;
        m_centreColumn[size_t(ring)] = 0;
        m_centreRow[size_t(ring)] = 0;
        // With a maximum of 0, the radius just stored already counts as finished, so Apply can
        // take any slot.
        m_maxRadius[size_t(ring)] = 0;
    }
    for (int32_t c = 0; c < m_columns; ++c) {
        for (int32_t r = 0; r < m_rows; ++r) {
            Node& n = m_nodes[size_t(c) * m_rows + r];
            n.u = float(c) / float(m_columns - 1);
            n.v = float(r) / float(m_rows - 1);
            n.x = n.u * float(m_width);
            n.y = n.v * float(m_height);
            m_output[size_t(c) * m_rows + r] = {n.u, n.v};
        }
    }
}

void CGridRipple::Update() {
    // Radii saturate instead of overflowing; a ring that far out adds nothing.
    for (int32_t& radius : m_radius)
        radius = radius > INT32_MAX - m_speed ? INT32_MAX : radius + m_speed;
    const float length = float(m_profileLength);
    for (int32_t c = 0; c < m_columns; ++c) {
        for (int32_t r = 0; r < m_rows; ++r) {
            const size_t index = size_t(c) * m_rows + r;
            // Starts from the rest coordinates and not from the last output, so pushes don't pile
            // up from one update to the next.
            Pair out{m_nodes[index].u, m_nodes[index].v};
            for (int32_t ring = 0; ring < m_ringCount; ++ring) {
                const int32_t dc = c - m_centreColumn[size_t(ring)];
                const int32_t dr = r - m_centreRow[size_t(ring)];
                const float sx = dc < 0 ? -1.0f : 1.0f;
                const float sy = dr < 0 ? -1.0f : 1.0f;
                // Apply keeps centres on the grid, so both absolute offsets stay inside the table.
                // An offset of (-3, 2) reads entry (3, 2) and sx turns its x round.
                const Direction& e = m_directions[size_t(std::abs(dc)) * m_rows + size_t(std::abs(dr))];
                const int32_t radius = m_radius[size_t(ring)];
                // Position of the node within the wave: radius 100 and distance 70 give entry 30.
                // A node not yet reached clamps to entry 0 and one already passed to the last
                // entry, both of which hold 0.
                const int64_t d = std::clamp<int64_t>(int64_t(radius) - e.distance, 0, m_profileLength - 1);
                const float g = 1.0f - float(radius) / length;
                const float f = g * g;
                const float push = f * m_profile[size_t(d)];
                out.u += push * sx * e.x;
                out.v += push * sy * e.y;
            }
            m_output[index] = out;
        }
    }
}

void CGridRipple::Apply(float u, float v) {
    for (int32_t ring = 0; ring < m_ringCount; ++ring) {
        // A ring still short of its maximum keeps its slot.
        if (m_radius[size_t(ring)] < m_maxRadius[size_t(ring)]) continue;
        float column = u * float(m_columns), row = v * float(m_rows);
        // The comparison is written so that NaN also lands on 0. At u = 1 the product equals the
        // column count, one past the last node, and is pulled back to it.
        column = column >= 0.0f ? std::min(column, float(m_columns - 1)) : 0.0f;
        row = row >= 0.0f ? std::min(row, float(m_rows - 1)) : 0.0f;
        m_centreColumn[size_t(ring)] = int32_t(column);
        m_centreRow[size_t(ring)] = int32_t(row);
        m_radius[size_t(ring)] = 4 * m_speed;
        // Reads the centre stored just above, so it must come after those two lines.
        m_maxRadius[size_t(ring)] = MaxRadius(m_centreColumn[size_t(ring)], m_centreRow[size_t(ring)]);
        return;
    }
}

// Takes the farthest of the four corners in grid steps and scales it by width / columns. For a 32
// x 32 grid of width 256, centre (16, 16) and profile length 60, that is 22.63 / 32 x 256 + 10,
// cut to 191.
int32_t CGridRipple::MaxRadius(int32_t centreColumn, int32_t centreRow) const {
    const float e = std::max({GridDistance(centreColumn, centreRow, 0, 0),
                              GridDistance(centreColumn, centreRow, m_columns, 0),
                              GridDistance(centreColumn, centreRow, m_columns, m_rows),
                              GridDistance(centreColumn, centreRow, 0, m_rows)});
    return int32_t(e / float(m_columns) * float(m_width) + float(m_profileLength / 6));
}

} // namespace Zarngen
