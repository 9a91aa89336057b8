// The demo data's one typeface: a 5 x 8 pixel font of the printable ASCII
// characters, drawn either as crisp pixels (the action mode's 8 x 8 glyph cells,
// labels) or as round strokes through the pixel centres (banners, titles).
#pragma once

#include <string_view>
#include <vector>

#include "tools/datagen/canvas.h"

namespace datagen {

inline constexpr int kGlyphCols = 5;
inline constexpr int kGlyphRows = 8;
inline constexpr int kGlyphAdvance = 6;  // columns from one character to the next

// Whether pixel (col, row) of a character's glyph is set; characters outside
// 32..127 show as '?'.
bool GlyphBit(char c, int col, int row);

void DrawPixelText(Canvas& canvas, int x, int y, std::string_view text, Color color, int scale = 1);
int PixelTextWidth(std::string_view text, int scale = 1);

struct StrokeSegment {
  Vec a, b;  // in glyph pixels, centres at (col + 0.5, row + 0.5)
};
std::vector<StrokeSegment> GlyphStrokes(char c);

// cell is the size of one glyph pixel; weight the stroke width in glyph pixels.
float StrokeTextWidth(std::string_view text, float cell);
void DrawStrokeText(Canvas& canvas, Vec origin, float cell, std::string_view text, Color color,
                    float weight = 1.1f, Blend mode = Blend::Over);
void DrawStrokeTextOutlined(Canvas& canvas, Vec origin, float cell, std::string_view text,
                            Color fill, Color outline, float weight, float outlineWidth);

}  // namespace datagen
