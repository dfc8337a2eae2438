// The installer's dialogs: the main dialog that runs the patch, the licence
// and the folder browser. A host shows them: the window or the terminal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "patcher/patch_payload.h"
#include "patcher/patcher.h"

namespace vorlpatch {

enum DialogResult : int { IDOK = 1, IDCANCEL = 2 };

// How a run ended; also the program's exit status.
enum class PatchOutcome : int { Done = 0, Failed = 1, Declined = 2 };

class CLicenceDialog;
class CFolderBrowser;
class CPatchDialog;

class CPatchHost {
  public:
    virtual ~CPatchHost() = default;
    // Shows the main dialog and runs it until it closes.
    virtual void RunMain(CPatchDialog& dialog) = 0;
    // Runs the licence dialog; its result.
    virtual int RunLicence(CLicenceDialog& dialog) = 0;
    // Runs the browser; true with its path chosen.
    virtual bool RunBrowser(CFolderBrowser& browser) = 0;
    // The main dialog's progress or folder changed.
    virtual void MainChanged(CPatchDialog& dialog) = 0;
};

class CLicenceDialog {
  public:
    CLicenceDialog(const CPatchPayload& payload, CPatchHost& host) : m_payload(payload), m_host(host) {}
    static constexpr const char* CAPTION = "Software license agreement";
    static constexpr const char* INTRO = "Please read the following License Agreement.";
    static constexpr const char* QUESTION =
        "Do you accept all the terms of the preceding License Agreement? If No, the program will close.";

    int DoModal();
    // Fills the edit control with the licence entry, exactly its bytes.
    void OnInitDialog();
    void OnYes() { EndDialog(IDOK); }
    void OnNo() { EndDialog(IDCANCEL); }
    void EndDialog(int result);

    const std::string& EditText() const { return m_edit; }
    bool Ended() const { return m_result != 0; }
    int Result() const { return m_result; }

  private:
    const CPatchPayload& m_payload;
    CPatchHost& m_host;
    std::string m_edit;
    int m_result = 0;
};

// The folder chooser: a current folder and its subfolders.
class CFolderBrowser {
  public:
    explicit CFolderBrowser(CPatchHost& host) : m_host(host) {}
    static constexpr const char* TITLE = "Select the folder in wich The Vorlane Is Installed";

    // 1 with the chosen path, 0 when cancelled or not a folder.
    int Browse();

    // Browsing: the listing of the current folder.
    void Open(const std::filesystem::path& folder);
    void Enter(size_t index); // a subfolder
    void Up();                // the parent folder
    const std::filesystem::path& Current() const { return m_current; }
    const std::vector<std::string>& Subfolders() const { return m_subfolders; }
    void Choose(const std::filesystem::path& path) { m_path = path; }
    const std::filesystem::path& Path() const { return m_path; }

    // Empty here, as the dialog never sets them.
    std::string m_root;
    std::string m_initialSelection;
    int m_imageIndex = 0;

  private:
    CPatchHost& m_host;
    std::filesystem::path m_path;
    std::filesystem::path m_current;
    std::vector<std::string> m_subfolders;
};

class CPatchDialog {
  public:
    CPatchDialog(const CPatchPayload& payload, CPatchHost& host);
    CPatchDialog(const CPatchDialog&) = delete;
    CPatchDialog& operator=(const CPatchDialog&) = delete;
    static constexpr const char* VERSION_TEXT = "Vorlpatch v1.00.000";

    void DoModal() { m_host.RunMain(*this); }
    void OnInitDialog();
    // Default painting by the host; on the first paint the patch runs and the
    // dialog closes.
    void OnPaint();
    PatchOutcome RunPatch();

    CProgressBar& Progress() { return m_progress; }
    const std::filesystem::path& Folder() const { return m_folder; }
    const CPatchPayload& Payload() const { return m_payload; }
    bool Closed() const { return m_closed; }
    PatchOutcome Outcome() const { return m_outcome; }

  private:
    const CPatchPayload& m_payload;
    CPatchHost& m_host;
    CProgressBar m_progress;
    std::filesystem::path m_folder;
    bool m_firstPaint = true;
    bool m_closed = false;
    PatchOutcome m_outcome = PatchOutcome::Declined;
};

// Windows-1252 bytes as UTF-8.
std::string Cp1252ToUtf8(std::string_view bytes);

} // namespace vorlpatch
