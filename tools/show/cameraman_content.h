// The cameraman's lamp mount in the show's "CAM1A" model.
#pragma once

#include <string>

#include "engine/scene/scene_db.h"

namespace BraskShow {

// The sub-object "torche" on the head of the model named "CAM1A"; other models are left alone.
void AddCameramanTorch(const std::string& modelName, Zarngen::CSceneDb& scene);

} // namespace BraskShow
