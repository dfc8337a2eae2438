// DirectX result names and the raising routines of the DirectX wrappers.
#pragma once

#include <cstdint>
#include <string>

namespace Zarngen {

// One row of a result-name table.
struct DirectXResultName {
    std::int32_t code;
    const char* name;
};

// Raises CDirectInputException with "Direct Input (<name>) : <context>\n" and
// the code. A code missing from the table gives an empty message.
[[noreturn]] void ThrowDirectInputError(const char* context, std::int32_t resultCode);

// Raises CDirectDrawException with "Direct Draw (<name>) : <context>\n" and
// the code. A code missing from the table gives an empty message.
[[noreturn]] void ThrowDirectDrawError(const char* context, std::int32_t resultCode);

// "<file>(<line>): <text>\n" of the first DirectDraw row matching the code, or
// "DIRECTX UNKNOWN ERROR!!!"; at most 255 characters, in a static buffer.
const char* DirectXErrorText(const char* sourceFile, int line, std::int32_t resultCode);

// Symbolic name of a code by the raising routines' rule (last match), or
// nullptr when the code is missing.
const char* DirectInputResultName(std::int32_t resultCode);
const char* DirectDrawResultName(std::int32_t resultCode);

// The name tables, in scan order.
extern const DirectXResultName DirectInputResultNames[];
extern const int DirectInputResultNameCount;
extern const DirectXResultName DirectDrawResultNames[];
extern const int DirectDrawResultNameCount;

} // namespace Zarngen
