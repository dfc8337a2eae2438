/*
 * Hands each message to std::runtime_error, which keeps its own copy, and passes the DirectX
 * result code down to CDirectXException, the one class that stores it. The virtual destructors are
 * defaulted here, out of line, so that this source file holds their definitions.
 */
#include "engine/core/exception.h"

namespace Zarngen {

CException::CException(const std::string& message) : std::runtime_error(message) {}
CException::CException(const char* message) : std::runtime_error(message) {}
CException::~CException() = default;

CDirectXException::CDirectXException(const std::string& message, std::int32_t resultCode)
    : CException(message), m_resultCode(resultCode) {}
CDirectXException::~CDirectXException() = default;

CDirectInputException::CDirectInputException(const std::string& message, std::int32_t resultCode)
    : CDirectXException(message, resultCode) {}
CDirectInputException::~CDirectInputException() = default;

CDirectDrawException::CDirectDrawException(const std::string& message, std::int32_t resultCode)
    : CDirectXException(message, resultCode) {}
CDirectDrawException::~CDirectDrawException() = default;

} // namespace Zarngen
