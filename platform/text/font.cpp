/*
 * Turns font descriptions into metrics and glyph bitmaps with FreeType. AddFontFile records the
 * faces of a file in a registry, CreateFont stores only a description, and Realize picks, opens
 * and sizes a face on first use. That choice is cached in the font, so files have to be registered
 * before the fonts that need them are first used. Glyphs are rendered one at a time when first
 * asked for. The registry, the live fonts and the trace sink are process-wide and have no lock.
 */
#include "platform/text/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/system/debug_output.h"
#include "platform/system/file_system.h"
#include "platform/text/code_page.h"
#include "platform/text/font_face.h"

namespace platform {

// Pairs the request with its realised form, which is null until Realize runs. Deleting the font
// destroys that form and closes its face.
class Font {
  public:
    explicit Font(const FontDesc& d) : desc(d) {}
    FontDesc desc;
    std::unique_ptr<text_internal::RealizedFont> realized;
};

namespace text_internal {
namespace {

FT_Library Library() {
    // Started once; if that fails the null is kept and OpenFace reports no face from then on. The
    // library is not shut down here, so a face closed late still finds it.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

TextTraceSink g_traceSink = nullptr;

// Folds ASCII letters only, whatever the locale; other bytes pass unchanged. Both sides of a name
// comparison must go through it.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// One face of a registered file.
struct RegisteredFace {
    // Shared with the fonts realised from it, so the bytes outlive removal from the registry.
    std::shared_ptr<const FontFileData> file;
    std::string fileKey;  // the resolved path
    std::string fileName; // its last component, lower case
    long index = 0;
    std::string family;
    std::string fullName;
    std::vector<std::string> names; // lower case: families and full name
    std::int32_t weight = 400;
    bool italic = false;
};

std::vector<RegisteredFace>& Registry() {
    static std::vector<RegisteredFace> faces;
    return faces;
}

// Holds addresses of existing fonts, so a pointer can be checked without being followed.
std::unordered_set<const Font*>& LiveFonts() {
    static std::unordered_set<const Font*> fonts;
    return fonts;
}

// A name record as single-byte text (characters above 0xFF become '?').
std::string NameText(const FT_SfntName& n) {
    std::string out;
    const bool utf16 = n.platform_id == TT_PLATFORM_MICROSOFT || n.platform_id == TT_PLATFORM_APPLE_UNICODE;
    if (utf16) {
        // These records are UTF-16 with the high byte first: 0x00 0x41 gives "A", 0x4E 0x2D gives
        // "?". An odd last byte is ignored.
        for (FT_UInt i = 0; i + 1 < n.string_len; i += 2) {
            const unsigned code = unsigned(n.string[i]) << 8 | n.string[i + 1];
            out.push_back(code < 0x100 ? static_cast<char>(code) : '?');
        }
    } else {
        out.assign(reinterpret_cast<const char*>(n.string), n.string_len);
    }
    return out;
}

void ReadFaceNames(FT_Face face, RegisteredFace& entry) {
    std::string family, typoFamily, full;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName n;
        if (FT_Get_Sfnt_Name(face, i, &n) != 0) continue;
        if (n.platform_id != TT_PLATFORM_MICROSOFT && n.platform_id != TT_PLATFORM_MACINTOSH &&
            n.platform_id != TT_PLATFORM_APPLE_UNICODE)
            continue;
        std::string* slot = n.name_id == TT_NAME_ID_FONT_FAMILY          ? &family
                            : n.name_id == TT_NAME_ID_FULL_NAME          ? &full
                            : n.name_id == TT_NAME_ID_TYPOGRAPHIC_FAMILY ? &typoFamily
                                                                         : nullptr;
        if (!slot) continue;
        // The Windows English records win over the others.
        const bool preferred = n.platform_id == TT_PLATFORM_MICROSOFT && n.language_id == 0x409;
        // The first record of a kind fills the slot; after that only a preferred record may
        // replace it.
        if (slot->empty() || preferred) *slot = NameText(n);
    }
    // With no usable name record, FreeType's own family name stands in.
    if (family.empty() && face->family_name) family = face->family_name;
    entry.family = family;
    entry.fullName = full.empty() ? family : full;
    for (const std::string* name : {&family, &typoFamily, &full})
        if (!name->empty()) entry.names.push_back(Lower(*name));
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF; weight and slant then come from the
    // style flags.
    if (os2 && os2->version != 0xFFFF) {
        entry.weight = os2->usWeightClass ? os2->usWeightClass : 400;
        entry.italic = (os2->fsSelection & 1) != 0;
    } else {
        entry.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
        entry.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    }
}

// The face nearest in italic, then in weight; the first registered wins ties.
const RegisteredFace* Nearest(const std::vector<const RegisteredFace*>& candidates, std::int32_t weight,
                              bool italic) {
    // Stays null for an empty list, which Realize takes as "no face of that name".
    const RegisteredFace* best = nullptr;
    long bestScore = 0;
    for (const RegisteredFace* f : candidates) {
        // A wrong slant outweighs ordinary weight differences. For upright 700, an upright 400
        // scores 300 and an italic 700 scores 10000, so the upright face wins.
        const long score = (f->italic != italic ? 10000 : 0) + std::labs(long(f->weight) - weight);
        if (!best || score < bestScore) {
            best = f;
            bestScore = score;
        }
    }
    return best;
}

// Fixed fallback of the game's face names to the files it registers.
const char* FallbackFile(const std::string& lowerName) {
    struct Pair {
        const char* name;
        const char* file;
    };
    static const Pair pairs[] = {{"impact", "impact.ttf"},
                                 {"times new roman", "times.ttf"},
                                 {"coronet mt bold", "corb____.ttf"},
                                 {"calligraph421 bt", "corb____.ttf"}};
    for (const Pair& p : pairs)
        if (lowerName == p.name) return p.file;
    return nullptr;
}

// fontconfig's file for a family, weight and slant; false when it has none.
bool MatchWithFontconfig(const FontDesc& desc, std::int32_t weight, std::string& path, int& index) {
    // Loading the configuration scans the installed fonts, so it is done once. If it fails, the
    // null is kept and each match reports false.
    static FcConfig* config = [] {
        FcConfig* c = FcInitLoadConfigAndFonts();
        // fontconfig's caches go at exit with the configuration.
        if (c)
            std::atexit([] {
                FcConfigDestroy(config);
                FcFini();
            });
        return c;
    }();
    if (!config) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!desc.faceName.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(desc.faceName.c_str()));
    // fontconfig has its own weight scale, so the 100 to 900 style value is converted first.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, desc.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects the configuration's rules and then the defaults to have been applied to
    // the pattern, in this order.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    bool found = false;
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            // The file name belongs to the match, so it is copied before the match is destroyed.
            path = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
            found = true;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

std::shared_ptr<FontFileData> ReadFontFile(const std::filesystem::path& path) {
    std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes || bytes->empty()) return nullptr;
    auto data = std::make_shared<FontFileData>();
    data->path = path.string();
    data->bytes.assign(bytes->begin(), bytes->end());
    return data;
}

// FreeType reads from these bytes for as long as the face is open and makes no copy, so the file
// data must outlive the face. Null means that the library or the face could not be opened.
FT_Face OpenFace(const FontFileData& file, long index) {
    FT_Library lib = Library();
    if (!lib) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(lib, file.bytes.data(), static_cast<FT_Long>(file.bytes.size()), index, &face) !=
        0)
        return nullptr;
    // A font without a Unicode map, such as some symbol fonts, falls back to its first map.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 && face->num_charmaps > 0)
        FT_Set_Charmap(face, face->charmaps[0]);
    return face;
}

std::int32_t Round(double v) {
    return static_cast<std::int32_t>(std::lround(v));
}

// Sizes the face and fills the metrics of a realised font.
void SizeFont(RealizedFont& r, const FontDesc& desc) {
    FT_Face face = r.face;
    const double upem = face->units_per_EM ? face->units_per_EM : 2048;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType gives the descender as a negative number below the baseline; here it becomes a
    // positive depth.
    double ascUnits = face->ascender, descUnits = -face->descender;
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascUnits = os2->usWinAscent;
        descUnits = os2->usWinDescent;
    }
    // Keeps the cell height in font units above zero before it is divided by.
    if (ascUnits + descUnits <= 0) {
        ascUnits = upem * 0.8;
        descUnits = upem * 0.2;
    }
    const double cellUnits = ascUnits + descUnits;
    // Sizes beyond any screen are held at a few thousand pixels.
    constexpr double kMaxPixels = 4096;
    std::int32_t cell = 0;
    double em = 0;
    // A negative height asks for the em size, a positive one for the whole cell, and 0 gives a
    // cell of 12. With an em of 2048 units and a cell of 2560, height -16 gives em 16 and cell 20;
    // height 20 gives cell 20 and em 16.
    if (desc.height < 0) {
        em = std::min(-double(desc.height), kMaxPixels);
        cell = std::max(1, Round(cellUnits * em / upem));
    } else {
        cell = desc.height > 0 ? std::min(desc.height, std::int32_t(kMaxPixels)) : 12;
        // A damaged face with a tiny cell would otherwise ask for glyphs millions of pixels high.
        em = std::min(cell * upem / cellUnits, kMaxPixels);
    }
    // A requested width stretches only the horizontal size. Width 8 with an average character of
    // 1024 units in an em of 2048 gives 16 pixels across.
    double emX = em;
    if (desc.width > 0 && os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
        emX = std::min(desc.width * upem / os2->xAvgCharWidth, kMaxPixels * 4);
    // Sizes are in 64ths of a point, and at 72 dots per inch a point is a pixel: 16 pixels are
    // passed as 1024.
    FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(emX * 64)),
                     static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72);
    const double sy = em / upem, sx = emX / upem;
    TextMetrics& m = r.metrics;
    m.height = cell;
    m.ascent = std::min(cell, Round(ascUnits * sy));
    // Taken as the remainder, so that ascent and descent add up to the cell exactly despite
    // rounding.
    m.descent = cell - m.ascent;
    m.internalLeading = std::max(0, cell - Round(em));
    m.externalLeading = 0;
    m.aveCharWidth = os2 && os2->version != 0xFFFF ? Round(os2->xAvgCharWidth * sx) : Round(em / 2);
    // Reads boldExtra, which Realize therefore sets before sizing.
    m.maxCharWidth = Round(face->max_advance_width * sx) + r.boldExtra;
    m.weight = r.info.syntheticBold ? desc.weight : r.info.faceWeight;
    m.overhang = r.boldExtra;
    m.italic = (desc.italic || r.info.faceItalic) ? 1 : 0;
    m.underlined = desc.underline ? 1 : 0;
    m.struckOut = 0;
    m.pitchAndFamily = static_cast<std::uint8_t>((desc.pitchAndFamily & 0xF0) | 0x07);
    m.charSet = static_cast<std::uint8_t>(desc.charSet);
    // Underline: the face's position and thickness, at least one row, inside the cell.
    const double pos = face->underline_position ? -face->underline_position : upem / 10;
    const double thick = face->underline_thickness ? face->underline_thickness : upem / 20;
    r.underlineThickness = std::max(1, Round(thick * sy));
    // The face's position is the middle of the line, so half the thickness is taken off to get its
    // top. With ascent 16, position 2 and thickness 1 in pixels, 1.5 rounds to 2 and the top is
    // row 18. The cell is at least 1 high, so the clamp range is valid.
    r.underlineTop = std::clamp(m.ascent + Round(pos * sy - thick * sy / 2), 0, cell - 1);
    r.underlineThickness = std::min(r.underlineThickness, cell - r.underlineTop);
    // Bounded by the size asked for, not by the face's own (possibly damaged) metrics.
    r.maxGlyphSide = 4 * std::max(cell, std::clamp(desc.width, 0, std::int32_t(kMaxPixels))) + 64;
}

} // namespace

// The text exists only during the call, so a sink that wants to keep it must copy it.
void Trace(const std::string& line) {
    const std::string text = "text: " + line + "\n";
    if (g_traceSink)
        g_traceSink(text.c_str());
    else
        DebugOutput(text.c_str());
}

// The face is closed here, before the members go, while the file bytes it reads from still exist.
RealizedFont::~RealizedFont() {
    if (face) FT_Done_Face(face);
}

// Needs a font that exists; it does not check. Tries a registered face by name, then a fallback
// among the registered faces, and asks fontconfig only when the registry is empty. The returned
// reference holds until the font is deleted.
RealizedFont& Realize(Font* font) {
    if (font->realized) return *font->realized;
    const FontDesc& desc = font->desc;
    auto r = std::make_unique<RealizedFont>();
    const std::int32_t weight = desc.weight > 0 ? desc.weight : 400;
    const bool italic = desc.italic != 0;
    const std::string lowerName = Lower(desc.faceName);
    std::vector<RegisteredFace>& registry = Registry();

    std::vector<const RegisteredFace*> byName;
    for (const RegisteredFace& f : registry)
        if (std::find(f.names.begin(), f.names.end(), lowerName) != f.names.end()) byName.push_back(&f);
    const RegisteredFace* chosen = Nearest(byName, weight, italic);
    if (!chosen && !registry.empty()) {
        std::vector<const RegisteredFace*> candidates;
        const char* file = FallbackFile(lowerName);
        if (file)
            for (const RegisteredFace& f : registry)
                if (f.fileName == file) candidates.push_back(&f);
        // With no mapped file, or one that is not registered, all registered faces compete on
        // slant and weight.
        if (candidates.empty())
            for (const RegisteredFace& f : registry)
                candidates.push_back(&f);
        // The registry is not empty, so there is at least one candidate and the result can be used
        // without a null check.
        chosen = Nearest(candidates, weight, italic);
        Trace("font \"" + desc.faceName + "\" is not registered; using \"" + chosen->fullName + "\" of " +
              chosen->fileName);
    }
    if (chosen) {
        // Data and descriptions are copied out of the registry entry, which may move or vanish
        // when files are added or removed later.
        r->file = chosen->file;
        r->face = OpenFace(*chosen->file, chosen->index);
        r->info.family = chosen->family;
        r->info.fullName = chosen->fullName;
        r->info.file = chosen->fileKey;
        r->info.faceWeight = chosen->weight;
        r->info.faceItalic = chosen->italic;
    } else {
        std::string path;
        int index = 0;
        if (MatchWithFontconfig(desc, weight, path, index)) {
            if (auto data = ReadFontFile(path)) {
                r->file = data;
                r->face = OpenFace(*data, index);
                if (r->face) {
                    // A temporary entry, used only to read names and style; a system font does not
                    // join the registry.
                    RegisteredFace entry;
                    ReadFaceNames(r->face, entry);
                    r->info.family = entry.family;
                    r->info.fullName = entry.fullName;
                    r->info.faceWeight = entry.weight;
                    r->info.faceItalic = entry.italic;
                }
            }
            r->info.file = path;
        }
        Trace("no font is registered; \"" + desc.faceName + "\" uses " +
              (r->face ? "\"" + r->info.fullName + "\" (" + path + ")" : std::string("no face")));
    }
    r->info.hasFace = r->face != nullptr;
    if (r->face) {
        // Bold is imitated when 600 or more is asked for and the face is lighter: 700 on a 400
        // face is, 700 on a 600 face is not.
        r->info.syntheticBold = weight >= 600 && r->info.faceWeight < 600;
        r->info.syntheticItalic = italic && !r->info.faceItalic;
        r->boldExtra = r->info.syntheticBold ? 1 : 0;
        SizeFont(*r, desc);
    } else {
        // Without a face the metrics come from the request alone, so layout still gets a positive
        // height. The height is limited before its sign is changed, since the smallest integer has
        // no positive counterpart.
        TextMetrics& m = r->metrics;
        m.height = desc.height > 0   ? std::min(desc.height, 4096)
                   : desc.height < 0 ? std::min(-std::max(desc.height, -4096), 4096)
                                     : 12;
        // Height 16 gives ascent 12 and descent 4.
        m.ascent = m.height * 4 / 5;
        m.descent = m.height - m.ascent;
        m.weight = weight;
        m.charSet = static_cast<std::uint8_t>(desc.charSet);
    }
    r->codePage = CodePageOfCharSet(desc.charSet);
    r->underline = desc.underline != 0;
    // Stored only once complete, so an exception on the way leaves the font unrealised and the
    // next call starts again.
    font->realized = std::move(r);
    return *font->realized;
}

void RealizedFont::Load(char32_t code, Glyph& g) {
    // Set before anything can fail, so a glyph that cannot be loaded stays blank and is not tried
    // at each use.
    g.ready = true;
    g.abc = AbcWidth{0, 1, -1};
    if (!face) return;
    FT_UInt index = FT_Get_Char_Index(face, code);
    const FT_Int32 flags =
        FT_LOAD_DEFAULT | FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;
    // A glyph that fails to load is replaced by glyph 0, the font's missing-character shape,
    // unless it was glyph 0 that failed.
    if (FT_Load_Glyph(face, index, flags) != 0 && (index == 0 || FT_Load_Glyph(face, 0, flags) != 0)) return;
    FT_GlyphSlot slot = face->glyph;
    // Rounds 64ths to whole pixels: 480, or 7.5 pixels, gives 8. Thickening the outline does not
    // change this advance, so the bold pixel is added here.
    g.advance = static_cast<std::int32_t>((slot->advance.x + 32) >> 6) + boldExtra;
    bool render = true;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // 64 units are one pixel, sideways only, matching the one pixel of boldExtra.
        if (info.syntheticBold) FT_Outline_EmboldenXY(&slot->outline, 64, 0);
        if (info.syntheticItalic) {
            FT_Matrix shear = {0x10000, 0x3333, 0, 0x10000}; // x += 0.2 y
            FT_Outline_Transform(&slot->outline, &shear);
        }
        // Outlines far outside the cell come from damaged fonts: the glyph stays blank
        // rather than rendering a bitmap of gigabytes.
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        // Compared in 64ths of a pixel, and in 64 bits so that extreme coordinates cannot overflow
        // the subtraction.
        const std::int64_t limit = std::int64_t(maxGlyphSide) * 64;
        render = std::int64_t(box.xMax) - box.xMin <= limit && std::int64_t(box.yMax) - box.yMin <= limit;
    }
    // The bitmap's size is checked again after rendering, which also covers glyphs that were not
    // outlines and skipped the box test.
    if (render && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 &&
        slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && std::int64_t(slot->bitmap.width) <= maxGlyphSide &&
        std::int64_t(slot->bitmap.rows) <= maxGlyphSide) {
        const FT_Bitmap& bm = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<std::int32_t>(bm.width);
        g.rows = static_cast<std::int32_t>(bm.rows);
        // Rows are packed at exactly width bytes, whatever FreeType's row stride; TextOut steps
        // through them that way.
        g.coverage.resize(std::size_t(g.width) * g.rows);
        // A damaged font can render a glyph with a size but no pixels: it stays blank.
        for (std::int32_t y = 0; bm.buffer && y < g.rows; ++y) {
            // A negative pitch means the rows are stored bottom first: of 10 rows, the top one is
            // read from the last stored.
            const unsigned char* src = bm.pitch >= 0 ? bm.buffer + std::ptrdiff_t(y) * bm.pitch
                                                     : bm.buffer + std::ptrdiff_t(g.rows - 1 - y) * -bm.pitch;
            std::copy(src, src + g.width, g.coverage.begin() + std::ptrdiff_t(y) * g.width);
        }
    }
    if (g.width > 0) {
        g.abc.a = g.left;
        g.abc.b = static_cast<std::uint32_t>(g.width);
    } else {
        g.abc.a = 0;
        g.abc.b = 1;
    }
    // Makes the three parts add up to the advance. Advance 10, left 1 and width 8 give 1; a blank
    // of advance 4 gives 0, 1 and 3.
    g.abc.c = g.advance - g.abc.a - static_cast<std::int32_t>(g.abc.b);
}

const Glyph& RealizedFont::ByteGlyph(std::uint8_t byte) {
    Glyph& g = bytes[byte];
    if (!g.ready) {
        char32_t code = byte;
        if (!IsDoubleByteCodePage(codePage)) {
            code = Cp1252ToUnicode(byte);
        } else {
            const char c = static_cast<char>(byte);
            // Decoded with a length of 1, so a lead byte on its own comes out as U+FFFD.
            code = DecodeChar(codePage, &c, 1).code;
        }
        Load(code, g);
    }
    return g;
}

const Glyph& RealizedFont::CharGlyph(char32_t code) {
    // The first request for a character creates its entry, still not ready, and the load then
    // fills it in place.
    Glyph& g = wide[code];
    if (!g.ready) Load(code, g);
    return g;
}

} // namespace text_internal

using namespace text_internal;

int AddFontFile(std::string_view dataPath) {
    std::optional<std::filesystem::path> path = ResolveDataPath(dataPath, PathRoot::Data);
    if (!path) {
        Trace("font file \"" + std::string(dataPath) + "\" not found");
        return 0;
    }
    std::vector<RegisteredFace>& registry = Registry();
    // The normalised path is the identity of a file, so two spellings such as "a/../b.ttf" and
    // "b.ttf" count as one.
    const std::string key = path->lexically_normal().string();
    int already = 0;
    for (const RegisteredFace& f : registry)
        if (f.fileKey == key) ++already;
    // Adding a file again registers nothing and answers the number of faces it already has.
    if (already) return already;
    std::shared_ptr<FontFileData> data = ReadFontFile(*path);
    // Index -1 opens no particular face; it only lets FreeType report how many the file holds.
    FT_Face first = data ? OpenFace(*data, -1) : nullptr;
    if (!first) {
        Trace("font file \"" + std::string(dataPath) + "\" cannot be read");
        return 0;
    }
    const long faces = first->num_faces;
    FT_Done_Face(first);
    int added = 0;
    for (long i = 0; i < faces; ++i) {
        FT_Face face = OpenFace(*data, i);
        // A face that cannot be opened is passed over, and the others in the file are still
        // registered.
        if (!face) continue;
        RegisteredFace entry;
        entry.file = data;
        entry.fileKey = key;
        entry.fileName = Lower(path->filename().string());
        entry.index = i;
        ReadFaceNames(face, entry);
        // Opened only to read its names. Each realised font opens its own face, because the size
        // is a property of the face.
        FT_Done_Face(face);
        registry.push_back(std::move(entry));
        ++added;
    }
    return added;
}

// Affects only fonts realised afterwards; those already realised hold their own share of the file
// data.
bool RemoveFontFile(std::string_view dataPath) {
    std::optional<std::filesystem::path> path = ResolveDataPath(dataPath, PathRoot::Data);
    if (!path) return false;
    const std::string key = path->lexically_normal().string();
    std::vector<RegisteredFace>& registry = Registry();
    const auto end = std::remove_if(registry.begin(), registry.end(),
                                    [&](const RegisteredFace& f) { return f.fileKey == key; });
    // Has to be known before the erase, which makes the iterator invalid.
    const bool removed = end != registry.end();
    registry.erase(end, registry.end());
    return removed;
}

void ResetFontRegistry() {
    Registry().clear();
}

int RegisteredFaceCount() {
    return static_cast<int>(Registry().size());
}

// Opens no file. The font belongs to the caller until DeleteFont.
Font* CreateFont(const FontDesc& desc) {
    if (desc.escapement != 0 || desc.orientation != 0)
        Trace("font \"" + desc.faceName + "\": escapement " + std::to_string(desc.escapement) +
              " and orientation " + std::to_string(desc.orientation) + " are ignored");
    if (desc.strikeOut) Trace("font \"" + desc.faceName + "\": strike-out is ignored");
    Font* font = new Font(desc);
    LiveFonts().insert(font);
    return font;
}

void DeleteFont(Font* font) {
    // The stock font stays, as CurrentFont falls back to it at any time.
    if (!font || font == StockFont()) return;
    // The set is asked first, so a pointer it does not hold, such as one deleted earlier, is
    // ignored.
    if (LiveFonts().erase(font)) delete font;
}

Font* StockFont() {
    // Made on first use and entered as live, so it passes the same checks as a created font.
    static Font* stock = [] {
        FontDesc d;
        d.height = 16;
        d.weight = 700;
        d.faceName = "System";
        Font* f = new Font(d);
        LiveFonts().insert(f);
        return f;
    }();
    return stock;
}

// The pointer leads into the font itself and ends with it.
const FontDesc* GetFontDesc(const Font* font) {
    if (!font || !LiveFonts().count(font)) return nullptr;
    return &font->desc;
}

bool DescribeFont(Font* font, RealizedFontInfo* info) {
    if (!font || !info || !LiveFonts().count(font)) return false;
    *info = Realize(font).info;
    return true;
}

TextTraceSink SetTextTraceSink(TextTraceSink sink) {
    TextTraceSink previous = g_traceSink;
    g_traceSink = sink;
    return previous;
}

namespace text_internal {
// Compares addresses only, so it may be asked about a pointer whose font is gone.
bool IsLiveFont(const Font* font) {
    return font && LiveFonts().count(font) != 0;
}
} // namespace text_internal

} // namespace platform
