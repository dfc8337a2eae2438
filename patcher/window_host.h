// The window front end: one window that holds the dialogs in turn.
#pragma once

#include "patcher/patch_dialog.h"

namespace vorlpatch {

class CWindowHost final : public CPatchHost {
  public:
    CWindowHost();
    ~CWindowHost() override;
    bool Open();

    void RunMain(CPatchDialog& dialog) override;
    int RunLicence(CLicenceDialog& dialog) override;
    bool RunBrowser(CFolderBrowser& browser) override;
    void MainChanged(CPatchDialog& dialog) override;
};

} // namespace vorlpatch
