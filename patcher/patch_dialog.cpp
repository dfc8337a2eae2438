/*
 * Runs the patch as a chain of dialogs and leaves their display to a host. The host's RunMain
 * calls OnInitDialog, then OnPaint, whose first call goes through licence, folder choice and
 * patcher. The licence and browser objects hold the state: the host answers through OnYes, OnNo or
 * Choose, and RunPatch acts on the result.
 */
#include "patcher/patch_dialog.h"

#include <algorithm>
#include <system_error>

#include "platform/system/message_box.h"
#include "platform/text/code_page.h"

namespace vorlpatch {

int CLicenceDialog::DoModal() {
    // Clears an earlier answer, so Ended() is false until the host gives a new one.
    m_result = 0;
    return m_host.RunLicence(*this);
}

void CLicenceDialog::OnInitDialog() {
    const PayloadEntry* licence = m_payload.Find(ID_LICENCE, "RT_TXT");
    m_edit = licence ? std::string(licence->bytes.begin(), licence->bytes.end()) : std::string();
}

void CLicenceDialog::EndDialog(int result) {
    m_result = result;
}

int CFolderBrowser::Browse() {
    // Without this, a path from an earlier call could pass as the new choice.
    m_path.clear();
    if (!m_host.RunBrowser(*this) || m_path.empty()) return 0;
    std::error_code ec;
    if (!std::filesystem::is_directory(m_path, ec)) return 0;
    return 1;
}

void CFolderBrowser::Open(const std::filesystem::path& folder) {
    std::error_code ec;
    auto canonical = std::filesystem::canonical(folder, ec);
    // A folder that cannot be resolved leaves the current folder and its listing as they were.
    if (ec || !std::filesystem::is_directory(canonical, ec)) return;
    m_current = canonical;
    m_subfolders.clear();
    for (std::filesystem::directory_iterator it(m_current, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code, so one entry whose type cannot be read is left out without ending
        // the listing.
        std::error_code typeError;
        if (it->is_directory(typeError)) m_subfolders.push_back(it->path().filename().string());
    }
    std::sort(m_subfolders.begin(), m_subfolders.end());
}

void CFolderBrowser::Enter(size_t index) {
    if (index < m_subfolders.size()) Open(m_current / m_subfolders[index]);
}

void CFolderBrowser::Up() {
    // The root is its own parent, so going up stops there.
    if (m_current.has_parent_path() && m_current.parent_path() != m_current) Open(m_current.parent_path());
}

CPatchDialog::CPatchDialog(const CPatchPayload& payload, CPatchHost& host)
    : m_payload(payload), m_host(host) {
    // The callback captures this object, which is why the dialog cannot be copied.
    m_progress.onChange = [this] { m_host.MainChanged(*this); };
}

void CPatchDialog::OnInitDialog() {
    m_firstPaint = true;
    m_closed = false;
}

void CPatchDialog::OnPaint() {
    if (!m_firstPaint) return;
    // Cleared before the patch runs, because progress changes call the host, and a paint from
    // there would start a second run.
    m_firstPaint = false;
    m_outcome = RunPatch();
    m_closed = true; // WM_CLOSE
}

PatchOutcome CPatchDialog::RunPatch() {
    CLicenceDialog licence(m_payload, m_host);
    if (licence.DoModal() != IDOK) return PatchOutcome::Declined;

    m_progress.SetRange(0, 100);
    m_progress.SetPos(0);

    CFolderBrowser browser(m_host);
    std::error_code ec;
    std::filesystem::path folder;
    if (browser.Browse()) folder = std::filesystem::canonical(browser.Path(), ec);
    // The folder stays empty when browsing was cancelled; the error code covers a folder that can
    // no longer be resolved.
    if (folder.empty() || ec) {
        platform::ShowMessageBox(MSG_INTERRUPTED, APP_TITLE, platform::MessageBoxIcon::Warning);
        return PatchOutcome::Declined;
    }
    m_folder = folder;
    // Lets the host show the folder before the patcher starts.
    m_host.MainChanged(*this);

    CPatcher patcher(m_payload);
    return patcher.Apply(m_folder, m_progress) ? PatchOutcome::Done : PatchOutcome::Failed;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // The cast to an unsigned byte keeps 0x80 to 0xFF from turning negative where char is
        // signed. Byte 0xE9 is U+00E9 and becomes C3 A9; byte 0x80 is U+20AC and takes three
        // bytes, E2 82 AC.
        const uint32_t cp = platform::Cp1252ToUnicode(static_cast<uint8_t>(c));
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

} // namespace vorlpatch
