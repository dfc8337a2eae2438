// The writer side of GTZ archives: pack lists, warnings and packing progress.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Zarngen {

// The text lines of a pack list, in order.
using GtzPackList = std::vector<std::string>;

// Receives the packer's warnings (text and caption). The default shows a
// warning message box.
using GtzWarningHandler = std::function<void(const std::string& text, const std::string& caption)>;
// Installs a handler; an empty one restores the default. Returns the previous one.
GtzWarningHandler SetGtzWarningHandler(GtzWarningHandler handler);
void RaiseGtzWarning(const std::string& text, const std::string& caption);

// Called by PackAll after each entry with the running total of unpacked bytes.
using GtzProgress = std::function<void(std::uint64_t bytesDone)>;

// Splits a text into pack-list lines (a trailing carriage return is dropped).
GtzPackList SplitPackList(const std::string& text);

} // namespace Zarngen
