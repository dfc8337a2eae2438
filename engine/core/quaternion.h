// TEMPORARY stand-in until the math branch lands.
#pragma once
#include <cmath>
namespace Zarngen {
struct CQuaternion {
    float x = 0, y = 0, z = 0, w = 1;
    CQuaternion& Set(float ax, float ay, float az, float aw) { x = ax; y = ay; z = az; w = aw; return *this; }
    CQuaternion& Multiply(CQuaternion& r, const CQuaternion& o) const {
        CQuaternion t;
        t.x = w * o.x + x * o.w + y * o.z - z * o.y;
        t.y = w * o.y - x * o.z + y * o.w + z * o.x;
        t.z = w * o.z + x * o.y - y * o.x + z * o.w;
        t.w = w * o.w - x * o.x - y * o.y - z * o.z;
        r = t; return r;
    }
    static CQuaternion& Slerp(CQuaternion& r, const CQuaternion& a, const CQuaternion& b, float t) {
        float c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; bool neg = false;
        if (c < 0) { c = -c; neg = true; }
        float w1, w2;
        if (1 - c > 1.1920929e-7f) { float om = std::acos(c), s = std::sin(om); w1 = std::sin((1 - t) * om) / s; w2 = std::sin(t * om) / s; }
        else { w1 = 1 - t; w2 = t; }
        if (neg) w2 = -w2;
        CQuaternion q; q.x = w1 * a.x + w2 * b.x; q.y = w1 * a.y + w2 * b.y; q.z = w1 * a.z + w2 * b.z; q.w = w1 * a.w + w2 * b.w; r = q; return r;
    }
    static CQuaternion& Exp(CQuaternion& r, const CQuaternion& v) {
        float a = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); float s = a > 1.1920929e-7f ? std::sin(a) / a : 1.0f;
        CQuaternion q; q.x = s * v.x; q.y = s * v.y; q.z = s * v.z; q.w = std::cos(a); r = q; return r;
    }
    static CQuaternion& Log(CQuaternion& r, const CQuaternion& q) {
        float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z); float s = n > 0 ? std::atan2(n, q.w) / n : 0.0f;
        CQuaternion o; o.x = s * q.x; o.y = s * q.y; o.z = s * q.z; o.w = 0; r = o; return r;
    }
};
}
