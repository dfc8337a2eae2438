// The default machine of the start-up probes.
#include "platform/display/system_environment.h"

#include <cctype>

#include "platform/display/display_object.h"
#include "platform/display/draw_object.h"

namespace platform {

// Answers the start-up probes from configuration flags instead of the real system. A probe gets a
// module handle by name, passes it to the export lookup and casts the result back to the real
// signature before calling it. The handles point at two static records, so they stay valid across
// a reset. Library loads and component initialisations are merely counted, and creating a
// component needs a positive initialisation count.
struct Module {
    const char* name;
    bool display;
};

namespace {

Module displayModule{"DDRAW.DLL", true};
Module inputModule{"DINPUT.DLL", false};

bool SameName(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    // Both strings must end together: "DDRAW" leaves the loop at i = 5 with b[5] still '.', so a
    // mere prefix does not match.
    return i == a.size() && !b[i];
}

// The input layer creates its objects itself; the export only has to exist.
Result InputCreateUnavailable() {
    return ErrNotImplemented;
}

// The music component: created and released, never used.
class MusicComponent : public Object {};

} // namespace

SystemEnvironment& Environment() {
    static SystemEnvironment environment;
    return environment;
}

void ResetEnvironment() {
    Environment() = SystemEnvironment{};
}

bool SystemEnvironment::GetVersion(OsVersionInfo* info) {
    // The caller must set size to 148 beforehand; on refusal the record is left untouched.
    if (!info || info->size != OsVersionInfoSize || !config.versionQueryWorks) return false;
    *info = OsVersionInfo{};
    info->majorVersion = config.majorVersion;
    info->minorVersion = config.minorVersion;
    info->buildNumber = 2600;
    info->platformId = config.platformId;
    return true;
}

ModuleHandle SystemEnvironment::LoadLibrary(const std::string& name) {
    ModuleHandle m = nullptr;
    if (SameName(name, displayModule.name) && config.displayLibrary) m = &displayModule;
    if (SameName(name, inputModule.name) && config.inputLibrary) m = &inputModule;
    // Loading the same library twice counts twice, so each successful load needs its own
    // FreeLibrary. An absent library changes nothing.
    if (m) ++loaded_;
    return m;
}

ModuleHandle SystemEnvironment::FindLoadedModule(const std::string& name) {
    if (SameName(name, displayModule.name) && config.displayLibrary && config.displayLibraryLoaded)
        return &displayModule;
    return nullptr;
}

bool SystemEnvironment::FreeLibrary(ModuleHandle module) {
    // One count serves both libraries, and it is kept from going below zero.
    if (!module || loaded_ == 0) return false;
    --loaded_;
    return true;
}

ExportProc SystemEnvironment::FindExport(ModuleHandle module, const std::string& name) {
    if (module == &displayModule) {
        if (name == "DirectDrawCreate" && config.drawCreateExport)
            return reinterpret_cast<ExportProc>(&CreateDrawObject);
        if (name == "DirectDrawCreateEx" && config.drawCreateExExport)
            return reinterpret_cast<ExportProc>(&CreateDrawObjectEx);
        if (name == "DirectDrawEnumerateExA" && config.enumerateExExport)
            return reinterpret_cast<ExportProc>(&EnumerateDriversEx);
        if (name == "DirectDrawEnumerateA" && config.enumerateExport)
            return reinterpret_cast<ExportProc>(&EnumerateDrivers);
    }
    if (module == &inputModule && name == "DirectInputCreateA" && config.inputCreateExport)
        return reinterpret_cast<ExportProc>(&InputCreateUnavailable);
    // An export switched off in the configuration looks just like an unknown name.
    return nullptr;
}

Result SystemEnvironment::InitializeComponents() {
    ++componentInits_;
    return ResultOk;
}

void SystemEnvironment::UninitializeComponents() {
    if (componentInits_ > 0) --componentInits_;
}

Result SystemEnvironment::CreateComponent(const Guid& componentClass, const Guid& iid, void** out) {
    if (!out) return ErrInvalidParams;
    *out = nullptr;
    // From here on the caller's pointer is already null, so a failure cannot leave a stale object
    // behind. On success the caller owns the new object.
    if (componentInits_ == 0) return ErrNotInitialized;
    if (!(componentClass == iid::MusicClass) || !(iid == iid::Music) || !config.musicComponent)
        return 0x80040154; // class not registered
    *out = new MusicComponent();
    return ResultOk;
}

} // namespace platform
