// TEMPORARY stand-in until the math branch lands.
#pragma once
namespace Zarngen {
struct CVector3 {
    float x, y, z;
    CVector3& Set(float ax, float ay, float az) { x = ax; y = ay; z = az; return *this; }
};
}
