// Reference counting and the live-object count of the display layer.
#include "platform/display/display_object.h"

#include <algorithm>

#include "platform/display/display_config.h"

namespace platform {

namespace {
int liveObjects = 0;
}

Object::Object() {
    ++liveObjects;
}
Object::~Object() {
    --liveObjects;
}

std::uint32_t Object::AddRef() {
    return ++references_;
}

std::uint32_t Object::Release() {
    // Without this check the unsigned count would wrap from 0 to 4294967295.
    if (references_ == 0) return 0;
    // Kept in a local because the member is gone once the object deletes itself.
    const std::uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
}

Result Object::QueryInterface(const Guid&, void** out) {
    if (out) *out = nullptr;
    return ErrNoInterface;
}

int Object::LiveObjects() {
    return liveObjects;
}

// Reads the list on each call, so a configuration change also affects objects already alive.
bool Object::InterfaceRefused(const Guid& iid) {
    const auto& refused = DisplayConfiguration().refusedInterfaces;
    return std::find(refused.begin(), refused.end(), iid) != refused.end();
}

} // namespace platform
