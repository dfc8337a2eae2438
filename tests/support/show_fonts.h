// The show's three font files, copied from the system's DejaVu fonts into a
// data folder under the names the game registers.
#pragma once

#include <filesystem>
#include <string>

namespace brask_test {

inline constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

// Copies "datas/fonts/Impact.ttf", "Times.ttf" and "Corb____.ttf" below root;
// false when a source file is missing.
inline bool CopyShowFonts(const std::filesystem::path& root) {
    struct Pair {
        const char* source;
        const char* target;
    };
    static const Pair pairs[] = {{"DejaVuSansCondensed-Bold.ttf", "Impact.ttf"},
                                 {"DejaVuSerif.ttf", "Times.ttf"},
                                 {"DejaVuSerifCondensed-BoldItalic.ttf", "Corb____.ttf"}};
    std::error_code ec;
    const std::filesystem::path folder = root / "datas" / "fonts";
    std::filesystem::create_directories(folder, ec);
    for (const Pair& p : pairs) {
        std::filesystem::copy_file(std::string(kDejaVuFolder) + p.source, folder / p.target,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) return false;
    }
    return true;
}

} // namespace brask_test
