// Compiled script files (".qjo"): one serialised array of 32-bit code words.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/core/archive_stream.h"

namespace Brask {

// The bytes a storing archive stream writes through the function.
std::vector<std::uint8_t> StoreToBytes(const std::function<void(Zarngen::CArchiveStream&)>& write);

// The file of a compiled script: the word count, then the words.
std::vector<std::uint8_t> WriteScriptFile(std::span<const std::int32_t> words);

} // namespace Brask
