// A keyframe curve of N float components: cubic Hermite segments with
// tangents weighted by the key spacing, advanced forward only.
#pragma once

#include <vector>

namespace Brask {

class CKeyCurve {
  public:
    explicit CKeyCurve(int components);
    CKeyCurve(const CKeyCurve&) = delete;
    CKeyCurve& operator=(const CKeyCurve&) = delete;

    // Appends a key (components values, copied); keys go in increasing time.
    // Returns the new key count.
    int AddKey(const float* values, float time);
    // Builds durations and tangents, frees the key list and puts the cursor
    // at the start.
    void Bake();
    void Advance(float dt);
    // The values at the cursor. One key holds its values; none gives zeros.
    void Evaluate(float* out) const;

    int KeyCount() const { return m_keyCount; }
    int Components() const { return m_components; }
    int Segment() const { return m_segment; }

  private:
    struct SegmentEntry {
        float duration = 0.0f;
        float elapsed = 0.0f;
    };
    struct KeyData {
        float value = 0.0f;
        float in = 0.0f;  // incoming tangent
        float out = 0.0f; // outgoing tangent
    };
    struct Key {
        float time;
        std::vector<float> values;
    };

    int m_keyCount = 0;
    int m_components;
    std::vector<Key> m_keys; // until baked
    std::vector<SegmentEntry> m_segments;
    std::vector<KeyData> m_data; // key-major
    int m_segment = 0;
    bool m_baked = false;
};

} // namespace Brask
