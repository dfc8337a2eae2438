// Circular ripples over a grid of texture coordinates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zarngen {

// Distance between the integer points (a, b) and (c, d).
float GridDistance(int32_t a, int32_t b, int32_t c, int32_t d);

// A grid of nodes with rest texture coordinates over 0..1 and up to ringCount rings expanding
// from grid points; Update recomputes a displaced (u, v) pair for every node. The pair of the
// node at column c and row r is output[c x rows + r].
class CGridRipple {
  public:
    struct Node {
        float x, y; // rest position over width x height
        float u, v; // rest texture coordinates
    };
    struct Pair {
        float u, v;
    };
    struct Direction {
        float x, y;
        int32_t distance;
    };

    // Refuses (std::invalid_argument) grids below 2 x 2, a negative ring count and an empty profile.
    CGridRipple(int32_t columns, int32_t rows, int32_t width, int32_t height, int32_t ringCount,
                int32_t profileLength, int32_t speed, int32_t waves, float amplitude);

    // Every ring finished, rest nodes rebuilt.
    void Reset();
    // Advances every ring by the speed and recomputes the output pairs.
    void Update();
    // Starts a ring at (u, v), each 0..1 across the grid, in the first finished slot; the centre is
    // held on the grid. Nothing happens while every ring runs.
    void Apply(float u, float v);
    int32_t MaxRadius(int32_t centreColumn, int32_t centreRow) const;

    int32_t Columns() const { return m_columns; }
    int32_t Rows() const { return m_rows; }
    int32_t RingCount() const { return m_ringCount; }
    int32_t Diagonal() const { return m_diagonal; }
    const std::vector<Node>& Nodes() const { return m_nodes; }
    const std::vector<Pair>& Output() const { return m_output; }
    const Direction& DirectionAt(int32_t columnOffset, int32_t rowOffset) const {
        return m_directions[size_t(columnOffset) * m_rows + rowOffset];
    }
    const std::vector<float>& Profile() const { return m_profile; }
    int32_t RingRadius(int32_t ring) const { return m_radius[ring]; }
    int32_t RingMaxRadius(int32_t ring) const { return m_maxRadius[ring]; }
    int32_t RingColumn(int32_t ring) const { return m_centreColumn[ring]; }
    int32_t RingRow(int32_t ring) const { return m_centreRow[ring]; }

  private:
    int32_t m_columns, m_rows, m_width, m_height, m_ringCount, m_profileLength, m_speed, m_waves;
    float m_amplitude;
    std::vector<Node> m_nodes;
    std::vector<Pair> m_output;
    std::vector<Direction> m_directions;
    std::vector<float> m_profile;
    std::vector<int32_t> m_centreColumn, m_centreRow, m_radius, m_maxRadius;
    int32_t m_diagonal = 0;
};

} // namespace Zarngen
