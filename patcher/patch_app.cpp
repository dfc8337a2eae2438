/*
 * Turns the command line into options, reads the payload from the file named in them and runs the
 * main dialog on a terminal or window host. The payload is checked before a host exists, so
 * damaged data ends the run without a dialog. The dialog holds references to the payload and host,
 * which are therefore declared before it. The outcome becomes the process exit status.
 */
#include "patcher/patch_app.h"

#include <cstdio>
#include <iostream>

#include "patcher/console_host.h"
#include "patcher/window_host.h"
#include "platform/system/backend.h"
#include "platform/system/message_box.h"

namespace vorlpatch {

namespace {

constexpr const char* USAGE = "usage: vorlpatch [--headless] [--accept-licence] [--target DIR]";

void MessageToStandardError(const char* text, const char*, platform::MessageBoxIcon) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

} // namespace

bool ParsePatchOptions(const std::vector<std::string>& args, PatchOptions* options, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--headless") {
            options->headless = true;
        } else if (a == "--accept-licence") {
            options->acceptLicence = true;
        } else if (a == "--target" && i + 1 < args.size()) {
            // Takes the next argument whatever it looks like, and a later --target replaces an
            // earlier one. As the last argument, --target has no value and falls through to the
            // unknown argument error.
            options->target = args[++i];
        } else {
            *error = std::string("unknown argument \"") + a + "\"\n" + USAGE;
            return false;
        }
    }
    return true;
}

bool CPatchApp::InitInstance() {
    // The null backend selects the terminal host even without --headless.
    const bool headless = m_options.headless || platform::CurrentBackend() == platform::Backend::Null;
    // Headless, boxes become lines on standard error (unless a sink already takes them).
    platform::MessageBoxSink previous = nullptr;
    if (headless) {
        previous = platform::SetMessageBoxSink(MessageToStandardError);
        // Setting a sink is also how the current one is learned, so one found there goes straight
        // back.
        if (previous) platform::SetMessageBoxSink(previous);
    }

    CPatchPayload payload;
    if (!payload.ReadFile(m_options.self)) {
        const std::string text =
            "The patch data is damaged: " + payload.Error() + "\nThe Patching Operation has failed";
        platform::ShowMessageBox(text.c_str(), APP_TITLE, platform::MessageBoxIcon::Error);
        m_exitCode = static_cast<int>(PatchOutcome::Failed);
    } else if (headless) {
        CConsoleHost host(std::cin, std::cout, m_options.acceptLicence, m_options.target);
        CPatchDialog dialog(payload, host);
        dialog.DoModal();
        m_exitCode = static_cast<int>(dialog.Outcome());
    } else {
        CWindowHost host;
        // The browser starts at the folder given, else the working folder.
        if (m_options.target) host.SetStartFolder(*m_options.target);
        CPatchDialog dialog(payload, host);
        // The window must open before the modal run; if it does not, no patching starts and the
        // exit code is Failed.
        if (host.Open()) {
            dialog.DoModal();
            m_exitCode = static_cast<int>(dialog.Outcome());
        } else {
            platform::ShowMessageBox(
                "The window cannot be opened: run vorlpatch --headless to patch from the terminal", APP_TITLE,
                platform::MessageBoxIcon::Error);
            m_exitCode = static_cast<int>(PatchOutcome::Failed);
        }
    }
    // Puts back the sink found on entry, null included, after the damaged payload path as well.
    if (headless) platform::SetMessageBoxSink(previous);
    return false;
}

int RunVorlpatch(int argc, char** argv) {
    PatchOptions options;
    std::string error;
    // Skips the program name, so argc must be at least 1. Bad arguments exit with 1, the same
    // status as a failed patch.
    if (!ParsePatchOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return static_cast<int>(PatchOutcome::Failed);
    }
    CPatchApp app(std::move(options));
    app.InitInstance();
    return app.ExitCode();
}

} // namespace vorlpatch
