// The program's string resource table.
#pragma once

#include <string>

namespace platform {

// Resource id of the product name.
constexpr unsigned STRING_PRODUCT_NAME = 6;

// The text of string resource `id`, or "" when there is none.
std::string LoadStringResource(unsigned id);

// Copies at most size - 1 characters of resource `id` into buffer, always
// terminated; returns the number copied (0 when missing).
int LoadStringResource(unsigned id, char* buffer, int size);

} // namespace platform
