// The installer program: options, the payload of its own file and the host
// that shows the dialogs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "patcher/patch_dialog.h"

namespace vorlpatch {

struct PatchOptions {
    bool headless = false;
    bool acceptLicence = false;
    std::optional<std::filesystem::path> target;
    // The file that carries the payload: the running program.
    std::filesystem::path self = "/proc/self/exe";
};

// Parses the command line (without the program name); false with a usage
// text in `error`.
bool ParsePatchOptions(const std::vector<std::string>& args, PatchOptions* options, std::string* error);

class CPatchApp {
  public:
    explicit CPatchApp(PatchOptions options) : m_options(std::move(options)) {}
    // Runs the main dialog to its end; 0 as the program never runs a message
    // loop of its own. The outcome is the exit status.
    bool InitInstance();
    int ExitCode() const { return m_exitCode; }

  private:
    PatchOptions m_options;
    int m_exitCode = static_cast<int>(PatchOutcome::Failed);
};

// The whole program.
int RunVorlpatch(int argc, char** argv);

} // namespace vorlpatch
