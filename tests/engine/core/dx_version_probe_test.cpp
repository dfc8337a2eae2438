// The DirectX version probe on scripted machines.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/dx_registry.h"
#include "engine/core/dx_version_probe.h"
#include "platform/display/display_config.h"
#include "platform/display/display_object.h"
#include "platform/display/system_environment.h"

using namespace Zarngen;

namespace {

// One scripted machine: the script alters the fake environment after a reset, and the two numbers
// are the answers the probe must then write. A version of 0 means that the probe found no usable
// version.
struct Case {
    const char* what;
    std::function<void()> script;
    uint32_t version;
    uint32_t platformId;
};

} // namespace

TEST(DirectXVersionProbe, AnswersAtTheFirstMissingStep) {
    using platform::DisplayConfiguration;
    using platform::Environment;
    // Each expected version marks how far the probe got. Refusing Surface3 leaves 0x0300, refusing
    // Surface4 leaves 0x0500 and dropping the music component leaves 0x0600, while the default
    // machine reaches 0x0700. A refused cooperative level or primary surface gives version 0, yet
    // the platform id is still reported.
    const Case cases[] = {
        {"the default machine", [] {}, 0x0700, 2},
        {"no version", [] { Environment().config.versionQueryWorks = false; }, 0, 0},
        {"NT 3", [] { Environment().config.majorVersion = 3; }, 0, 2},
        {"NT 4 with input", [] { Environment().config.majorVersion = 4; }, 0x0300, 2},
        {"NT 4 without the input library",
         [] {
             // Major version 4 with input answers 0x0300 in the row above, so taking the input
             // library away as well must lower the answer to 0x0200.
             Environment().config.majorVersion = 4;
             Environment().config.inputLibrary = false;
         },
         0x0200, 2},
        {"NT 4 without the input export",
         [] {
             Environment().config.majorVersion = 4;
             Environment().config.inputCreateExport = false;
         },
         0x0200, 2},
        {"consumer line", [] { Environment().config.platformId = platform::PlatformConsumer; }, 0x0700, 1},
        {"no display library", [] { Environment().config.displayLibrary = false; }, 0, 0},
        {"no creation export", [] { Environment().config.drawCreateExport = false; }, 0, 0},
        {"creation fails", [] { DisplayConfiguration().createResult = platform::ErrGeneric; }, 0, 0},
        {"no second interface", [] { DisplayConfiguration().refusedInterfaces = {platform::iid::Draw2}; },
         0x0100, 2},
        {"no input library", [] { Environment().config.inputLibrary = false; }, 0x0200, 2},
        {"cooperative level refused",
         [] { DisplayConfiguration().cooperativeLevelResult = platform::ErrGeneric; }, 0, 2},
        {"primary refused",
         [] {
             // The hook answers in place of surface creation, so the probe gets a display object
             // but no primary surface.
             DisplayConfiguration().createSurfaceHook = [](const platform::SurfaceDesc&) {
                 return platform::ErrOutOfMemory;
             };
         },
         0, 2},
        {"no third surface interface",
         [] { DisplayConfiguration().refusedInterfaces = {platform::iid::Surface3}; }, 0x0300, 2},
        {"no fourth surface interface",
         [] { DisplayConfiguration().refusedInterfaces = {platform::iid::Surface4}; }, 0x0500, 2},
        {"no music component", [] { Environment().config.musicComponent = false; }, 0x0600, 2},
        {"no extended creation", [] { Environment().config.drawCreateExExport = false; }, 0x0601, 2},
        {"extended creation refuses the interface",
         [] { DisplayConfiguration().refusedInterfaces = {platform::iid::Draw7}; }, 0x0601, 2},
    };
    for (const Case& c : cases) {
        // Scripts change shared global state, so both layers are reset before each row. Otherwise
        // one row's missing library would carry over into the next.
        platform::ResetDisplayConfiguration();
        platform::ResetEnvironment();
        c.script();
        // Counted after the script and just before the probe, so that a difference below can come
        // only from objects the probe left alive.
        const int live = platform::Object::LiveObjects();
        // The filler values differ from every expected answer, so a row expecting 0 passes only if
        // the probe really wrote the 0.
        uint32_t version = 0xDEAD, platformId = 0xDEAD;
        DirectXVersionProbe(version, platformId);
        EXPECT_EQ(version, c.version) << c.what;
        EXPECT_EQ(platformId, c.platformId) << c.what;
        EXPECT_EQ(platform::Object::LiveObjects(), live) << c.what << ": objects left behind";
        EXPECT_EQ(Environment().LoadedLibraries(), 0) << c.what << ": libraries left loaded";
        EXPECT_EQ(Environment().ComponentInitializations(), 0) << c.what;
    }
    platform::ResetDisplayConfiguration();
    platform::ResetEnvironment();
}

TEST(DirectXVersionProbe, StartUpWritesTheRegistryWords) {
    platform::ResetDisplayConfiguration();
    platform::ResetEnvironment();
    // Cleared first so that values left by an earlier start-up cannot satisfy the checks below.
    DirectXRegistry.directXVersion = 0;
    DirectXRegistry.directXPlatform = 0;
    GetDirectXVersion();
    EXPECT_EQ(DirectXRegistry.directXVersion, 0x0700u);
    EXPECT_EQ(DirectXRegistry.directXPlatform, 2u);
}
