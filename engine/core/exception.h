// Engine exceptions: every engine failure is a standard runtime error.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Zarngen {

// Engine failure with a fixed English message.
class CException : public std::runtime_error {
  public:
    explicit CException(const std::string& message);
    explicit CException(const char* message);
    ~CException() override;
};

// Common base of the DirectX failures; carries the failing result code.
// Never raised as such.
class CDirectXException : public CException {
  public:
    ~CDirectXException() override;
    std::int32_t ResultCode() const { return m_resultCode; }

  protected:
    CDirectXException(const std::string& message, std::int32_t resultCode);

  private:
    std::int32_t m_resultCode;
};

class CDirectInputException : public CDirectXException {
  public:
    CDirectInputException(const std::string& message, std::int32_t resultCode);
    ~CDirectInputException() override;
};

class CDirectDrawException : public CDirectXException {
  public:
    CDirectDrawException(const std::string& message, std::int32_t resultCode);
    ~CDirectDrawException() override;
};

} // namespace Zarngen
