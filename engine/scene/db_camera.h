// DbCamera and DbLight: the camera and light records of a .db file (no
// version word of their own).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/quaternion.h"
#include "engine/core/vector3.h"
#include "engine/scene/binary_writer.h"

namespace Zarngen {

struct DbCamera {
    std::string name;
    std::string secondName;
    CQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f}; // world space
    CVector3 position{0.0f, 0.0f, 0.0f};
    float fieldOfView = 0.0f; // radians
    float nearPlane = 0.0f;   // stored as read; the camera keeps at least 1.0
    float farPlane = 0.0f;
    std::uint32_t value = 1;
};

struct DbLight {
    std::string name;
    std::string secondName;
    CQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f}; // world space
    CVector3 position{0.0f, 0.0f, 0.0f};
    std::uint32_t ambient = 0; // packed 0xAARRGGBB
    std::uint32_t diffuse = 0;
    std::uint32_t specular = 0;
    float range = 0.0f;
    float attenuation1 = 0.0f;
    float attenuation2 = 0.0f;
    float spotAngle = 0.0f; // radians
    float intensity = 0.0f;
    std::uint32_t flags = 0; // file bit layout, remapped by ConvertLightRecord
};

void ReadDbCamera(std::istream& in, DbCamera& camera);
void WriteDbCamera(std::ostream& out, const DbCamera& camera);
void ReadDbLight(std::istream& in, DbLight& light);
void WriteDbLight(std::ostream& out, const DbLight& light);

} // namespace Zarngen
