// Picking the display driver, its 3D device and a depth format by name, as the game's set-up does,
// for the tests and benchmarks that open a game window.
#pragma once

#include <string>

#include "engine/core/direct3d.h"
#include "engine/core/direct_draw.h"
#include "engine/core/dx_registry.h"
#include "engine/image/pixel_format.h"

namespace Zarngen::test {

// The first driver of that name, then its first device of that name; false when either is missing.
inline bool SelectDevices(const std::string& driverName, const std::string& deviceName) {
    for (auto it = CDirectDraw::DriversBegin(); it != CDirectDraw::DriversEnd(); ++it) {
        if (it->name != driverName) continue;
        CDirectDraw::Driver(*it);
        for (auto& d : DirectXRegistry.DeviceList) {
            if (d.name == deviceName) {
                CDirect3D::SetDevice(d);
                return true;
            }
        }
        return false;
    }
    return false;
}

// The depth format of the selected device with the most depth bits and no stencil bits.
inline CPixelFormat BestDepthFormat() {
    CPixelFormat best;
    for (const CPixelFormat& f : DirectXRegistry.ZBufferFormatList)
        if (MaskBitCount(f.maskA) > MaskBitCount(best.maskA) && MaskBitCount(f.maskR) == 0) best = f;
    return best;
}

} // namespace Zarngen::test
