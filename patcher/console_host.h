// The terminal front end: the licence on standard output, its question
// answered on standard input, the folder given on the command line, progress
// lines and messages on standard error.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>

#include "patcher/patch_dialog.h"

namespace vorlpatch {

class CConsoleHost final : public CPatchHost {
  public:
    CConsoleHost(std::istream& in, std::ostream& out, bool acceptLicence,
                 std::optional<std::filesystem::path> target);

    void RunMain(CPatchDialog& dialog) override;
    int RunLicence(CLicenceDialog& dialog) override;
    bool RunBrowser(CFolderBrowser& browser) override;
    void MainChanged(CPatchDialog& dialog) override;

  private:
    std::istream& m_in;
    std::ostream& m_out;
    bool m_accept;
    std::optional<std::filesystem::path> m_target;
    int m_shownPos = -1;
    std::filesystem::path m_shownFolder;
};

} // namespace vorlpatch
