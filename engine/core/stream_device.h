// Byte devices under the archive stream: a plain file or a memory block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {
class CFile;
}

namespace Zarngen {

// Random-access bytes that a stream reads or writes.
class CStreamDevice {
  public:
    virtual ~CStreamDevice();
    // Reads up to count bytes at the position; answers the number read.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes every byte at the position; false on failure.
    virtual bool Write(const void* buffer, std::size_t count) = 0;
    virtual bool Seek(std::uint64_t position) = 0;
    virtual std::uint64_t Position() const = 0;
    virtual std::uint64_t Size() const = 0;
    virtual bool Flush() { return true; }
    // A name for error messages (the file's path, or a label).
    virtual std::string Name() const = 0;
};

// An open platform file, borrowed or owned.
class CFileDevice final : public CStreamDevice {
  public:
    explicit CFileDevice(platform::CFile& file);
    explicit CFileDevice(std::unique_ptr<platform::CFile> file);
    ~CFileDevice() override;
    std::size_t Read(void* buffer, std::size_t count) override;
    bool Write(const void* buffer, std::size_t count) override;
    bool Seek(std::uint64_t position) override;
    std::uint64_t Position() const override;
    std::uint64_t Size() const override;
    bool Flush() override;
    std::string Name() const override;

  private:
    std::unique_ptr<platform::CFile> m_owned;
    platform::CFile& m_file;
};

// A memory block: read-only over bytes the caller keeps alive, or a growable
// block the device owns and writes into.
class CMemoryDevice final : public CStreamDevice {
  public:
    // A growable block, empty at first.
    explicit CMemoryDevice(std::string name = "memory");
    // Read-only bytes (not copied; they must outlive the device).
    explicit CMemoryDevice(std::span<const std::uint8_t> bytes, std::string name = "memory");

    std::size_t Read(void* buffer, std::size_t count) override;
    bool Write(const void* buffer, std::size_t count) override;
    bool Seek(std::uint64_t position) override;
    std::uint64_t Position() const override { return m_position; }
    std::uint64_t Size() const override { return m_view.size(); }
    std::string Name() const override { return m_name; }

    // The bytes written so far (growable blocks).
    const std::vector<std::uint8_t>& Bytes() const { return m_owned; }

  private:
    std::vector<std::uint8_t> m_owned;
    std::span<const std::uint8_t> m_view;
    std::uint64_t m_position = 0;
    bool m_writable;
    std::string m_name;
};

} // namespace Zarngen
