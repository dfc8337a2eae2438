// TEMPORARY stand-in until the math branch lands.
#pragma once
#include "engine/core/vector3.h"
namespace Zarngen {
struct CMatrix3 { float m[3][3]; };
struct OrientedBox { CVector3 centre; float radius; CVector3 axis[3]; float halfExtent[3]; };
}
