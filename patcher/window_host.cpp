#include "patcher/window_host.h"

namespace vorlpatch {

CWindowHost::CWindowHost() = default;
CWindowHost::~CWindowHost() = default;
bool CWindowHost::Open() {
    return false;
}
void CWindowHost::RunMain(CPatchDialog&) {}
int CWindowHost::RunLicence(CLicenceDialog&) {
    return IDCANCEL;
}
bool CWindowHost::RunBrowser(CFolderBrowser&) {
    return false;
}
void CWindowHost::MainChanged(CPatchDialog&) {}

} // namespace vorlpatch
