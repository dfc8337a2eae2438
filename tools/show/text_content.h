// The show's text archive: the English text table from texts/Us.txt and the
// gradient picture behind the ticker.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/text/text_table.h"
#include "tools/show/definitions_content.h"

namespace BraskShow {

// The source list of the English texts.
std::filesystem::path DefaultTextList();

// Reads "id <TAB> text [<TAB> voice]" lines ("#" comments, "\n" escapes);
// std::runtime_error naming the file and line for a bad line or a repeated id.
Brask::TextTable ReadTextList(const std::filesystem::path& path);

// "datas/textes/Us.qjt" and "datas/textes/res/degrade.tga".
std::vector<ShowFile> BuildTextFiles(const std::filesystem::path& textList);

} // namespace BraskShow
