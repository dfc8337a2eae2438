/*
 * Reads and writes camera and light records as a fixed run of fields, two strings first. With no
 * version word to branch on, each reader and its writer must keep the same fields in the same
 * order, and a field added or moved would shift everything after it in existing files.
 */
#include "engine/scene/db_camera.h"

namespace Zarngen {

// Values are stored as they come, with no range check or clamping, so nearPlane may be below what
// the camera later accepts.
void ReadDbCamera(std::istream& in, DbCamera& c) {
    ReadDbString(in, c.name);
    ReadDbString(in, c.secondName);
    ReadValue(in, c.rotation);
    ReadValue(in, c.position);
    ReadValue(in, c.fieldOfView);
    ReadValue(in, c.nearPlane);
    ReadValue(in, c.farPlane);
    ReadValue(in, c.value);
}

void WriteDbCamera(std::ostream& out, const DbCamera& c) {
    WriteDbString(out, c.name);
    WriteDbString(out, c.secondName);
    WriteValue(out, c.rotation);
    WriteValue(out, c.position);
    WriteValue(out, c.fieldOfView);
    WriteValue(out, c.nearPlane);
    WriteValue(out, c.farPlane);
    WriteValue(out, c.value);
}

// Colours stay packed and flags stay in the file's bit layout, so WriteDbLight can put back the
// same words.
void ReadDbLight(std::istream& in, DbLight& l) {
    ReadDbString(in, l.name);
    ReadDbString(in, l.secondName);
    ReadValue(in, l.rotation);
    ReadValue(in, l.position);
    ReadValue(in, l.ambient);
    ReadValue(in, l.diffuse);
    ReadValue(in, l.specular);
    ReadValue(in, l.range);
    ReadValue(in, l.attenuation1);
    ReadValue(in, l.attenuation2);
    ReadValue(in, l.spotAngle);
    ReadValue(in, l.intensity);
    ReadValue(in, l.flags);
}

void WriteDbLight(std::ostream& out, const DbLight& l) {
    WriteDbString(out, l.name);
    WriteDbString(out, l.secondName);
    WriteValue(out, l.rotation);
    WriteValue(out, l.position);
    WriteValue(out, l.ambient);
    WriteValue(out, l.diffuse);
    WriteValue(out, l.specular);
    WriteValue(out, l.range);
    WriteValue(out, l.attenuation1);
    WriteValue(out, l.attenuation2);
    WriteValue(out, l.spotAngle);
    WriteValue(out, l.intensity);
    WriteValue(out, l.flags);
}

} // namespace Zarngen
