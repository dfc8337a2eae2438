// Plain binary input streams over a memory block or a file, for readers
// that take a standard input stream (scene files, TGA pictures).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <span>
#include <streambuf>
#include <string_view>

namespace Zarngen {

// A read-only, seekable stream buffer over bytes the caller keeps alive.
class CMemoryStreamBuffer final : public std::streambuf {
  public:
    explicit CMemoryStreamBuffer(std::span<const std::uint8_t> bytes);

  protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    std::streamsize showmanyc() override;
};

// An input stream over a memory block (not copied). Reading past the end
// sets eof and fail, as on a file.
class CMemoryInputStream final : public std::istream {
  public:
    explicit CMemoryInputStream(std::span<const std::uint8_t> bytes);
    CMemoryInputStream(const void* data, std::size_t size);

  private:
    CMemoryStreamBuffer m_buffer;
};

// An input stream over a file opened in binary mode.
class CFileInputStream final : public std::istream {
  public:
    CFileInputStream() : std::istream(&m_buffer) {}
    explicit CFileInputStream(const std::filesystem::path& path);

    bool Open(const std::filesystem::path& path);
    // Opens a data path resolved under the data root.
    bool OpenData(std::string_view dataPath);
    bool IsOpen() const { return m_buffer.is_open(); }
    void Close();

  private:
    std::filebuf m_buffer;
};

} // namespace Zarngen
