// The sprite sheets: characters and animated items (0), plates, panels and glyphs
// (1), enemies (2), glows (3, 47), the runner (5), action tiles (7) and the puzzle
// tiles and screen furniture (13). Cell positions come from sheets.h.
#include <cmath>
#include <numbers>

#include "tools/datagen/font.h"
#include "tools/datagen/images.h"
#include "tools/datagen/pen.h"

namespace datagen {

namespace {

// Paints the pictures of the eight sheets that are drawn in code. DrawSprites picks one routine
// per texture number, and that routine turns cell numbers into top-left corners with the cell
// helpers and At, then calls a small painter for each cell. Painters get the canvas, a cell origin
// and often a frame number, and they keep no state between calls, so what they share is the
// canvas, and later strokes cover earlier ones. Within one painter the order of calls is therefore
// part of the picture: outline, body, then highlights. Animated cells work out their pose from the
// frame number alone.
constexpr float kPi = std::numbers::pi_v<float>;

Vec At(const Cell& cell) { return {static_cast<float>(cell.x), static_cast<float>(cell.y)}; }

// With 16 cells to a row, cell 56 lands at x = (56 % 16) * 32 = 256 and y = (56 / 16) * 48 = 144.
// The 512 must stay equal to the sheet width in kTextures, or the row length changes and cells
// from the second row on move.
Cell PlayerCell(int n) { return SheetCell(0, 512, kPlayerCellW, kPlayerCellH, n, ""); }
// Serves both sheets of 32 x 32 cells, textures 7 and 13, which are 512 wide and so share the
// 16-cell row.
Cell TileCell(int texture, int n) { return SheetCell(texture, 512, 32, 32, n, ""); }
Cell BigCell(int texture, int n) { return SheetCell(texture, 512, 64, 64, n, ""); }

// Soft round glow, added: bright at the centre, fading to nothing at radius.
void Glow(Canvas& c, Vec centre, float radius, Color color, float strength = 1) {
  // The box is exactly the circle's bounding square, and the distance is negative inside the
  // circle.
  c.Fill(
      {centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius},
      [=](Vec p) { return Length(p - centre) - radius; },
      [=](Vec p) {
        // Squaring t keeps the middle bright and lets the rim die out without a visible edge:
        // halfway out, t is 0.5 and the alpha is a quarter of strength.
        float t = std::clamp(1 - Length(p - centre) / radius, 0.0f, 1.0f);
        return WithAlpha(color, strength * t * t);
      },
      Blend::Add);
}

// Returns points * 2 corners, alternating between the outer and inner radius. The - kPi / 2 puts
// the first tip straight up when turn is 0, because y grows downwards. Five points give a corner
// every 36 degrees.
std::vector<Vec> Star(Vec c, float outer, float inner, float turn, int points = 5) {
  std::vector<Vec> pts;
  for (int i = 0; i < points * 2; ++i) {
    float r = (i % 2) ? inner : outer;
    float a = turn + i * kPi / points - kPi / 2;
    pts.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
  }
  return pts;
}

// w and h are half extents, measured from the centre to a corner, so Diamond(g, 7, 10) is 14 wide
// and 20 high.
std::vector<Vec> Diamond(Vec c, float w, float h) {
  return {{c.x, c.y - h}, {c.x + w, c.y}, {c.x, c.y + h}, {c.x - w, c.y}};
}

// ---- Texture 0 ---------------------------------------------------------------

void Goal(Canvas& c, Vec o, int frame) {
  // A cosine over six frames gives 0, 0.25, 0.75, 1, 0.75, 0.25, so frame 5 leads back into frame
  // 0 without a jump.
  float pulse = 0.5f - 0.5f * std::cos(2 * kPi * frame / 6);
  Vec star{o.x + 16, o.y + 24};
  Glow(c, {o.x + 16, o.y + 40}, 15, Hex(0xffc040), 0.8f);
  // A column of light marks the exit from afar.
  c.Paint(
      {o.x + 9, o.y + 2, o.x + 23, o.y + 44},
      [=](Vec p) {
        // The column has a bell-shaped cross-section around the star's x and fades in from the
        // cell's top, reaching full strength 40 pixels down. Its alpha peaks at 0.45 to 0.70,
        // depending on the pulse.
        float dx = (p.x - star.x) / 6.5f;
        float fade = std::clamp((p.y - o.y) / 40, 0.0f, 1.0f);
        return WithAlpha(Hex(0xffe070), std::exp(-dx * dx) * fade * (0.45f + 0.25f * pulse));
      },
      Blend::Add);
  Glow(c, star, 13 + 2 * pulse, Hex(0xffd050), 0.9f);
  // Each frame turns the star by 12 degrees. Six frames make 72 degrees, one fifth of a circle,
  // after which a five-pointed star looks the same, so the loop closes. A different frame or point
  // count needs a different step.
  float turn = frame * kPi / 15;
  c.FillColor(
      {star.x - 12, star.y - 12, star.x + 12, star.y + 12},
      [&](Vec p) { return SdPolygon(p, Star(star, 8.5f + pulse, 3.8f, turn)); }, Hex(0xffd040),
      Blend::Add);
  // A smaller white star with the same turn and pulse sits on the gold one, so the two move as one
  // body.
  c.FillColor(
      {star.x - 8, star.y - 8, star.x + 8, star.y + 8},
      [&](Vec p) { return SdPolygon(p, Star(star, 5 + pulse, 2.2f, turn)); }, Hex(0xffffff),
      Blend::Add);
}

void SpecialItem(Canvas& c, Vec o, int frame) {
  // y grows downwards, so the feather sinks by about 1.3 pixels in frames 1 and 2, rises by as
  // much in frames 4 and 5, and rests in frames 0 and 3.
  float bob = std::sin(2 * kPi * frame / 6) * 1.5f;
  Vec base{o.x + 16, o.y + 27 + bob};
  Glow(c, {o.x + 16, o.y + 42}, 11, Hex(0xff60c0), 0.6f);
  Glow(c, base, 15, Hex(0xff70d0), 0.9f);
  // A feather: the quill of the story, slanted, with its shaft.
  float a = -0.6f;
  // dir points along the feather towards its tip, up and to the left for this negative angle. side
  // is dir turned by a right angle, so an offset along one never changes the position along the
  // other.
  Vec dir{std::sin(a), -std::cos(a)}, side{-dir.y, dir.x};
  std::vector<Vec> vane;
  // The outline runs from the quill end to the tip along one edge and returns along the other,
  // which makes a single closed polygon. The sine brings the width to zero at both ends, and the
  // last factor thins the tip half.
  for (int i = 0; i <= 12; ++i) {
    float t = i / 12.0f;
    float w = std::sin(t * kPi) * 4.8f * (1 - 0.3f * t);
    vane.push_back(base + dir * (t * 19 - 8) + side * w);
  }
  // Counting down keeps the corners in order around the outline; counting up here would make the
  // edges cross. This side is narrower, 3.6 against 4.8, so the feather is not symmetrical.
  for (int i = 12; i >= 0; --i) {
    float t = i / 12.0f;
    float w = std::sin(t * kPi) * 3.6f * (1 - 0.3f * t);
    vane.push_back(base + dir * (t * 19 - 8) - side * w);
  }
  c.FillColor(
      {o.x, o.y, o.x + 32, o.y + 48}, [&](Vec p) { return SdPolygon(p, vane); }, Hex(0xff80d8),
      Blend::Add);
  // The vane reaches from -8 to +11 along dir, so a shaft starting at -10 sticks out 2 pixels
  // below it as the quill.
  c.FillColor(
      {o.x, o.y, o.x + 32, o.y + 48},
      [&](Vec p) { return SdSegment(p, base - dir * 10, base + dir * 11, 0.8f); }, Hex(0xffffff),
      Blend::Add);
  // Sparkles circle the feather.
  for (int i = 0; i < 3; ++i) {
    // The three sparkles stand 120 degrees apart and move 60 degrees a frame on a flattened 10 x 6
    // ellipse. Six frames bring each one back to its start.
    float t = 2 * kPi * (frame / 6.0f + i / 3.0f);
    Vec s{base.x + std::cos(t) * 10, base.y + std::sin(t) * 6};
    c.FillColor(
        {s.x - 3, s.y - 3, s.x + 3, s.y + 3},
        [&](Vec p) { return SdPolygon(p, Star(s, 2.8f, 0.8f, 0, 4)); }, Hex(0xffffff), Blend::Add);
  }
}

void ChargePickup(Canvas& c, Vec o, int frame) {
  // One offset per frame, negative meaning up, so frame must be 0 to 3. DrawPlayerSheet passes
  // exactly those.
  static const float kBob[4] = {0, -1.5f, -2.5f, -1.5f};
  Vec g{o.x + 16, o.y + 30 + kBob[frame]};
  Glow(c, {o.x + 16, o.y + 42}, 10, Hex(0x40e0ff), 0.5f);
  Glow(c, g, 14, Hex(0x40d8ff), 0.9f);
  c.FillColor(
      {g.x - 9, g.y - 12, g.x + 9, g.y + 12},
      [&](Vec p) { return SdPolygon(p, Diamond(g, 7, 10)); }, Hex(0x50e8ff), Blend::Add);
  c.FillColor(
      {g.x - 9, g.y - 12, g.x + 9, g.y + 12},
      [&](Vec p) {
        return SdPolygon(p, Diamond({g.x - 1.5f, g.y - 2}, 3, 5));
      },
      Hex(0xffffff), Blend::Add);
  // The glint shows in one frame only, the one where the crystal is at its highest point.
  if (frame == 2) {
    Vec s{g.x + 5, g.y - 7};
    c.FillColor(
        {s.x - 4, s.y - 4, s.x + 4, s.y + 4},
        [&](Vec p) { return SdPolygon(p, Star(s, 3.5f, 0.8f, 0, 4)); }, Hex(0xffffff), Blend::Add);
  }
}

// Warp pads and switches stand at their tile's top-left corner, so their art fills
// the upper 32 pixels of the 32 x 48 cell.
void WarpPad(Canvas& c, Vec o, int frame) {
  Vec m{o.x + 16, o.y + 16};
  c.Circle(m, 14.5f, kInk);
  // t runs from 0 at the centre to 1 at the rim, which shades the disc from light to dark. The
  // disc is smaller than the ink circle below it, and the 1.3 pixels left over form the outline.
  c.Fill(
      {m.x - 14, m.y - 14, m.x + 14, m.y + 14}, [=](Vec p) { return SdCircle(p, m, 13.2f); },
      [=](Vec p) {
        float t = Length(p - m) / 13.2f;
        return Mix(Hex(0xe0a0ff), Hex(0x5a2a9a), t);
      });
  c.Circle(m, 10.5f, WithAlpha(Hex(0x3a1868), 0.6f));
  // Four spiral arms; each frame turns them a quarter of their spacing.
  float turn = frame * kPi / 8;
  // Each arm is a row of nine dots. From the first to the last the radius grows from 2 to 10.5,
  // the angle advances by 2.4 radians and the dots shrink from 1.6 to 1, so they read as a
  // tapering spiral. Four frames of 22.5 degrees add up to the 90 degrees between arms, so the
  // loop has no seam.
  for (int arm = 0; arm < 4; ++arm) {
    for (int i = 0; i < 9; ++i) {
      float t = i / 8.0f;
      float a = turn + arm * kPi / 2 + t * 2.4f;
      float r = 2 + t * 8.5f;
      c.Circle({m.x + std::cos(a) * r, m.y + std::sin(a) * r}, 1.6f - t * 0.6f,
               Mix(Hex(0xffffff), Hex(0xd890ff), t));
    }
  }
  c.Circle(m, 2.6f, Hex(0xffffff));
}

void Switch(Canvas& c, Vec o, int frame) {
  // The pen is given the cell origin and then takes positions inside the cell, while direct canvas
  // calls must add o themselves, as the lamps below do.
  Pen p{c, o, 1, 1.3f};
  p.Rect(3, 3, 29, 29, 4, Hex(0x8a93a8));
  p.Fillet({{4.5f, 4.5f}, {27.5f, 4.5f}, {4.5f, 27.5f}}, WithAlpha(Hex(0xffffff), 0.25f));
  p.Ellipse(16, 17, 7.8f, 7.2f, Hex(0x5a2020));
  p.Ellipse(16, 15.5f, 7, 6.5f, Hex(0xe83a3a));
  p.Oval(14, 13, 3, 2, WithAlpha(Hex(0xffffff), 0.6f));
  // Corner lamps light one after another, so a switch reads as live.
  const Vec lamps[4] = {{6.5f, 6.5f}, {25.5f, 6.5f}, {25.5f, 25.5f}, {6.5f, 25.5f}};
  // The lamps are listed clockwise from the top left and the frame number picks the lit one, so
  // the light runs round the plate once in four frames.
  for (int i = 0; i < 4; ++i) {
    bool lit = i == frame;
    c.Circle(o + lamps[i], 2.6f, kInk);
    c.Circle(o + lamps[i], 1.8f, lit ? Hex(0xffe040) : Hex(0x6a5a20));
    if (lit) Glow(c, o + lamps[i], 6, Hex(0xffd040), 0.8f);
  }
}

void WarpLight(Canvas& c, Vec o) {
  // The pad's tile is the lower 32 pixels of this cell; the beam rises from its centre.
  c.Paint(
      {o.x, o.y, o.x + 32, o.y + 48},
      [=](Vec p) {
        // The beam is faint at its sides through the bell curve in dx. Downwards it starts 5
        // percent into the cell, at 2.4 pixels, and is at full strength from 75 percent, at 36
        // pixels.
        float dx = (p.x - o.x - 16) / 7.5f;
        float y = (p.y - o.y) / 48;
        float rise = std::clamp((y - 0.05f) / 0.7f, 0.0f, 1.0f);
        return WithAlpha(Hex(0xd0a8ff), std::exp(-dx * dx) * rise * 0.85f);
      },
      Blend::Add);
  Glow(c, {o.x + 16, o.y + 32}, 13, Hex(0xe0c0ff), 0.7f);
}

void DrawPlayerSheet(Canvas& c) {
  struct Row {
    const Character* who;
    int base;
  };
  const Row rows[3] = {{&CharacterM(), kAnimBaseMode0},
                       {&CharacterS(), kAnimBaseMode1},
                       {&CharacterK(), kAnimBaseMode2}};
  // The order matters: it gives each facing its block of four cells after the base, down at +0,
  // right at +4 and up at +8. The third walking frame (2) of mode 2 facing up is cell 80 + 8 + 2 =
  // 90.
  const Facing facings[3] = {Facing::Down, Facing::Right, Facing::Up};
  for (const Row& r : rows)
    for (int f = 0; f < 3; ++f)
      for (int frame = 0; frame < 4; ++frame)
        DrawCharacter(c, At(PlayerCell(r.base + f * 4 + frame)), 1, *r.who, facings[f], frame);
  // The loop bounds are the frame counts that the painters' loops are built on and that the cell
  // numbers leave room for: goal frames fill cells 32 to 37, and the special item starts at 38.
  for (int i = 0; i < 6; ++i) Goal(c, At(PlayerCell(kGoalCell + i)), i);
  for (int i = 0; i < 6; ++i) SpecialItem(c, At(PlayerCell(kSpecialCell + i)), i);
  for (int i = 0; i < 4; ++i) WarpPad(c, At(PlayerCell(kWarpPadCell + i)), i);
  for (int i = 0; i < 4; ++i) Switch(c, At(PlayerCell(kSwitchCell + i)), i);
  WarpLight(c, At(PlayerCell(kWarpLightCell)));
  for (int i = 0; i < 4; ++i) ChargePickup(c, At(PlayerCell(kChargeCell + i)), i);
}

// ---- Texture 13: puzzle tiles and furniture ------------------------------------

const Color kFloor = Hex(0x3e4660);

void FloorTile(Canvas& c, Vec o, Color base, int seed) {
  c.Paint({o.x, o.y, o.x + 32, o.y + 32}, [=](Vec p) {
    // The noise is sampled relative to the cell origin, so the grain depends on the seed and not
    // on where the cell lies in the sheet. Callers pass different seeds to keep neighbouring floor
    // kinds from showing the same grain.
    float n = Fbm((p.x - o.x) / 6, (p.y - o.y) / 6, seed, 3);
    return Shade(base, 0.9f + 0.2f * n);
  });
  // Bevel: light top-left edge, dark bottom-right, so the grid reads.
  c.Paint({o.x, o.y, o.x + 32, o.y + 1.5f}, [](Vec) { return WithAlpha(Hex(0xffffff), 0.16f); });
  c.Paint({o.x, o.y, o.x + 1.5f, o.y + 32}, [](Vec) { return WithAlpha(Hex(0xffffff), 0.12f); });
  c.Paint({o.x, o.y + 30.5f, o.x + 32, o.y + 32},
          [](Vec) { return WithAlpha(Hex(0x000000), 0.3f); });
  c.Paint({o.x + 30.5f, o.y, o.x + 32, o.y + 32},
          [](Vec) { return WithAlpha(Hex(0x000000), 0.25f); });
}

// p is the centre. The ink ellipse is 1 pixel larger all round and must come first, so that its
// rim remains visible as the outline.
void Pebble(Canvas& c, Vec p, float r, Color col) {
  c.Ellipse(p, r + 1, r * 0.8f + 1, kInk);
  c.Ellipse(p, r, r * 0.8f, col);
  c.Ellipse({p.x - r * 0.3f, p.y - r * 0.3f}, r * 0.4f, r * 0.3f, WithAlpha(Hex(0xffffff), 0.3f));
}

void WallBevel(Canvas& c, Vec o, Color base) {
  c.RoundRect({o.x, o.y, o.x + 32, o.y + 32}, 2, kInk);
  c.RoundRect({o.x + 1, o.y + 1, o.x + 31, o.y + 31}, 1.5f, base);
  // The four trapezoids meet on the diagonals of the corners and frame a flat face from 4 to 28.
  // Shades above 1 at the top and left and below 1 at the bottom and right make the light come
  // from the top left.
  c.Polygon({{o.x + 1, o.y + 1}, {o.x + 31, o.y + 1}, {o.x + 28, o.y + 4}, {o.x + 4, o.y + 4}},
            Shade(base, 1.3f));
  c.Polygon({{o.x + 1, o.y + 1}, {o.x + 4, o.y + 4}, {o.x + 4, o.y + 28}, {o.x + 1, o.y + 31}},
            Shade(base, 1.18f));
  c.Polygon({{o.x + 1, o.y + 31}, {o.x + 4, o.y + 28}, {o.x + 28, o.y + 28}, {o.x + 31, o.y + 31}},
            Shade(base, 0.62f));
  c.Polygon({{o.x + 31, o.y + 1}, {o.x + 31, o.y + 31}, {o.x + 28, o.y + 28}, {o.x + 28, o.y + 4}},
            Shade(base, 0.72f));
}

void Crack(Canvas& c, Vec o, std::vector<Vec> pts) {
  // Points are relative to the cell and joined in order, so four points give three strokes.
  // Writing i + 1 < size() rather than i < size() - 1 keeps an empty list from wrapping the
  // unsigned subtraction.
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    c.Line(o + pts[i], o + pts[i + 1], 1.4f, WithAlpha(kInk, 0.85f));
}

// Also used for the action brick tile of texture 7, so a change here shows in both sheets.
void BrickWall(Canvas& c, Vec o) {
  WallBevel(c, o, Hex(0xb8683c));
  // Mortar lines over the face: three courses of bricks.
  Color mortar = Hex(0x6a3a22);
  for (float y : {11.0f, 20.0f}) c.Line({o.x + 4, o.y + y}, {o.x + 28, o.y + y}, 1.3f, mortar);
  // The upright joints are staggered as in a real bond: one at 16 in the outer courses, two at 10
  // and 22 in the middle one. They stay inside the face, 4 to 28, and leave the bevel clear.
  c.Line({o.x + 16, o.y + 4}, {o.x + 16, o.y + 11}, 1.3f, mortar);
  c.Line({o.x + 10, o.y + 11}, {o.x + 10, o.y + 20}, 1.3f, mortar);
  c.Line({o.x + 22, o.y + 11}, {o.x + 22, o.y + 20}, 1.3f, mortar);
  c.Line({o.x + 16, o.y + 20}, {o.x + 16, o.y + 28}, 1.3f, mortar);
  // Cracks: this one can be broken.
  Crack(c, o, {{20, 5}, {18, 9}, {21, 13}, {19, 17}});
  Crack(c, o, {{7, 22}, {10, 25}, {9, 27}});
}

void MossWall(Canvas& c, Vec o) {
  WallBevel(c, o, Hex(0x7d8a72));
  c.Paint({o.x + 4, o.y + 4, o.x + 28, o.y + 28}, [=](Vec p) {
    // Only noise above 0.55 shows as moss, which breaks the green into patches. A value of 0.65
    // gives an alpha of 0.3, and the cap keeps some stone visible under the thickest moss.
    float n = Fbm((p.x - o.x) / 5, (p.y - o.y) / 5, 71, 3);
    return WithAlpha(Hex(0x4a8a3a), std::clamp((n - 0.55f) * 3, 0.0f, 0.8f));
  });
  Crack(c, o, {{8, 6}, {12, 12}, {10, 17}, {14, 23}});
  Crack(c, o, {{24, 16}, {21, 20}, {24, 25}});
}

// Drawn for the action stone tile as well. It has no cracks, which is how the breakable brick and
// mossy walls are told apart from it.
void SteelWall(Canvas& c, Vec o) {
  WallBevel(c, o, Hex(0x6c7892));
  c.Line({o.x + 6, o.y + 26}, {o.x + 26, o.y + 6}, 3, WithAlpha(Hex(0xffffff), 0.18f));
  // Rivets at every corner: this one holds.
  for (Vec r : {Vec{7, 7}, Vec{25, 7}, Vec{7, 25}, Vec{25, 25}}) {
    c.Circle(o + r, 2.4f, kInk);
    c.Circle(o + r, 1.6f, Hex(0xc8d0e0));
  }
  c.RoundRect({o.x + 11, o.y + 11, o.x + 21, o.y + 21}, 1.5f, Hex(0x4a5470));
}

void Pillar(Canvas& c, Vec o) {
  WallBevel(c, o, Hex(0x4e4a66));
  c.RoundRect({o.x + 8, o.y + 4, o.x + 24, o.y + 28}, 2, Hex(0x6a6688));
  c.Line({o.x + 12, o.y + 5}, {o.x + 12, o.y + 27}, 1.5f, WithAlpha(Hex(0xffffff), 0.25f));
  c.Paint({o.x + 8, o.y + 13, o.x + 24, o.y + 17}, [](Vec) { return Hex(0xd8b040); });
  for (Vec r : {Vec{7, 7}, Vec{25, 7}, Vec{7, 25}, Vec{25, 25}}) {
    c.Circle(o + r, 2.2f, kInk);
    c.Circle(o + r, 1.4f, Hex(0xd8b040));
  }
}

void Grate(Canvas& c, Vec o) {
  FloorTile(c, o, Hex(0x394050), 91);
  c.RoundRect({o.x + 5, o.y + 5, o.x + 27, o.y + 27}, 2, kInk);
  for (int i = 0; i < 4; ++i) {
    // The bars stand at 8, 13.3, 18.6 and 23.9, inside the dark opening that spans 5 to 27.
    float x = o.x + 8 + i * 5.3f;
    c.Line({x, o.y + 7}, {x, o.y + 25}, 2, Hex(0x7a8498));
  }
}

// Both pushable blocks come from here and differ in wood colour and the bomb sign. The sign is
// painted last because it has to cover the crossed braces.
void Crate(Canvas& c, Vec o, Color wood, bool bomb) {
  Pen p{c, o, 1, 1.4f};
  p.Rect(2.5f, 2.5f, 29.5f, 29.5f, 2.5f, wood);
  p.ow = 0;
  p.Box_(3.5f, 3.5f, 28.5f, 6.5f, 1.5f, Shade(wood, 1.3f));
  p.Box_(3.5f, 25.5f, 28.5f, 28.5f, 1.5f, Shade(wood, 0.7f));
  p.Stroke(6, 6.5f, 26, 25.5f, 2.6f, Shade(wood, 0.72f));
  p.Stroke(26, 6.5f, 6, 25.5f, 2.6f, Shade(wood, 0.72f));
  if (bomb) {
    p.ow = 1.3f;
    p.Circle(16, 17.5f, 7, Hex(0x2a2a34));
    p.ow = 0;
    p.Dot(13.5f, 15, 2, WithAlpha(Hex(0xffffff), 0.45f));
    p.Stroke(19.5f, 12, 23, 8, 1.6f, Hex(0xe0c080));
    p.Dot(23.5f, 7.5f, 2.2f, Hex(0xffa020));
    p.Dot(23.5f, 7.5f, 1.1f, Hex(0xffff80));
  }
}

void Hole(Canvas& c, Vec o) {
  FloorTile(c, o, kFloor, 13);
  c.RoundRect({o.x + 2, o.y + 2, o.x + 30, o.y + 30}, 6, kInk);
  c.Fill(
      {o.x + 3, o.y + 3, o.x + 29, o.y + 29},
      [=](Vec p) {
        return SdRoundRect(p, {o.x + 3.5f, o.y + 3.5f, o.x + 28.5f, o.y + 28.5f}, 5);
      },
      [=](Vec p) {
        // The square root darkens the pit quickly: a quarter of the way down, t is 0.25 and the
        // colour is already halfway to black.
        float t = std::clamp((p.y - o.y - 3) / 26, 0.0f, 1.0f);
        return Mix(Hex(0x15151e), Hex(0x000000), std::sqrt(t));
      });
  // The far wall of the pit catches a little light.
  c.Polygon({{o.x + 4, o.y + 4}, {o.x + 28, o.y + 4}, {o.x + 24, o.y + 10}, {o.x + 8, o.y + 10}},
            Hex(0x2c2c3c));
}

void ArrowFloor(Canvas& c, Vec o, int direction) {
  FloorTile(c, o, Hex(0x2f6a5c), 31 + direction);
  c.RoundRect({o.x + 2, o.y + 2, o.x + 30, o.y + 30}, 3, WithAlpha(Hex(0x9affd8), 0.25f));
  Pen p{c, o, 1, 1.3f};
  // Two chevrons pointing the way, drawn for "right" and turned.
  auto rot = [direction](Vec v) -> Vec {
    // Works on the offset from the tile centre (16,16). The tip of the front chevron, (27,16),
    // goes to (5,16) for 2, (16,5) for 3 and (16,27) for 4; 1 leaves it alone. Case 2 mirrors
    // rather than turns, which looks the same because a chevron is symmetrical about its axis.
    Vec d{v.x - 16, v.y - 16};
    switch (direction) {
      case 2:
        return {16 - d.x, 16 + d.y};
      case 3:
        return {16 + d.y, 16 - d.x};
      case 4:
        return {16 - d.y, 16 + d.x};
      default:
        return v;
    }
  };
  for (float x0 : {6.0f, 15.0f}) {
    std::vector<Vec> chevron = {{x0, 7},      {x0 + 5, 7}, {x0 + 12, 16},
                                {x0 + 5, 25}, {x0, 25},    {x0 + 7, 16}};
    for (Vec& v : chevron) v = rot(v);
    // The colour is chosen by x0, the position before turning, so the yellow chevron is the front
    // one in every direction.
    p.Poly(chevron, x0 < 10 ? Hex(0xd8ffe8) : Hex(0xffe050));
  }
}

void Barrel(Canvas& c, Vec o) {
  Pen p{c, o, 1, 1.4f};
  p.Rect(6, 4, 26, 29, 6, Hex(0xc83a2a));
  p.ow = 0;
  p.Box_(7, 5, 12, 28, 4, WithAlpha(Hex(0xffffff), 0.2f));
  p.Box_(6.5f, 9, 25.5f, 11, 0.5f, Hex(0x5a2a20));
  p.Box_(6.5f, 22, 25.5f, 24, 0.5f, Hex(0x5a2a20));
  // A flame sign: it bursts when broken.
  p.Fillet({{16, 12}, {19.5f, 17}, {18.5f, 20.5f}, {16, 21.5f}, {13.5f, 20.5f}, {12.5f, 17}},
           Hex(0xffd040));
  p.Fillet({{16, 15.5f}, {17.8f, 18.5f}, {16, 20.5f}, {14.2f, 18.5f}}, Hex(0xfff0a0));
}

void Pot(Canvas& c, Vec o) {
  Pen p{c, o, 1, 1.4f};
  p.Ellipse(16, 19.5f, 10, 9, Hex(0xb07a4a));
  p.Rect(11, 5.5f, 21, 11.5f, 2, Hex(0x9a6a40));
  p.ow = 0;
  p.Oval(12.5f, 16, 3, 4, WithAlpha(Hex(0xffffff), 0.25f));
  p.Stroke(8, 20, 24, 20, 1.3f, Hex(0x7a4a2a));
}

// A stone plaque set in the floor: walking over it shows its hint.
void Sign(Canvas& c, Vec o) {
  FloorTile(c, o, kFloor, 5);
  Pen p{c, o, 1, 1.3f};
  p.Rect(6, 7, 26, 25, 3, Hex(0xb8c4d8));
  p.ow = 0;
  p.Box_(7.5f, 8.5f, 24.5f, 11, 1.5f, WithAlpha(Hex(0xffffff), 0.35f));
  // The last line stops at 17 instead of 22, like the end of a paragraph.
  for (float y : {14.0f, 18.0f, 22.0f}) p.Stroke(10, y, y < 20 ? 22 : 17, y, 1.4f, Hex(0x4a5670));
}

void Jem(Canvas& c, Vec o) {
  Pen p{c, o, 1, 1.4f};
  Vec m{16, 16};
  p.Poly({{m.x, m.y - 12}, {m.x + 9, m.y - 2}, {m.x, m.y + 12}, {m.x - 9, m.y - 2}}, Hex(0x30c8f0));
  p.ow = 0;
  // Three of the four facets are painted over the body in different blues, and the lower right one
  // keeps the body colour, so the stone looks cut.
  p.Fillet({{m.x, m.y - 12}, {m.x + 9, m.y - 2}, {m.x, m.y - 2}}, Hex(0x90f0ff));
  p.Fillet({{m.x, m.y - 12}, {m.x - 9, m.y - 2}, {m.x, m.y - 2}}, Hex(0x60e0ff));
  p.Fillet({{m.x - 9, m.y - 2}, {m.x, m.y + 12}, {m.x, m.y - 2}}, Hex(0x1a90c0));
  p.Dot(m.x - 3, m.y - 6, 1.4f, Hex(0xffffff));
}

void Cursor(Canvas& c, Vec o, int frame) {
  // Four corner brackets that breathe in and out, and a centre cross.
  float in = frame * 1.5f;
  Color col = Hex(0xffe040);
  for (int sx : {-1, 1})
    for (int sy : {-1, 1}) {
      Vec corner{16 + sx * (14 - in), 16 + sy * (14 - in)};
      // Each bracket is drawn twice, first wide in ink and then narrow in yellow, which leaves an
      // ink edge on both sides. The centre cross below is built the same way.
      for (float w : {4.2f, 2.2f}) {
        Color cc = w > 3 ? kInk : col;
        c.Line(o + corner, o + Vec{corner.x - sx * 7, corner.y}, w, cc);
        c.Line(o + corner, o + Vec{corner.x, corner.y - sy * 7}, w, cc);
      }
    }
  c.Line(o + Vec{16, 11}, o + Vec{16, 21}, 3.6f, kInk);
  c.Line(o + Vec{11, 16}, o + Vec{21, 16}, 3.6f, kInk);
  c.Line(o + Vec{16, 11.5f}, o + Vec{16, 20.5f}, 1.6f, col);
  c.Line(o + Vec{11.5f, 16}, o + Vec{20.5f, 16}, 1.6f, col);
}

void LabelText(Canvas& c, Vec o, float w, float h, std::string_view text, Color fill) {
  // The scale is the largest that leaves 3 pixels free on each side, but at most 1.7, so a short
  // label does not grow to fill its plate. Letters are 7 units high, which the vertical centring
  // below relies on.
  float cell = std::min(1.7f, (w - 6) / (static_cast<float>(text.size()) * kGlyphAdvance));
  float tw = StrokeTextWidth(text, cell);
  Vec at{o.x + (w - tw) / 2, o.y + (h - 7 * cell) / 2};
  DrawStrokeTextOutlined(c, at, cell, text, fill, kInk, 1.1f, 1.3f);
}

void DrawStageSheet(Canvas& c) {
  // Floors and walls.
  Vec debris = At(TileCell(13, kChipDebris));
  // The floor must go down before the pebbles, since it paints the whole cell.
  FloorTile(c, debris, kFloor, 1);
  Pebble(c, debris + Vec{9, 10}, 3, Hex(0x8a8478));
  Pebble(c, debris + Vec{21, 18}, 2.2f, Hex(0x7a7468));
  Pebble(c, debris + Vec{12, 23}, 1.8f, Hex(0x9a9488));
  Pebble(c, debris + Vec{24, 8}, 1.5f, Hex(0x8a8478));
  Vec rubble = At(TileCell(13, kChipRubble));
  FloorTile(c, rubble, kFloor, 2);
  for (Vec v : {Vec{9, 9}, Vec{17, 7}, Vec{24, 11}, Vec{7, 17}, Vec{14, 15}, Vec{22, 19},
                Vec{10, 24}, Vec{18, 24}, Vec{25, 25}})
    Pebble(c, rubble + v, 3.2f, Hex(0x807468));
  FloorTile(c, At(TileCell(13, kChipFloor)), kFloor, 3);
  FloorTile(c, At(TileCell(13, kChipFloorAlt)), Hex(0x464e6a), 4);
  {
    Vec o = At(TileCell(13, kChipFloorAlt));
    c.Polygon(
        {{o.x + 16, o.y + 6}, {o.x + 26, o.y + 16}, {o.x + 16, o.y + 26}, {o.x + 6, o.y + 16}},
        WithAlpha(Hex(0xffffff), 0.07f));
  }
  BrickWall(c, At(TileCell(13, kChipBrickWall)));
  SteelWall(c, At(TileCell(13, kChipSteelWall)));
  MossWall(c, At(TileCell(13, kChipMossWall)));
  Pillar(c, At(TileCell(13, kChipPillar)));
  Grate(c, At(TileCell(13, kChipGrate)));
  // This is cell 4, the charge icon listed in kCells. It has no named constant, so its corner is
  // written out here and has to agree with that list.
  Jem(c, {128, 0});
  // Blocks, hole, arrows and breakable items.
  Crate(c, At(TileCell(13, kItemBlock)), Hex(0xd89a4a), false);
  Crate(c, At(TileCell(13, kItemBombBlock)), Hex(0xb05a5a), true);
  Hole(c, At(TileCell(13, kItemHole)));
  ArrowFloor(c, At(TileCell(13, kItemArrowRight)), 1);
  ArrowFloor(c, At(TileCell(13, kItemArrowLeft)), 2);
  ArrowFloor(c, At(TileCell(13, kItemArrowUp)), 3);
  ArrowFloor(c, At(TileCell(13, kItemArrowDown)), 4);
  Barrel(c, At(TileCell(13, kItemBarrel)));
  Pot(c, At(TileCell(13, kItemPot)));
  Sign(c, At(TileCell(13, kItemSign)));
  // Screen furniture of the puzzle stage.
  c.RoundRectOutlined({1, 35, 63, 61}, 5, Hex(0x2a3454), Hex(0x8aa0d0), 1.5f);
  LabelText(c, {0, 32}, 64, 32, "CHARGE", Hex(0xffffff));
  for (int i = 0; i < 3; ++i) Cursor(c, {64.0f + 32 * i, 32}, i);
  DrawPortrait(c, {160, 32}, 32, CharacterM());
  DrawPortrait(c, {192, 32}, 32, CharacterS());
  // Mode 2's icon is the whole tall figure, 32 x 48.
  DrawCharacter(c, {224 + 16 - 16 * 0.92f, 32 + 48 - 46.5f * 0.92f}, 0.92f, CharacterK(),
                Facing::Down, 1, 1.2f);
  c.RoundRectOutlined({1, 65, 126, 95}, 8, Hex(0x2a3454), Hex(0x8aa0d0), 1.5f);
  c.Circle({128, 80}, 14.5f, Hex(0x8aa0d0));
  c.Circle({128, 80}, 13, Hex(0x141a30));
  // The 96-pixel label area ends at x = 102, short of the round socket, whose left edge is at
  // 113.5.
  LabelText(c, {6, 64}, 96, 32, "PLAYER", Hex(0xffffff));
  // The default puzzle player's cell is never shown; a plain marker in case it is.
  c.CircleOutlined({112, 16}, 8, Hex(0x9aa0b8), kInk, 1.3f);
}

// ---- Texture 1: plates, panels, shots, glyphs -----------------------------------

void Orb(Canvas& c, Vec m, Color outer, Color inner, float r) {
  // The halo reaches nearly twice the body's radius. For the enemy shot that is 6.5 * 1.9 = 12.35
  // pixels, which still fits its 32-pixel cell around the centre (80,16).
  Glow(c, m, r * 1.9f, outer, 0.9f);
  c.Circle(m, r, outer);
  c.Circle(m, r * 0.55f, inner);
}

void DrawMapSheet(Canvas& c) {
  // The plate cells: opaque white, so that vertex colours give the window, the
  // band, the bars and the fade plate their colour.
  c.Paint({0, 48, 32, 96}, [](Vec) { return Hex(0xffffff); });
  Orb(c, {80, 16}, Hex(0xff5030), Hex(0xffe0a0), 6.5f);
  // Player shot: a bolt pointing right, the way it flies at angle 0.
  Glow(c, {112, 16}, 14, Hex(0x40d0ff), 0.7f);
  c.Ellipse({110, 16}, 12, 4.5f, Hex(0x40c8ff));
  c.Ellipse({113, 16}, 7, 2.4f, Hex(0xffffff));
  // Running dust.
  for (Vec v : {Vec{140, 20}, Vec{148, 15}, Vec{152, 22}})
    c.Circle(v, 6, WithAlpha(Hex(0xe8e0d0), 0.8f));
  // Status needle (pointing up) and dial, centred in their 63 x 63 cells.
  Vec n{32 + 31.5f, 32 + 31.5f};
  c.Polygon({{n.x - 3.5f, n.y + 4}, {n.x, n.y - 26}, {n.x + 3.5f, n.y + 4}}, kInk);
  c.Polygon({{n.x - 2, n.y + 2}, {n.x, n.y - 23}, {n.x + 2, n.y + 2}}, Hex(0xff6040));
  c.Circle(n, 3.5f, Hex(0xffffff));
  Vec d{96 + 31.5f, 32 + 31.5f};
  c.Fill(
      {96, 32, 159, 95}, [=](Vec p) { return std::fabs(Length(p - d) - 27) - 2.5f; },
      [](Vec) { return Hex(0xe0e8ff); });
  for (int i = 0; i < 12; ++i) {
    // Angle 0 is straight up and each mark is 30 degrees on. Every third mark is thicker: top,
    // right, bottom and left.
    float a = i * kPi / 6;
    c.Line({d.x + std::sin(a) * 20, d.y - std::cos(a) * 20},
           {d.x + std::sin(a) * 25, d.y - std::cos(a) * 25}, i % 3 ? 1.5f : 3, Hex(0xe0e8ff));
  }
  // Score point: a gold star coin.
  Vec s{160 + 12, 32 + 12};
  c.Circle(s, 11.5f, kInk);
  c.Circle(s, 10.3f, Hex(0xf0b030));
  c.Polygon(Star(s, 7, 3, 0), Hex(0xfff0a0));
  // Action status panel: a slanted plate with two bar grooves and a clock socket.
  c.Polygon({{196, 4}, {414, 4}, {396, 92}, {200, 92}}, kInk);
  c.Polygon({{198, 6}, {411, 6}, {394, 90}, {202, 90}}, WithAlpha(Hex(0x2a3454), 0.92f));
  c.Circle({192 + 45.5f, 55.5f}, 32, Hex(0x141a30));
  // The frame bar and the bars lie a layer below the panel, which is cut open where
  // they show: over the frame bar's grooves, as the two stand on the screen.
  const std::vector<Vec> grooves[] = {{{268, 59}, {337, 59}, {333, 71}, {264, 71}},
                                      {{259, 73}, {392, 73}, {388, 85}, {256, 85}}};
  for (const std::vector<Vec>& g : grooves) {
    auto inside = [&](Vec p) {
      for (size_t i = 0; i < g.size(); ++i) {
        Vec a = g[i], b = g[(i + 1) % g.size()];
        // A point is inside when it lies on the same side of all four edges. This holds only for
        // convex shapes whose corners run clockwise on the screen, as both lists do.
        if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < 0) return false;
      }
      return true;
    };
    // The scan covers just the area around both grooves, so a groove placed elsewhere needs wider
    // bounds. Set replaces the pixel, which is needed because painting a transparent colour over
    // the panel would not open it. The panel must already be drawn.
    for (int y = 58; y < 86; ++y)
      for (int x = 255; x < 394; ++x)
        if (inside({x + 0.5f, y + 0.5f})) c.Set(x, y, Color{0, 0, 0, 0});
  }
  DrawPixelText(c, 272, 49, "LIFE", Hex(0xffffff));
  DrawPixelText(c, 342, 62, "SLOW", Hex(0xffffff));
  // Frame bar: the grooves the life and energy bars grow into, from their left ends
  // (a bar keeps its left end where its full scale puts it) to their full lengths.
  c.Polygon({{30, 117}, {99, 117}, {95, 129}, {26, 129}}, WithAlpha(Hex(0xffffff), 0.55f));
  c.Polygon({{21, 131}, {154, 131}, {150, 143}, {18, 143}}, WithAlpha(Hex(0xffffff), 0.55f));
  // Enemy panel and its frame bar.
  c.Polygon({{196, 100}, {350, 100}, {346, 158}, {200, 158}}, kInk);
  c.Polygon({{198, 102}, {348, 102}, {344, 156}, {202, 156}}, WithAlpha(Hex(0x542a34), 0.92f));
  DrawPixelText(c, 206, 108, "ENEMY", Hex(0xffffff));
  c.Polygon({{362, 134}, {478, 134}, {474, 154}, {358, 154}}, WithAlpha(Hex(0xffffff), 0.55f));
  // Glyphs of characters 32 to 127 in 8 x 8 cells.
  for (int ch = 32; ch < 128; ++ch) {
    // Sixteen glyphs to a row: 'A' is 65, so i is 33 and its cell is column 1, row 2, drawn at x =
    // 9 and y = 176. The extra 1 leaves a blank column at the cell's left. The 96 characters fill
    // six rows, 48 pixels.
    int i = ch - 32;
    DrawPixelText(c, (i % 16) * 8 + 1, 160 + (i / 16) * 8, std::string(1, static_cast<char>(ch)),
                  Hex(0xffffff));
  }
}

// ---- Texture 2: enemies ----------------------------------------------------------

void DrawEnemySheet(Canvas& c) {
  // The pupils sit a little right of centre, so the enemies look to the right. It sets p.ow itself
  // and leaves it changed, which does no harm because each case calls it last and every kind gets
  // a new pen.
  auto eyes = [&](Pen& p, float x, float y, float gap, float r) {
    p.ow = 1.2f;
    p.Circle(x - gap, y, r, Hex(0xffffff));
    p.Circle(x + gap, y, r, Hex(0xffffff));
    p.Dot(x - gap + r * 0.3f, y, r * 0.5f, kInk);
    p.Dot(x + gap + r * 0.3f, y, r * 0.5f, kInk);
  };
  for (int k = 0; k < kEnemyKinds; ++k) {
    Vec o = At(BigCell(2, k));
    Pen p{c, o, 1, 1.6f};
    switch (k) {
      case 0:  // slime
        p.Poly({{8, 56}, {10, 34}, {22, 16}, {42, 16}, {54, 34}, {56, 56}}, Hex(0x5ad05a));
        p.ow = 0;
        p.Oval(24, 26, 6, 4, WithAlpha(Hex(0xffffff), 0.4f));
        eyes(p, 32, 38, 8, 4);
        break;
      case 1:  // bat
        p.Poly({{32, 30}, {4, 18}, {12, 30}, {6, 40}, {22, 38}}, Hex(0x7a4ab0));
        p.Poly({{32, 30}, {60, 18}, {52, 30}, {58, 40}, {42, 38}}, Hex(0x7a4ab0));
        p.Circle(32, 34, 11, Hex(0x6a3aa0));
        eyes(p, 32, 33, 4.5f, 3);
        break;
      case 2:  // drone
        p.Ellipse(32, 38, 26, 9, Hex(0x9aa4b8));
        p.Ellipse(32, 30, 13, 11, Hex(0x70c8ff));
        p.ow = 0;
        p.Oval(28, 26, 4, 3, WithAlpha(Hex(0xffffff), 0.6f));
        for (float x : {14.0f, 32.0f, 50.0f}) p.Dot(x, 40, 2.2f, Hex(0xffe040));
        break;
      case 3:  // turret
        p.Rect(10, 34, 54, 58, 4, Hex(0x7a8294));
        p.Rect(28, 18, 58, 28, 3, Hex(0x5a6274));
        p.Circle(28, 34, 12, Hex(0x8a92a8));
        p.ow = 0;
        p.Dot(28, 34, 4, Hex(0xff4040));
        break;
      case 4:  // spike ball
        // Ten spikes from radius 28 down to 14. The ball drawn next has radius 13 and so covers
        // the middle but not the notches between the spikes.
        p.Poly(Star({32, 32}, 28, 14, 0, 10), Hex(0xd84040));
        p.Circle(32, 32, 13, Hex(0xf06050));
        eyes(p, 32, 31, 5, 3.2f);
        break;
      case 5:  // floating eye
        p.Circle(32, 30, 20, Hex(0xf4eee0));
        p.Circle(32, 30, 10, Hex(0x40a0e0));
        p.ow = 0;
        p.Dot(32, 30, 5, kInk);
        p.Dot(36, 26, 2.5f, Hex(0xffffff));
        for (float x : {18.0f, 32.0f, 46.0f}) p.Stroke(x, 49, x + 2, 60, 2.5f, Hex(0xb04a4a));
        break;
      case 6:  // ghost
        p.Poly({{12, 58},
                {12, 26},
                {20, 10},
                {44, 10},
                {52, 26},
                {52, 58},
                {44, 50},
                {38, 58},
                {32, 50},
                {26, 58},
                {20, 50}},
               WithAlpha(Hex(0xe8f0ff), 0.9f));
        p.ow = 0;
        p.Oval(25, 30, 3.5f, 5, kInk);
        p.Oval(39, 30, 3.5f, 5, kInk);
        p.Oval(32, 42, 4, 3, kInk);
        break;
      // Takes kind 7, and would also take any further kind if kEnemyKinds grew without a case of
      // its own.
      default:  // stone golem
        p.Rect(12, 22, 52, 58, 6, Hex(0x8a7a6a));
        p.Rect(20, 6, 44, 26, 5, Hex(0x9a8a7a));
        p.Rect(4, 26, 14, 48, 4, Hex(0x7a6a5a));
        p.Rect(50, 26, 60, 48, 4, Hex(0x7a6a5a));
        p.ow = 0;
        p.Box_(24, 14, 30, 18, 1, Hex(0xffa030));
        p.Box_(34, 14, 40, 18, 1, Hex(0xffa030));
        break;
    }
  }
}

// ---- Texture 5: the runner -------------------------------------------------------

void DrawRunnerSheet(Canvas& c) {
  const Character& who = CharacterM();
  auto runner = [&](int cell, int frame, int streaks) {
    Vec o = At(BigCell(5, cell));
    for (int i = 0; i < streaks; ++i) {
      // Speed lines lie 9 pixels apart and get 3 pixels longer going down. They are drawn before
      // the figure, so the figure covers them where they meet.
      float y = o.y + 22 + i * 9;
      c.Line({o.x + 2, y}, {o.x + 16 + i * 3, y}, 2, WithAlpha(Hex(0xffffff), 0.55f));
    }
    // Scaled by 1.25, the 32 x 48 figure becomes 40 x 60. An offset of (12,4) centres it in the
    // 64-pixel cell and puts its feet on the bottom edge.
    DrawCharacter(c, {o.x + 12, o.y + 4}, 1.25f, who, Facing::Right, frame, 1.5f);
  };
  // There are four walking frames, so each eight-cell run plays the cycle twice. The number of
  // speed lines, 2, 4 or 0, is what sets the three runs apart.
  for (int i = 0; i < 8; ++i) runner(i, i % 4, 2);       // fast run
  for (int i = 0; i < 8; ++i) runner(8 + i, i % 4, 4);   // dash
  for (int i = 0; i < 8; ++i) runner(24 + i, i % 4, 0);  // slow run
  // Spin: the runner curled into a ball; the animator turns the cell.
  Vec m = At(BigCell(5, 16)) + Vec{32, 32};
  c.Circle(m, 22, kInk);
  c.Circle(m, 20.5f, who.coat);
  c.Fill(
      {m.x - 20, m.y - 20, m.x + 20, m.y + 20},
      [=](Vec p) { return std::fabs(Length(p - m) - 12) - 2.5f + (p.x > m.x ? 0 : 3); },
      [=](Vec) { return who.scarf; });
  c.Circle({m.x + 8, m.y - 8}, 7, who.skin);
}

// ---- Texture 7: action tiles -----------------------------------------------------

void DrawActionTiles(Canvas& c) {
  auto dirt = [&](Vec o, int seed) {
    c.Paint({o.x, o.y, o.x + 32, o.y + 32}, [=](Vec p) {
      // The noise is taken at sheet coordinates here, not relative to the cell as in FloorTile, so
      // moving a tile to another cell changes its grain.
      float n = Fbm(p.x / 7, p.y / 7, seed, 3);
      return Shade(Hex(0x8a5a34), 0.8f + 0.35f * n);
    });
  };
  Vec g = At(TileCell(7, kActGrass));
  dirt(g, 5);
  c.Paint({g.x, g.y, g.x + 32, g.y + 8},
          [](Vec p) { return Shade(Hex(0x58b848), 0.9f + 0.2f * Noise(p.x / 3, 0, 8)); });
  // Short slanted blades hang from the turf over the dirt, from y 8 to 11, and break up the
  // straight border.
  for (int i = 0; i < 8; ++i)
    c.Line({g.x + 2 + i * 4, g.y + 8}, {g.x + 4 + i * 4, g.y + 11}, 2, Hex(0x58b848));
  dirt(At(TileCell(7, kActDirt)), 6);
  Vec b = At(TileCell(7, kActBrick));
  BrickWall(c, b);
  Vec s = At(TileCell(7, kActStone));
  SteelWall(c, s);
  Vec l = At(TileCell(7, kActLedge));
  c.RoundRect({l.x, l.y, l.x + 32, l.y + 10}, 2, kInk);
  c.RoundRect({l.x + 1, l.y + 1, l.x + 31, l.y + 9}, 1.5f, Hex(0xc08a50));
  // Slopes: ground under a line across two cells.
  auto slope = [&](Vec o, float yLeft, float yRight) {
    c.Fill(
        {o.x, o.y, o.x + 64, o.y + 32},
        [=](Vec p) {
          // The surface height is linear over both cells, 64 pixels. The result is negative below
          // the line, so the ground is filled and the sky stays clear. For the rising slope, 31 to
          // 0, the surface is 15.5 pixels down where the two cells meet.
          float surface = o.y + yLeft + (yRight - yLeft) * (p.x - o.x) / 64;
          return surface - p.y;
        },
        [=](Vec p) {
          float surface = o.y + yLeft + (yRight - yLeft) * (p.x - o.x) / 64;
          float depth = p.y - surface;
          // Depth is measured straight down from the surface, so the turf is 6 pixels thick in
          // every column and follows the slope.
          if (depth < 6) return Shade(Hex(0x58b848), 0.9f + 0.2f * Noise(p.x / 3, 1, 9));
          return Shade(Hex(0x8a5a34), 0.8f + 0.35f * Fbm(p.x / 7, p.y / 7, 7, 3));
        });
  };
  slope(At(TileCell(7, kActSlopeUp)), 31, 0);
  slope(At(TileCell(7, kActSlopeDown)), 0, 31);
}

// ---- Textures 3 and 47: the glows ------------------------------------------------

void DrawEffectGlow(Canvas& c) {
  Vec m{128, 128};
  c.Paint({0, 0, 256, 256}, [=](Vec p) {
    float r = Length(p - m) / 128;
    float a = std::clamp(1 - r, 0.0f, 1.0f);
    // The second term sharpens the middle: at the centre it adds 0.15 to 0.85 for full alpha, and
    // it ends at 18 percent of the radius. The alpha is 0 from 128 pixels outwards, where the
    // circle touches the picture's edges, so no square border shows when the glow is drawn.
    return WithAlpha(Hex(0xffffff), a * a * 0.85f + (r < 0.18f ? (0.18f - r) / 0.18f * 0.15f : 0));
  });
}

void DrawAura(Canvas& c) {
  // Only the alpha counts: the game draws it in black. Wisps rise from a soft core.
  Vec m{128, 140};
  c.Paint({0, 0, 256, 256}, [=](Vec p) {
    Vec d = p - m;
    // Distances above the centre count for less, 50 pixels up as 30, which stretches the aura
    // upwards.
    float r = Length({d.x, d.y * (d.y < 0 ? 0.6f : 1.0f)}) / 110;
    float wisp = Fbm(p.x / 28, p.y / 40 + 3, 47, 4);
    // Noise above 0.5 eats into the aura and noise below it extends it: 0.7 takes away 0.16.
    // Clamping before squaring matters, since a negative value squared would come back as visible
    // alpha.
    float a = std::clamp(1 - r - (wisp - 0.5f) * 0.8f, 0.0f, 1.0f);
    return WithAlpha(Hex(0xffffff), a * a);
  });
}

}  // namespace

// The canvas must have the size kTextures gives for this texture, because the routines work with
// fixed positions. A number without a case draws nothing and reports nothing.
void DrawSprites(Canvas& c, int texture) {
  switch (texture) {
    case 0:
      DrawPlayerSheet(c);
      break;
    case 1:
      DrawMapSheet(c);
      break;
    case 2:
      DrawEnemySheet(c);
      break;
    case 3:
      DrawEffectGlow(c);
      break;
    case 5:
      DrawRunnerSheet(c);
      break;
    case 7:
      DrawActionTiles(c);
      break;
    case 13:
      DrawStageSheet(c);
      break;
    case 47:
      DrawAura(c);
      break;
    default:
      break;
  }
}

}  // namespace datagen
