// What the credits roll shows: its pictures (file names under "datas/Menus/")
// and its rows of headings, lines, pictures and gaps, in order.
#pragma once

#include <span>

namespace Brask {

// Gaps of the roll, in display heights.
constexpr float CREDITS_GAP_SMALL = 0.013333334f; // 8 / 600
constexpr float CREDITS_GAP_GROUP = 0.083333336f; // 50 / 600
constexpr float CREDITS_GAP_PART = 0.33333334f;   // 200 / 600
constexpr float CREDITS_GAP_SCREEN = 1.0f;
// Line heights the texts are rendered at.
constexpr int CREDITS_HEADING_SIZE = 24;
constexpr int CREDITS_LINE_SIZE = 34;

// The background's two pictures.
constexpr const char* CREDITS_TUNNEL_PICTURE = "Fcredits";
constexpr const char* CREDITS_SHADE_PICTURE = "Map";
constexpr int CREDITS_PICTURE_COUNT = 23;

struct CreditsPictureRow {
    const char* name;
    const char* file;
};
// In load order: the two background pictures first.
extern const CreditsPictureRow CREDITS_PICTURES[CREDITS_PICTURE_COUNT];

enum class CreditsRowKind { Heading, Line, Picture, Gap };

// One row: a text or picture name, and the gap that follows it (0: none).
// A gap row has no text.
struct CreditsRow {
    CreditsRowKind kind;
    const char* text;
    float gapAfter;
};
std::span<const CreditsRow> CreditsRows();

} // namespace Brask
