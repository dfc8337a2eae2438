// The by-value vector helpers (Zarngen::geometry) used by the geometry sources; they live with CVector3.
#pragma once

#include "engine/core/vector3.h"
