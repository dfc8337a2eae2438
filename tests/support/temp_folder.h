// A fresh folder under the system's temporary folder, removed with its
// content when the object goes away.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace brask_test {

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // Writes a file (creating its folders) below the folder; answers its path.
    std::filesystem::path Write(const std::filesystem::path& relative, std::string_view bytes) const;

  private:
    std::filesystem::path m_path;
};

} // namespace brask_test
