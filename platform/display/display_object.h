// Reference-counted base of every object the display layer hands out.
#pragma once

#include <cstdint>

#include "platform/display/display_types.h"

namespace platform {

class Object {
  public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Adds a reference; answers the new count.
    virtual std::uint32_t AddRef();
    // Drops a reference and destroys the object at 0; answers the new count.
    virtual std::uint32_t Release();
    // Answers another interface of the object (with a reference) or
    // ErrNoInterface; *out is null on failure.
    virtual Result QueryInterface(const Guid& iid, void** out);

    std::uint32_t ReferenceCount() const { return references_; }

    // Number of layer objects alive in the process (for leak checks).
    static int LiveObjects();

  protected:
    virtual ~Object();
    // True when the test configuration refuses this interface.
    static bool InterfaceRefused(const Guid& iid);

  private:
    std::uint32_t references_ = 1;
};

} // namespace platform
