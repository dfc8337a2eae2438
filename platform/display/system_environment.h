// The small view of the machine that start-up probes read before any
// backend exists: the operating-system version, libraries and their exports,
// and component creation. By default it answers as a machine whose display
// and input libraries are present and complete; tests script other answers
// through the configuration.
#pragma once

#include <cstdint>
#include <string>

#include "platform/display/display_types.h"

namespace platform {

// Operating-system version (148 bytes in the original layout).
struct OsVersionInfo {
    std::uint32_t size = 148;
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t buildNumber = 0;
    std::uint32_t platformId = 0; // 1 the consumer line, 2 the NT line
    char servicePack[128] = {};
};
constexpr std::uint32_t OsVersionInfoSize = 148;
constexpr std::uint32_t PlatformConsumer = 1;
constexpr std::uint32_t PlatformNt = 2;

struct Module;
using ModuleHandle = Module*;
using ExportProc = void (*)();

// Export signatures of the display library.
class DrawObject;
using DrawCreateProc = Result (*)(const Guid* driver, DrawObject** out, void* outer);
using DrawCreateExProc = Result (*)(const Guid* driver, void** out, const Guid& iid, void* outer);

struct EnvironmentConfig {
    bool versionQueryWorks = true;
    std::uint32_t platformId = PlatformNt;
    std::uint32_t majorVersion = 5;
    std::uint32_t minorVersion = 1;
    bool displayLibrary = true;       // "DDRAW.DLL" exists
    bool displayLibraryLoaded = true; // and is already loaded into the process
    bool drawCreateExport = true;     // "DirectDrawCreate"
    bool drawCreateExExport = true;   // "DirectDrawCreateEx"
    bool enumerateExExport = true;    // "DirectDrawEnumerateExA"
    bool enumerateExport = true;      // "DirectDrawEnumerateA"
    bool inputLibrary = true;         // "DINPUT.DLL"
    bool inputCreateExport = true;    // "DirectInputCreateA"
    bool musicComponent = true;       // the music component can be created
};

class SystemEnvironment {
  public:
    EnvironmentConfig config;

    // False when the version cannot be read.
    bool GetVersion(OsVersionInfo* info);
    // Loads a library by name (letter case ignored); null when it is absent.
    ModuleHandle LoadLibrary(const std::string& name);
    // A library already loaded into the process, without loading it.
    ModuleHandle FindLoadedModule(const std::string& name);
    bool FreeLibrary(ModuleHandle module);
    // The named export of a library, or null.
    ExportProc FindExport(ModuleHandle module, const std::string& name);
    Result InitializeComponents();
    void UninitializeComponents();
    Result CreateComponent(const Guid& componentClass, const Guid& iid, void** out);

    // Libraries loaded through LoadLibrary and not freed yet.
    int LoadedLibraries() const { return loaded_; }
    // Component initialisations not undone yet.
    int ComponentInitializations() const { return componentInits_; }

  private:
    int loaded_ = 0;
    int componentInits_ = 0;
};

// The environment of the process.
SystemEnvironment& Environment();
// Back to the default machine and counts.
void ResetEnvironment();

} // namespace platform
