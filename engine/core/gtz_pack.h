// The writer side of GTZ archives: pack lists, warnings and packing progress.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Zarngen {

class CGtzDirectory;
class CGtzFile;

// One item of the packer's tree view: a directory or an entry with its name,
// its two images and the object it shows. Items keep their children sorted.
struct GtzTreeItem {
    static constexpr int DIRECTORY_IMAGE = 0, DIRECTORY_SELECTED_IMAGE = 1;
    static constexpr int FILE_IMAGE = 21, FILE_SELECTED_IMAGE = 22;

    std::string text;
    int image = 0;
    int selectedImage = 0;
    const CGtzDirectory* directory = nullptr;
    const CGtzFile* file = nullptr;
    std::vector<GtzTreeItem> children;

    // Inserts a child at its place in name order (A-Z taken as a-z; equal
    // names after the ones already there) and answers it.
    GtzTreeItem& InsertSorted(GtzTreeItem item);
};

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
