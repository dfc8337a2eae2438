// The DirectX version probe: libraries, exports and the interfaces each
// version introduced, asked in order until one is missing.
#include "engine/core/dx_version_probe.h"

#include "engine/core/dx_registry.h"
#include "platform/display/display_object.h"
#include "platform/display/draw_object.h"
#include "platform/display/system_environment.h"
#include "platform/system/debug_output.h"

namespace Zarngen {

namespace {

// What the probe obtained; all of it goes when the probe answers.
struct ProbeHoldings {
    platform::SystemEnvironment& env;
    platform::ModuleHandle displayLibrary = nullptr;
    platform::ModuleHandle inputLibrary = nullptr;
    platform::DrawObject* draw = nullptr;
    platform::DrawObject* draw2 = nullptr;
    platform::Surface* primary = nullptr;
    platform::Surface* surface3 = nullptr;
    platform::Surface* surface4 = nullptr;

    // Runs on every return from the probe. Interfaces go before the libraries, because their
    // Release code lives in the loaded DLL; unloading it first would make those calls jump into
    // unmapped memory.
    ~ProbeHoldings() {
        if (surface4) surface4->Release();
        if (surface3) surface3->Release();
        if (primary) primary->Release();
        if (draw2) draw2->Release();
        if (draw) draw->Release();
        if (inputLibrary) env.FreeLibrary(inputLibrary);
        if (displayLibrary) env.FreeLibrary(displayLibrary);
    }
};

// True when the input library and its creation export exist.
bool InputPresent(ProbeHoldings& held) {
    // Stored in the holdings before the export is checked, so the library is freed even when the
    // check fails. The holdings come by reference, since a copy's destructor would release
    // everything a second time.
    held.inputLibrary = held.env.LoadLibrary("DINPUT.DLL");
    if (!held.inputLibrary) {
        platform::DebugOutput("Couldn't LoadLibrary DInput\r\n");
        return false;
    }
    if (!held.env.FindExport(held.inputLibrary, "DirectInputCreateA")) {
        platform::DebugOutput("Couldn't GetProcAddress DInputCreate\r\n");
        return false;
    }
    return true;
}

} // namespace

void DirectXVersionProbe(uint32_t& version, uint32_t& platformId) {
    // Both answers are set before the first test, so each early return leaves defined values. From
    // here the version is raised only after a step has passed, and a return reports the last level
    // reached.
    version = 0;
    platformId = DXPLATFORM_UNKNOWN;
    ProbeHoldings held{platform::Environment()};
    platform::SystemEnvironment& env = held.env;

    platform::OsVersionInfo os;
    os.size = platform::OsVersionInfoSize;
    if (!env.GetVersion(&os)) return;
    if (os.platformId == platform::PlatformNt) {
        platformId = DXPLATFORM_NT;
        // NT before version 4 answers version 0 with the NT platform.
        if (os.majorVersion < 4) return;
        // NT 4 is judged without loading the display library: 0x0300 when the input library and
        // its export are present, otherwise 0x0200.
        if (os.majorVersion == 4) {
            version = 0x0200;
            if (InputPresent(held)) version = 0x0300;
            return;
        }
    } else {
        platformId = DXPLATFORM_WINDOWS;
    }

    held.displayLibrary = env.LoadLibrary("DDRAW.DLL");
    if (!held.displayLibrary) {
        // Without a usable DirectDraw the platform found above is withdrawn as well.
        platformId = DXPLATFORM_UNKNOWN;
        return;
    }
    auto create =
        reinterpret_cast<platform::DrawCreateProc>(env.FindExport(held.displayLibrary, "DirectDrawCreate"));
    if (!create) {
        platformId = DXPLATFORM_UNKNOWN;
        platform::DebugOutput("Couldn't LoadLibrary DDraw\r\n");
        return;
    }
    if (create(nullptr, &held.draw, nullptr) != platform::ResultOk) {
        // Set to null so that the destructor does not release a pointer from a failed call.
        held.draw = nullptr;
        platformId = DXPLATFORM_UNKNOWN;
        platform::DebugOutput("Couldn't create DDraw\r\n");
        return;
    }

    version = 0x0100;
    void* object = nullptr;
    if (held.draw->QueryInterface(platform::iid::Draw2, &object) != platform::ResultOk) {
        platform::DebugOutput("Couldn't QI DDraw2\r\n");
        return;
    }
    held.draw2 = static_cast<platform::DrawObject*>(object);

    version = 0x0200;
    // InputPresent has already written its debug text, so the answer simply stays 0x0200.
    if (!InputPresent(held)) return;

    version = 0x0300;
    if (held.draw2->SetCooperativeLevel(nullptr, platform::coop::Normal) != platform::ResultOk) {
        // A failure here, or in creating the primary surface, resets the version to 0 instead of
        // keeping 0x0300; the platform is kept.
        version = 0;
        platform::DebugOutput("Couldn't Set coop level\r\n");
        return;
    }
    platform::SurfaceDesc desc;
    desc.size = platform::OldSurfaceDescSize;
    desc.flags = platform::sd::Caps;
    desc.caps.caps = platform::caps::PrimarySurface;
    if (held.draw2->CreateSurface(&desc, &held.primary, nullptr) != platform::ResultOk) {
        held.primary = nullptr;
        version = 0;
        platform::DebugOutput("Couldn't CreateSurface\r\n");
        return;
    }
    // From here on a missing interface just ends the climb. Without Surface3 the answer stays
    // 0x0300, and with it the next level is 0x0500, so 0x0400 is not answered.
    if (held.primary->QueryInterface(platform::iid::Surface3, &object) != platform::ResultOk) return;
    held.surface3 = static_cast<platform::Surface*>(object);

    version = 0x0500;
    if (held.primary->QueryInterface(platform::iid::Surface4, &object) != platform::ResultOk) return;
    held.surface4 = static_cast<platform::Surface*>(object);

    version = 0x0600;
    // Paired with UninitializeComponents on both the failing and the passing path below.
    env.InitializeComponents();
    void* music = nullptr;
    if (env.CreateComponent(platform::iid::MusicClass, platform::iid::Music, &music) != platform::ResultOk) {
        env.UninitializeComponents();
        platform::DebugOutput("Couldn't create CLSID_DirectMusic\r\n");
        return;
    }
    // The music object must go before the component library is shut down.
    static_cast<platform::Object*>(music)->Release();

    version = 0x0601;
    env.UninitializeComponents();
    // Looked up by name at run time, so a display library without this export still gives 0x0601.
    // The library is still loaded because the holdings keep it.
    auto createEx = reinterpret_cast<platform::DrawCreateExProc>(
        env.FindExport(held.displayLibrary, "DirectDrawCreateEx"));
    if (createEx) {
        void* draw7 = nullptr;
        if (createEx(nullptr, &draw7, platform::iid::Draw7, nullptr) == platform::ResultOk) {
            version = 0x0700;
            // This object is not in the holdings, so it is released on the spot.
            static_cast<platform::DrawObject*>(draw7)->Release();
        }
    }
}

void GetDirectXVersion() {
    // The registry's own words are passed by reference, so a repeated probe clears them first and
    // then raises them step by step.
    DirectXVersionProbe(DirectXRegistry.directXVersion, DirectXRegistry.directXPlatform);
}

} // namespace Zarngen
