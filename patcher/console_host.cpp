/*
 * Runs the dialogs on plain text streams by calling their event methods directly. RunMain paints
 * until the dialog closes; the first paint runs the whole patch, which calls back into RunLicence,
 * RunBrowser and MainChanged on this same object. The streams are held by reference and must
 * outlive the host.
 */
#include "patcher/console_host.h"

#include <istream>
#include <ostream>
#include <string>

namespace vorlpatch {

CConsoleHost::CConsoleHost(std::istream& in, std::ostream& out, bool acceptLicence,
                           std::optional<std::filesystem::path> target)
    : m_in(in), m_out(out), m_accept(acceptLicence), m_target(std::move(target)) {}

void CConsoleHost::RunMain(CPatchDialog& dialog) {
    dialog.OnInitDialog();
    m_out << CPatchDialog::VERSION_TEXT << "\n";
    while (!dialog.Closed())
        dialog.OnPaint();
    m_out.flush();
}

int CConsoleHost::RunLicence(CLicenceDialog& dialog) {
    dialog.OnInitDialog();
    m_out << CLicenceDialog::CAPTION << "\n\n"
          << CLicenceDialog::INTRO << "\n\n"
          << Cp1252ToUtf8(dialog.EditText()) << "\n\n"
          << CLicenceDialog::QUESTION << " [y/N] ";
    if (m_accept) {
        m_out << "y\n";
        dialog.OnYes();
    } else {
        m_out.flush();
        std::string answer;
        std::getline(m_in, answer);
        // Trailing carriage returns and spaces are dropped, so "y" from a CRLF file still accepts.
        // End of input leaves the answer empty, which declines.
        while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' '))
            answer.pop_back();
        if (answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES")
            dialog.OnYes();
        else
            dialog.OnNo();
    }
    m_out.flush();
    return dialog.Result();
}

bool CConsoleHost::RunBrowser(CFolderBrowser& browser) {
    // False makes Browse return 0, and the run then ends as declined.
    if (!m_target || m_target->empty()) return false;
    browser.Choose(*m_target);
    return true;
}

void CConsoleHost::MainChanged(CPatchDialog& dialog) {
    if (!dialog.Folder().empty() && dialog.Folder() != m_shownFolder) {
        m_shownFolder = dialog.Folder();
        m_out << "Folder: " << m_shownFolder.string() << "\n";
    }
    const int pos = dialog.Progress().Pos();
    // The shown position starts at -1, so a first position of 0 is printed too; a repeated value
    // is not.
    if (pos != m_shownPos) {
        m_shownPos = pos;
        m_out << "Progress: " << pos << "%\n";
    }
    m_out.flush();
}

} // namespace vorlpatch
