// Keyframe curve: bake, advance and evaluate.
#include "game/session/key_curve.h"

#include <cstddef>

namespace Brask {

CKeyCurve::CKeyCurve(int components) : m_components(components > 0 ? components : 0) {}

int CKeyCurve::AddKey(const float* values, float time) {
    // A baked curve takes no more keys; the count comes back unchanged.
    if (m_baked) return m_keyCount;
    m_keys.push_back(Key{time, std::vector<float>(values, values + m_components)});
    m_keyCount = static_cast<int>(m_keys.size());
    return m_keyCount;
}

void CKeyCurve::Bake() {
    if (m_baked) return;
    const int n = m_keyCount;
    const int c = m_components;
    m_segments.assign(static_cast<std::size_t>(n), SegmentEntry{});
    m_data.assign(static_cast<std::size_t>(n) * c, KeyData{});
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < c; ++j)
            m_data[static_cast<std::size_t>(i) * c + j].value = m_keys[i].values[j];
    // There are n entries but only n - 1 segments; the last entry keeps a zero duration and
    // Advance never enters it.
    for (int i = 0; i + 1 < n; ++i)
        m_segments[i].duration = m_keys[i + 1].time - m_keys[i].time;
    for (int i = 0; i < n; ++i) {
        // An end key stands in for its missing neighbour. With keys at times 0, 1, 3 and values 0,
        // 2, 8, the middle key has a span of 3 and a delta of 8, giving tangents of 2.67 in and
        // 5.33 out. They are already scaled to their segments' lengths, so Evaluate uses them
        // without the duration.
        const int p = i > 0 ? i - 1 : i;
        const int q = i + 1 < n ? i + 1 : i;
        const float span = m_keys[q].time - m_keys[p].time;
        // Keys at one time (or a single key) have no spacing: flat tangents.
        const float wIn = span > 0.0f ? (m_keys[i].time - m_keys[p].time) / span : 0.0f;
        const float wOut = span > 0.0f ? (m_keys[q].time - m_keys[i].time) / span : 0.0f;
        for (int j = 0; j < c; ++j) {
            const float delta = m_keys[q].values[j] - m_keys[p].values[j];
            KeyData& d = m_data[static_cast<std::size_t>(i) * c + j];
            d.in = wIn * delta;
            d.out = wOut * delta;
        }
    }
    m_keys.clear();
    m_keys.shrink_to_fit();
    m_segment = 0;
    m_baked = true;
}

void CKeyCurve::Advance(float dt) {
    if (!m_baked || m_keyCount < 2) return;
    SegmentEntry* s = &m_segments[m_segment];
    s->elapsed += dt;
    // The remainder carries into the next segment, so one large dt can pass several: with
    // durations 1 and 2, a dt of 1.5 ends 0.5 into the second.
    while (s->elapsed >= s->duration) {
        const float remainder = s->elapsed - s->duration;
        if (m_segment + 1 == m_keyCount - 1) {
            s->elapsed = s->duration; // the curve holds its last key
            return;
        }
        ++m_segment;
        s = &m_segments[m_segment];
        s->elapsed = remainder;
    }
}

void CKeyCurve::Evaluate(float* out) const {
    const int c = m_components;
    if (!m_baked || m_keyCount == 0) {
        for (int j = 0; j < c; ++j)
            out[j] = 0.0f;
        return;
    }
    if (m_keyCount == 1) {
        for (int j = 0; j < c; ++j)
            out[j] = m_data[j].value;
        return;
    }
    const SegmentEntry& s = m_segments[m_segment];
    // A zero-length segment stands at its end.
    const float u = s.duration > 0.0f ? s.elapsed / s.duration : 1.0f;
    const float u2 = u * u;
    // The Hermite weights: h00 and h01 sum to 1, and at u = 0.5 they are 0.5 each, with h10 0.125
    // and h11 -0.125.
    const float h01 = (3.0f - 2.0f * u) * u2;
    const float h00 = 1.0f - h01;
    const float h10 = u * (1.0f - u) * (1.0f - u);
    const float h11 = -u2 * (1.0f - u);
    const KeyData* a = &m_data[static_cast<std::size_t>(m_segment) * c];
    const KeyData* b = a + c;
    for (int j = 0; j < c; ++j)
        out[j] = h00 * a[j].value + h01 * b[j].value + h10 * a[j].out + h11 * b[j].in;
}

} // namespace Brask
