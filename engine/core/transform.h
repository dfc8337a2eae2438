// TEMPORARY stand-in until the math branch lands.
#pragma once
#include "engine/core/quaternion.h"
#include "engine/core/vector3.h"
namespace Zarngen {
class CTransform {
public:
    CQuaternion localRotation; CVector3 localPosition{0, 0, 0}; float localScale = 1;
    CTransform* parent = nullptr;
    void SetRotation(const CTransform&, const CQuaternion& q) { localRotation = q; }
    void SetPosition(const CTransform&, const CVector3& v) { localPosition = v; }
    void SetScale(const CTransform&, const float& s) { localScale = s; }
    CQuaternion& GetRotation(CQuaternion& r, const CTransform&) { r = localRotation; return r; }
    CVector3& GetPosition(CVector3& r, const CTransform&) { r = localPosition; return r; }
    float& GetScale(float& r, const CTransform&) { r = localScale; return r; }
    CTransform* Parent() const { return parent; }
};
inline CTransform g_root;
inline CTransform* RootTransform = &g_root;
}
