// The cameraman's lamp mount.
#include "tools/show/cameraman_content.h"

namespace BraskShow {

void AddCameramanTorch(const std::string& modelName, Zarngen::CSceneDb& scene) {
    if (modelName != "CAM1A") return;
    Zarngen::DbNode torch;
    torch.name = "torche";
    torch.parentName = "Tete";
    // Beside the right eye, a little ahead of the face (the head bone stands 160 above the feet).
    torch.position = Zarngen::CVector3{-10.0f, -6.0f, 12.0f};
    torch.flags = 1;
    scene.nodes[torch.name] = torch;
}

} // namespace BraskShow
