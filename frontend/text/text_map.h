// Texts rendered into textures: a string drawn once through the text layout
// into 256 x 256 scratch surfaces and copied into chained chunk textures,
// either as a plain block sized to the text or as message lines re-joined
// into rows above the bottom of the display; and the drawing and effects of
// message lines (message_effect.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/direct_draw_surface.h"
#include "engine/render/material.h"
#include "engine/render/texture_record.h"
#include "platform/display/display_types.h"

namespace platform {
class Font;
}

namespace Brask {

constexpr int TEXT_MAP_CHUNK_LINES = 12;
constexpr int TEXT_MAP_ROWS = 130;
// The chunk textures of messages, and the scratch surface every text is drawn in.
constexpr int TEXT_MAP_CHUNK_SIZE = 256;
// Surface creation flags of the chunk and scratch surfaces.
constexpr std::uint32_t TEXT_MAP_SURFACE_FLAGS = 17;
constexpr std::uint32_t TEXT_MAP_MATERIAL_FLAGS = 0xA011;
constexpr std::int32_t TEXT_MAP_ALPHA_REF = 20;
// Depth of every 2D text quad.
constexpr float TEXT_DEPTH = 0.99999f;

struct TextMapChunk {
    Zarngen::MaterialDesc material;
    Zarngen::TextureRecord texture; // the chunk surface
    std::int32_t lineHalfWidth[TEXT_MAP_CHUNK_LINES];
    std::uint8_t breakFlag[TEXT_MAP_CHUNK_LINES];
    std::int32_t lineX[TEXT_MAP_CHUNK_LINES];
    std::int32_t lineY[TEXT_MAP_CHUNK_LINES];
    platform::Rect lastRect{};
    std::int32_t lineCount = 0;
    // The first character of each line in the text the chunk was drawn from.
    std::int32_t lineStart[TEXT_MAP_CHUNK_LINES];

    TextMapChunk();
};

// A 2D vector of a quad's half extent.
struct HalfExtent {
    float x = 0.0f;
    float y = 0.0f;
};

// The smallest power of two at least v, at most 256; 1 for v <= 1.
std::int32_t NextPowerOfTwo256(std::int32_t v);

class TextMap {
  public:
    TextMap();
    // Builds a message at once.
    TextMap(const std::string& text, platform::Font* font, std::uint32_t colour);
    virtual ~TextMap();
    TextMap(const TextMap&) = delete;
    TextMap& operator=(const TextMap&) = delete;

    // Back to the reset values (no chunks, alpha 255, stretches 5, ...).
    void Reset();
    // Frees every chunk; a text map without chunks is empty.
    void Clear();
    bool IsEmpty() const { return chunks.empty(); }

    // A plain text block of line height size (0: display width / 25) in the
    // colour (0x00BBGGRR); its chunk is sized to the text.
    void Create(const std::string& text, platform::Font* font, std::uint32_t colour, std::int32_t size);
    // A message: lines of at most 256 pixels in 256 x 256 chunks, re-joined
    // into rows of up to the display width. reset 0 keeps the effect state.
    // Answers the text height (line height x row count).
    std::int32_t CreateMessage(const std::string& text, platform::Font* font, std::uint32_t colour,
                               int reset);

    void GetHorizontalExtent(float* left, float* right) const;
    void GetVerticalExtent(float* top, float* bottom) const;

    // Screen positions of the message lines: rows centred on the display and
    // stacked upwards from the baseline; the page form stores row numbers.
    void PlaceLines();
    void PlacePageLines();
    // Re-joins the chunks' lines into rows of at most the display width
    // (129 rows at most: further lines are left out with a trace line).
    void ReflowRows();
    void AddSlide(std::int32_t pixels) { pendingSlide += pixels; }

    // --- drawing (message_effect.cpp) ---
    void DrawLineQuad(float x, float y, float depth, const HalfExtent& ax, const HalfExtent& ay,
                      const Zarngen::Material& material, std::uint32_t argb, float uMin, float vMin,
                      float uMax, float vMax);
    void Draw();
    // 0 once the text has scrolled off the left edge, else 1.
    int DrawTicker(std::int32_t pixels);
    // 0 when the alpha has run out or the text has left, else 1.
    int DrawTickerFading(std::int32_t pixels);
    void DrawGradientBar(std::int32_t percent, const Zarngen::Material& material);
    void DrawGradientBarFull(const Zarngen::Material& material);
    // Phase code in the low 16 bits: an in word answers 0 while it runs and 4
    // once done, an out word 4 while it runs and 0 once done.
    std::uint32_t Animate(std::uint32_t effect);
    // The page window of a book: rows first + 1 to first + visible + 1 over a
    // dark band; visible -1 draws only the band.
    void DrawPage(std::int32_t firstRow, float alpha, std::int32_t visibleRows);

    // The chunks, first to last.
    std::vector<std::unique_ptr<TextMapChunk>> chunks;
    // Sum over the lines of (line width + space width), less the first half-width.
    std::int32_t totalWidth = 0;

    bool outPhaseStarted = false;
    bool laidOut = false;
    bool gradientMode = false;

    // Effect phases: 0 not started, 1 running, 2 done (per direction).
    std::uint8_t fadePhase = 0;
    std::uint8_t slideXPhase = 0;
    std::uint16_t stretchXPhase = 0;
    std::uint16_t stretchYPhase = 0;
    std::uint8_t slideYPhase = 0;
    std::uint8_t scalePhase = 0;
    float slideX = 0.0f;
    float slideY = 0.0f;

    std::int32_t spaceWidth = 0;
    std::int32_t lineHeight = 0;
    std::int32_t boxLeft = 0, boxTop = 0, boxRight = 255, boxBottom = 255;
    float boxRightFraction = 255.0f / 256.0f;
    float lineHeightFraction = 0.0f;

    std::int32_t maxRowHalfWidth = 0;
    std::int32_t rowCount = 0;
    std::int32_t rowHalfWidth[TEXT_MAP_ROWS];
    std::int32_t rowLines[TEXT_MAP_ROWS];

    std::int32_t alpha = 255;
    float scale = 0.0f;
    float stretchY = 5.0f;
    float stretchX = 5.0f;
    float halfLineHeight = 0.0f;
    float baselineY = 0.0f;
    float tickerX = 0.0f;

    std::string text;
    Zarngen::CDirectDrawSurface renderSurface;

    std::int32_t pendingSlide = 0;
    std::int32_t shadowOffset = 0;

    float extentLeft = 0.0f, extentTop = 0.0f, extentRight = 0.0f, extentBottom = 0.0f;

  private:
    void Render(const std::string& text, platform::Font* font);
    void RenderChunk(const std::string& text, platform::Font* font, std::int32_t width, std::int32_t height,
                     bool topAligned);
    void RenderMessageLines(const std::string& text, platform::Font* font);
    TextMapChunk& AppendChunk(std::int32_t width, std::int32_t height);
    // Draws every line at its place with the effect values.
    void DrawLinesWithEffects(std::int32_t lineAlpha);
    int DrawTickerLines(std::int32_t pixels, std::uint32_t argb);

    std::uint32_t m_colour = 0xFFFFFF;
};

// 0 red, 1 green, 2 blue, any other index alpha of an ARGB word.
std::uint32_t ColorChannel(std::uint32_t argb, int index);

} // namespace Brask
