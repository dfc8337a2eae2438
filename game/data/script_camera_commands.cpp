// Script commands on the TV cameras, the views, camera cuts and the cameraman.
#include <algorithm>

#include "engine/core/debug_trace.h"
#include "game/data/script_commands.h"
#include "game/data/script_interpreter.h"
#include "game/session/followers.h"
#include "game/view/camera_cuts.h"
#include "game/view/cameraman.h"
#include "game/view/cameras.h"
#include "game/view/view_rows.h"

namespace Brask {

namespace {

// Lower limit for the near plane. The two script commands apply it, SetNear itself does not.
constexpr float MIN_NEAR = 1.1f;

// A bad number is traced and the command then does nothing, so the script runs on. The message
// reads the running script's name, so this may be called only while a script is current.
bool CameraOk(std::int32_t camera) {
    if (camera >= 0 && camera < MAX_CAMERAS) return true;
    Zarngen::TraceMessage("Script %s: camera %d outside 0 to %d\n", CurrentScript->Name, camera,
                          MAX_CAMERAS - 1);
    return false;
}

bool ViewOk(std::int32_t view) {
    if (view >= 0 && view < MAX_VIEW_ROWS) return true;
    Zarngen::TraceMessage("Script %s: view %d outside 0 to %d\n", CurrentScript->Name, view,
                          MAX_VIEW_ROWS - 1);
    return false;
}

// The distance is kept twice, in the camera's row and in the engine camera, and both have to
// change together. The index is not checked here.
void SetNear(int camera, float nearPlane) {
    TabCamera[camera].nearPlane = nearPlane;
    TabCamera[camera].camera.SetNear(nearPlane);
}

void SetFar(int camera, float farPlane) {
    TabCamera[camera].farPlane = farPlane;
    TabCamera[camera].camera.SetFar(farPlane);
}

// All operands are read before the camera is checked, so a refused camera still leaves the script
// at its next instruction. Each read has its own statement because the order of reads must follow
// the order of the operands.
int CmdPlaceCamera() {
    const std::int32_t camera = ScriptReadInt();
    const float x = ScriptReadValue();
    const float y = ScriptReadValue();
    const float z = ScriptReadValue();
    const float lx = ScriptReadValue();
    const float ly = ScriptReadValue();
    const float lz = ScriptReadValue();
    if (CameraOk(camera)) SetupStaticCamera(camera, {x, y, z}, {lx, ly, lz}, 0);
    return 0;
}

int CmdCameraFollowOwner() {
    const std::int32_t camera = ScriptReadInt();
    if (CameraOk(camera)) SetCameraTarget(camera, OwnerIndex);
    return 0;
}

int CmdCameraGlideTo() {
    const std::int32_t camera = ScriptReadInt();
    const float x = ScriptReadValue();
    const float y = ScriptReadValue();
    const float z = ScriptReadValue();
    if (CameraOk(camera)) SetCameraDestination(camera, x, y, z);
    return 0;
}

int CmdWaitCamera() {
    const std::int32_t camera = ScriptReadInt();
    // A camera outside the table counts as arrived; otherwise the script would wait on it forever.
    if (!CameraOk(camera) || HasCameraArrived(camera)) return 0;
    // Going back to the start of the instruction makes the script run this same command again when
    // it resumes, with its operands read anew.
    CurrentScript->ProgramCounter = CurrentScript->InstructionStart;
    ScriptYield = 1;
    return 1;
}

int CmdSetViewCamera() {
    const std::int32_t view = ScriptReadInt();
    const std::int32_t camera = ScriptReadInt();
    if (ViewOk(view) && CameraOk(camera)) SetViewRowCamera(view, camera);
    return 0;
}

int CmdSetViewState() {
    const std::int32_t view = ScriptReadInt();
    // Read as a bare word, while the view goes through the integer reader. The choice of reader
    // has to match the operand's layout in the script.
    const std::int32_t state = ScriptReadWord();
    if (ViewOk(view)) SetViewRowState(view, state);
    return 0;
}

int CmdCameraFollowTrajectory() {
    const std::int32_t trajectory = ScriptReadWord();
    const std::int32_t camera = ScriptReadInt();
    const std::int32_t passes = ScriptReadInt();
    // The call takes the passes before the camera, the reverse of their order in the script.
    if (CameraOk(camera)) StartFollowerFromScript(trajectory, passes, 1, camera, 1.0f);
    return 0;
}

int CmdSetCamerasFar() {
    const float farPlane = ScriptReadValue();
    for (int c = 0; c < MAX_CAMERAS; ++c)
        SetFar(c, farPlane);
    return 0;
}

int CmdSetCamerasNear() {
    // A script value of 0.5 becomes 1.1 for every camera.
    const float nearPlane = std::max(ScriptReadValue(), MIN_NEAR);
    for (int c = 0; c < MAX_CAMERAS; ++c)
        SetNear(c, nearPlane);
    return 0;
}

int CmdSetCameraFog() {
    const std::int32_t camera = ScriptReadInt();
    const float start = ScriptReadValue();
    const float end = ScriptReadValue();
    const std::int32_t red = ScriptReadInt();
    const std::int32_t green = ScriptReadInt();
    const std::int32_t blue = ScriptReadInt();
    // Red comes before the two distances in this call. The compiler would accept a swapped order,
    // since integers and floats convert into each other.
    if (CameraOk(camera)) SetCameraFog(camera, red, start, end, green, blue);
    return 0;
}

int CmdSetCameraFogFlag() {
    const std::int32_t camera = ScriptReadInt();
    const std::int32_t on = ScriptReadWord();
    if (!CameraOk(camera)) return 0;
    TabCamera[camera].fogOn = on;
    // Camera 0 takes over what is set on camera 1, here as in the near, far and fog commands for a
    // single camera. Setting camera 0 itself does not change camera 1.
    if (camera == 1) TabCamera[0].fogOn = on;
    return 0;
}

int CmdSetCameraNear() {
    const std::int32_t camera = ScriptReadInt();
    const float nearPlane = std::max(ScriptReadValue(), MIN_NEAR);
    if (!CameraOk(camera)) return 0;
    SetNear(camera, nearPlane);
    if (camera == 1) SetNear(0, nearPlane);
    return 0;
}

int CmdSetCameraFar() {
    const std::int32_t camera = ScriptReadInt();
    const float farPlane = ScriptReadValue();
    if (!CameraOk(camera)) return 0;
    SetFar(camera, farPlane);
    if (camera == 1) SetFar(0, farPlane);
    return 0;
}

int CmdSetCameramanValues() {
    Cameraman.scriptValue = ScriptReadWord();
    Cameraman.scriptValues[0] = ScriptReadValue();
    Cameraman.scriptValues[1] = ScriptReadValue();
    return 0;
}

int CmdCameraCut() {
    const std::int32_t camera = ScriptReadInt();
    const float seconds = ScriptReadValue();
    const std::int32_t lookedAt = ScriptReadWord();
    if (!CameraOk(camera)) return 0;
    // -1 is let through besides the indices of the table. The test comes before the cut starts, so
    // a refused character leaves the cameras as they are.
    if (lookedAt < -1 || lookedAt >= MAX_PERSO) {
        Zarngen::TraceMessage("Script %s: cut to character %d outside the table\n", CurrentScript->Name,
                              lookedAt);
        return 0;
    }
    StartCameraCut(camera, lookedAt, seconds);
    return 0;
}

int CmdEndCameraCut() {
    EndCameraCut();
    return 0;
}

int CmdGetViewCamera() {
    const std::int32_t view = ScriptReadInt();
    if (ViewOk(view)) {
        ScriptStoreResult(TabMonitor[view].camera);
    } else {
        // The result operand is two words, a kind and a variable index. They are read and dropped
        // here so that the next instruction is found; the variable keeps its old value.
        ScriptReadWord();
        ScriptReadWord();
    }
    return 0;
}

// Limits a component to 8 bits so that it cannot spill into its neighbour in the packed colour.
// The comparison is unsigned, so 300 and -1 both give 255.
std::uint32_t FogComponent(std::int32_t value) {
    return std::min<std::uint32_t>(static_cast<std::uint32_t>(value), 255u);
}

} // namespace

void SetCameraFog(int camera, std::int32_t red, float start, float end, std::int32_t green,
                  std::int32_t blue) {
    // Checked again without a trace, because this function can also be called from outside the
    // script commands.
    if (camera < 0 || camera >= MAX_CAMERAS) return;
    // Packed as alpha, red, green, blue from the top byte down, with full alpha: 255, 128, 0 gives
    // 0xFFFF8000.
    const std::uint32_t colour =
        0xFF000000u | FogComponent(red) << 16 | FogComponent(green) << 8 | FogComponent(blue);
    // Camera 1 gives the pair 1 and 0; camera 3 gives 3 and -1, and the -1 is skipped. Whether fog
    // is on is a separate field and stays unchanged.
    for (int c : {camera, camera == 1 ? 0 : -1}) {
        if (c < 0) continue;
        TabCamera[c].fogStart = start;
        TabCamera[c].fogEnd = end;
        TabCamera[c].fogColour = colour;
    }
}

void RegisterCameraCommands() {
    // These numbers stand in the compiled scripts, so changing one changes what existing scripts
    // do. Each handler has to read exactly the operands that its opcode carries.
    const std::pair<std::int32_t, ScriptCommand> commands[] = {
        {58, CmdPlaceCamera},
        {59, CmdCameraFollowOwner},
        {60, CmdCameraGlideTo},
        {61, CmdWaitCamera},
        {62, CmdSetViewCamera},
        {63, CmdSetViewState},
        {74, CmdCameraFollowTrajectory},
        {146, CmdSetCamerasFar},
        {147, CmdSetCamerasNear},
        {161, CmdSetCameraFog},
        {162, CmdSetCameraFogFlag},
        {163, CmdSetCameraNear},
        {164, CmdSetCameraFar},
        {165, CmdSetCameramanValues},
        {170, CmdCameraCut},
        {171, CmdEndCameraCut},
        {174, CmdGetViewCamera},
    };
    for (const auto& [opcode, command] : commands)
        RegisterScriptCommand(opcode, command);
}

} // namespace Brask
