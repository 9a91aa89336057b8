// The full pictures: backgrounds, event pictures, character frames, banners, the
// title overlay, the logo, and the icon and contact sheet built from them.
#include <cmath>
#include <numbers>
#include <string>

#include "tools/datagen/font.h"
#include "tools/datagen/images.h"
#include "tools/datagen/pen.h"

namespace datagen {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Scenes, event pictures, frames and the title overlay are laid out in these fixed 640 by 480
// pixel coordinates with y growing downwards, whatever the size of the canvas handed in. The
// banners and the logo use their own sizes, 512 by 64 and 256 wide.
constexpr float kW = 640, kH = 480;

// Eased ramp from 0 at a to 1 at b, flat at both ends so no edge shows where it begins or stops. A
// quarter of the way gives 0.0625 * 2.5 = 0.156. a and b must differ, since their difference is
// the divisor.
float Smoothstep(float a, float b, float x) {
  float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// A small deterministic generator for placing scene details.
struct Rng {
  // The whole state, and so the seed. Equal seeds give equal sequences, which is what makes each
  // picture come out the same on every run.
  uint32_t s;
  // Steps a linear congruential generator whose unsigned arithmetic wraps at 2^32, then keeps the
  // upper 24 bits, as the low bits of such a generator repeat quickly. Dividing by 2^24 is exact
  // in a float and keeps the result below 1. One more or one fewer call shifts every later value
  // drawn from the same Rng, and with it the rest of the scene.
  float Next() {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) / 16777216.0f;
  }
  float Range(float a, float b) { return a + (b - a) * Next(); }
};

// Adds a round light to what is already drawn. The strength falls with the square of the remaining
// distance, so halfway to the rim a quarter of it is left and at r it reaches zero without a
// visible edge. r must be above zero because it divides.
void SoftGlow(Canvas& c, Vec m, float r, Color col, float strength) {
  c.Fill(
      {m.x - r, m.y - r, m.x + r, m.y + r}, [=](Vec p) { return Length(p - m) - r; },
      [=](Vec p) {
        float t = std::clamp(1 - Length(p - m) / r, 0.0f, 1.0f);
        return WithAlpha(col, strength * t * t);
      },
      Blend::Add);
}

// A silhouette rising from the bottom whose top edge is noise: ridges, hills, rock.
void Ridge(Canvas& c, float baseY, float amplitude, float scale, int seed, Color col, float top = 0,
           float bottom = kH) {
  c.Paint({0, top, kW, bottom}, [=](Vec p) {
    // The noise is sampled along x alone, giving one height per column. Subtracting it lifts the
    // edge, since y grows downwards, so a larger amplitude means taller peaks above baseY.
    float edge = baseY - amplitude * Fbm(p.x / scale, 0.5f, seed, 4);
    // Coverage runs from 0 to 1 over one pixel around the edge: with the edge at 300, a point at y
    // 299.5 gets 0, at 300 a half and at 300.5 the full alpha of col. That softens the outline
    // without a separate pass.
    return WithAlpha(col, std::clamp(p.y - edge + 0.5f, 0.0f, 1.0f) * col.a);
  });
}

// Scatters small dots over the full scene, each a faint additive halo three times its radius with
// a firmer core on top. maxR should stay above 0.8, the smallest radius drawn.
void Particles(Canvas& c, int count, int seed, Color col, float maxR) {
  Rng r{static_cast<uint32_t>(seed)};
  for (int i = 0; i < count; ++i) {
    // Values in braces are evaluated left to right, so x takes the first random number and y the
    // second. The layout for a seed depends on that order.
    Vec p{r.Range(0, kW), r.Range(0, kH)};
    float rad = r.Range(0.8f, maxR);
    SoftGlow(c, p, rad * 3, col, 0.35f);
    c.Circle(p, rad, WithAlpha(col, 0.7f));
  }
}

// Each ray is a separate pass over the whole canvas, so the cost grows with count. The passes add
// light, which makes crossing rays brighter where they overlap.
void Rays(Canvas& c, Vec from, int count, int seed, Color col, float strength) {
  Rng r{static_cast<uint32_t>(seed)};
  for (int i = 0; i < count; ++i) {
    // With y growing downwards, kPi / 2 points straight down, and 0.55 radians lets a ray lean
    // about 31 degrees to either side of it.
    float a = r.Range(-0.55f, 0.55f) + kPi / 2;
    float w = r.Range(0.03f, 0.08f);
    float s = strength * r.Range(0.5f, 1.0f);
    c.Paint(
        {0, 0, kW, kH},
        [=](Vec p) {
          Vec d = p - from;
          float ang = std::atan2(d.y, d.x);
          // k is the angular distance from the ray's axis counted in widths. The bell curve below
          // leaves full strength on the axis and about 37 percent one width away, so a ray has no
          // hard sides.
          float k = std::fabs(ang - a) / w;
          // Light dies out 520 pixels from the source. In the Abyss scene the source sits at y
          // -80, so a ray going straight down is gone at y 440.
          float fade = std::clamp(1 - Length(d) / 520, 0.0f, 1.0f);
          return WithAlpha(col, s * std::exp(-k * k) * fade);
        },
        Blend::Add);
  }
}

// maxY bounds the stars from below, so a scene can keep them out of the part where its ground or
// its bright horizon lies.
void Stars(Canvas& c, int count, int seed, float maxY) {
  Rng r{static_cast<uint32_t>(seed)};
  for (int i = 0; i < count; ++i) {
    Vec p{r.Range(0, kW), r.Range(0, maxY)};
    float b = r.Range(0.3f, 1.0f);
    c.Circle(p, r.Range(0.5f, 1.4f), WithAlpha(Hex(0xffffff), b));
    // b is spread evenly over 0.3 to 1, so roughly one star in seven passes 0.9 and gets a bluish
    // halo as well.
    if (b > 0.9f) SoftGlow(c, p, 6, Hex(0xc0d0ff), 0.5f);
  }
}

void Cloud(Canvas& c, Vec m, float size, Color col) {
  // The seed comes from the position, so a cloud keeps its shape as long as it stays where it is,
  // independent of the caller's generator. The sum must not be negative, because converting a
  // negative float to an unsigned integer is undefined.
  Rng r{static_cast<uint32_t>(m.x * 7 + m.y * 13)};
  for (int i = 0; i < 7; ++i) {
    Vec p{m.x + r.Range(-1.6f, 1.6f) * size, m.y + r.Range(-0.4f, 0.3f) * size};
    c.Circle(p, size * r.Range(0.5f, 0.9f), col);
  }
}

// Draws a rectangle of w by h turned about its centre m, with a pale border of 6 pixels around it.
// A positive angle turns it clockwise on screen because y grows downwards.
void PhotoFrame(Canvas& c, Vec m, float w, float h, float angle, Color inner) {
  auto corner = [&](float x, float y) {
    return Vec{m.x + x * std::cos(angle) - y * std::sin(angle),
               m.y + x * std::sin(angle) + y * std::cos(angle)};
  };
  // The larger border goes down first and the picture area covers its middle. Corners are listed
  // in order around the shape; swapping two would make the polygon cross itself.
  c.Polygon({corner(-w / 2 - 6, -h / 2 - 6), corner(w / 2 + 6, -h / 2 - 6),
             corner(w / 2 + 6, h / 2 + 6), corner(-w / 2 - 6, h / 2 + 6)},
            WithAlpha(Hex(0xf4ead8), 0.85f));
  c.Polygon(
      {corner(-w / 2, -h / 2), corner(w / 2, -h / 2), corner(w / 2, h / 2), corner(-w / 2, h / 2)},
      inner);
}

}  // namespace

// Every case first covers the full 640 by 480 area and then paints from far to near, so the order
// of calls is the depth order. Layers use seed, seed + 1 and so on to keep their noise from
// matching, and the same scene and seed give the same picture.
void DrawScene(Canvas& c, Scene scene, int seed) {
  switch (scene) {
    case Scene::Abyss:
      c.VerticalGradient({0, 0, kW, kH}, Hex(0x2a7a9a), Hex(0x08122c));
      Rays(c, {320, -80}, 7, seed, Hex(0x9ae8ff), 0.22f);
      Ridge(c, 470, 120, 90, seed + 1, WithAlpha(Hex(0x0c2440), 0.8f));
      // A rock wall down the left side, its edge set by noise along y. A noise value of 1 puts the
      // edge at 40 + 50 = 90, the width of the painted box; the block below mirrors it with
      // another seed and noise row.
      c.Paint({0, 0, 90, kH}, [=](Vec p) {
        float edge = 40 + 50 * Fbm(p.y / 60, 1, seed + 2, 4);
        return WithAlpha(Hex(0x081a30), std::clamp(edge - p.x, 0.0f, 1.0f));
      });
      c.Paint({550, 0, kW, kH}, [=](Vec p) {
        float edge = kW - 40 - 50 * Fbm(p.y / 60, 2, seed + 3, 4);
        return WithAlpha(Hex(0x081a30), std::clamp(p.x - edge, 0.0f, 1.0f));
      });
      Particles(c, 40, seed + 4, Hex(0xc8f4ff), 2.5f);
      break;
    case Scene::Cavern:
      c.VerticalGradient({0, 0, kW, kH}, Hex(0x143a44), Hex(0x061418));
      // Three ridges from back to front: each next one has a lower base and a darker colour, which
      // reads as depth. Drawn in the opposite order the far ridge would hide the near ones.
      Ridge(c, 300, 160, 120, seed, Hex(0x1c4a52));
      Ridge(c, 380, 140, 90, seed + 1, Hex(0x12343a));
      Ridge(c, 460, 110, 70, seed + 2, Hex(0x0a2024));
      {
        // The braces give r a scope of its own. Without them the later case labels would jump over
        // its initialisation, which C++ does not allow.
        Rng r{static_cast<uint32_t>(seed)};
        for (int i = 0; i < 9; ++i) {
          Vec b{r.Range(30, 610), r.Range(330, 470)};
          float h = r.Range(18, 46), w = h * 0.35f;
          SoftGlow(c, {b.x, b.y - h / 2}, h * 1.6f, Hex(0x40f0e0), 0.35f);
          c.Polygon({{b.x - w, b.y},
                     {b.x - w * 0.6f, b.y - h * 0.7f},
                     {b.x, b.y - h},
                     {b.x + w * 0.6f, b.y - h * 0.7f},
                     {b.x + w, b.y}},
                    Hex(0x70f8e8));
          // Repaints the right half of the crystal in a darker tone to give it a shaded side. Its
          // points repeat the tip, right shoulder and base of the full outline, so a change to one
          // polygon has to be made in both.
          c.Polygon({{b.x, b.y}, {b.x, b.y - h}, {b.x + w * 0.6f, b.y - h * 0.7f}, {b.x + w, b.y}},
                    Hex(0x30b8b0));
        }
      }
      Particles(c, 25, seed + 5, Hex(0x90fff0), 2);
      break;
    case Scene::Crystal:
      c.VerticalGradient({0, 0, kW, kH}, Hex(0x3a2a6a), Hex(0x0e0a24));
      Rays(c, {320, 520}, 6, seed, Hex(0xc090ff), 0.16f);
      {
        Rng r{static_cast<uint32_t>(seed)};
        for (int i = 0; i < 14; ++i) {
          Vec b{r.Range(0, kW), r.Range(360, 500)};
          // lean is a share of the height. It moves the shoulders and the tip sideways by lean * h
          // while the base stays put: h 100 and lean 0.2 shift the top 20 pixels to the right.
          float h = r.Range(60, 180), w = h * r.Range(0.16f, 0.26f), lean = r.Range(-0.3f, 0.3f);
          c.Polygon({{b.x - w, b.y},
                     {b.x - w * 0.8f + lean * h, b.y - h * 0.8f},
                     {b.x + lean * h, b.y - h},
                     {b.x + w * 0.8f + lean * h, b.y - h * 0.8f},
                     {b.x + w, b.y}},
                    WithAlpha(Hex(0x8a60d8), 0.75f));
          c.Polygon({{b.x, b.y},
                     {b.x + lean * h, b.y - h},
                     {b.x + w * 0.8f + lean * h, b.y - h * 0.8f},
                     {b.x + w, b.y}},
                    WithAlpha(Hex(0x5a3aa8), 0.75f));
        }
      }
      Particles(c, 30, seed + 6, Hex(0xe0c8ff), 2);
      break;
    case Scene::Dusk:
      c.VerticalGradient({0, 0, kW, kH}, Hex(0x2a1e5a), Hex(0xe88a5a));
      Stars(c, 60, seed, 180);
      SoftGlow(c, {470, 330}, 160, Hex(0xffb070), 0.5f);
      {
        Rng r{static_cast<uint32_t>(seed)};
        for (int i = 0; i < 5; ++i) {
          Vec m{r.Range(40, 600), r.Range(150, 330)};
          float w = r.Range(40, 110);
          c.Ellipse(m, w, w * 0.18f, Hex(0x3a2a4a));
          c.Polygon({{m.x - w * 0.9f, m.y},
                     {m.x + w * 0.9f, m.y},
                     {m.x + w * 0.2f, m.y + w * 0.6f},
                     {m.x - w * 0.3f, m.y + w * 0.5f}},
                    Hex(0x2a1e3a));
        }
      }
      Ridge(c, 480, 60, 80, seed + 2, Hex(0x1e1430));
      break;
    case Scene::Earth:
      c.Paint({0, 0, kW, kH}, [=](Vec p) {
        // Height sets the layer and noise bends it. The sine below repeats after 2 pi / 2.1 units
        // of band, so without the noise one light and dark pair is about 108 pixels tall.
        float band = p.y / 36 + 1.2f * Fbm(p.x / 160, p.y / 90, seed, 4);
        float stripe = 0.5f + 0.5f * std::sin(band * 2.1f);
        Color a = Hex(0x5a3a22), b = Hex(0x3a2414);
        Color col = Mix(a, b, stripe);
        return Shade(col, 0.75f + 0.4f * Fbm(p.x / 30, p.y / 30, seed + 1, 3));
      });
      {
        Rng r{static_cast<uint32_t>(seed)};
        for (int i = 0; i < 6; ++i) {
          Vec m{r.Range(40, 600), r.Range(60, 420)};
          SoftGlow(c, m, 46, Hex(0xffb060), 0.45f);
          c.Circle(m, 5, Hex(0xffe0a0));
        }
      }
      c.VerticalGradient({0, 380, kW, kH}, WithAlpha(Hex(0x000000), 0),
                         WithAlpha(Hex(0x140a04), 0.8f));
      break;
    case Scene::Sky:
      c.VerticalGradient({0, 0, kW, kH}, Hex(0x3a8ae8), Hex(0xc8ecff));
      SoftGlow(c, {520, 90}, 140, Hex(0xfff4c0), 0.6f);
      c.Circle({520, 90}, 34, Hex(0xfffbe8));
      {
        Rng r{static_cast<uint32_t>(seed)};
        for (int i = 0; i < 8; ++i)
          Cloud(c, {r.Range(0, kW), r.Range(120, 460)}, r.Range(26, 50),
                WithAlpha(Hex(0xffffff), 0.85f));
      }
      break;
    case Scene::Memory:
      c.VerticalGradient({0, 0, kW, kH}, Hex(0xc8a878), Hex(0x5a4028));
      c.Paint({0, 0, kW, kH}, [=](Vec p) {
        float n = Fbm(p.x / 90, p.y / 90, seed, 4);
        return WithAlpha(Hex(0xffe8c0), 0.25f * n);
      });
      {
        Rng r{static_cast<uint32_t>(seed)};
        for (int i = 0; i < 7; ++i)
          PhotoFrame(c, {r.Range(40, 600), r.Range(40, 440)}, r.Range(60, 120), r.Range(44, 90),
                     r.Range(-0.4f, 0.4f), WithAlpha(Hex(0x8a6a48), 0.7f));
      }
      Particles(c, 35, seed + 3, Hex(0xfff0d0), 1.6f);
      break;
    case Scene::Chaos:
      c.Paint({0, 0, kW, kH}, [=](Vec p) {
        // Two noise fields displace the point at which a third is read, which turns plain blotches
        // into swirls. The shifted coordinates and the other seed make wy differ from wx; if they
        // were equal, every displacement would run along one diagonal.
        float wx = Fbm(p.x / 140, p.y / 140, seed, 4) * 4;
        float wy = Fbm(p.x / 140 + 5, p.y / 140 + 5, seed + 1, 4) * 4;
        float n = Fbm(p.x / 120 + wx, p.y / 120 + wy, seed + 2, 4);
        float band = 0.5f + 0.5f * std::sin(n * 14);
        return Mix(Mix(Hex(0x1a0614), Hex(0x8a1a3a), band), Hex(0x5a2a9a), n * 0.6f);
      });
      break;
    case Scene::Truth:
      c.Paint({0, 0, kW, kH}, [=](Vec p) {
        // A corner lies exactly 400 pixels from the centre, so dividing by 420 keeps r just under
        // 1 and the outer colour is nearly but not fully reached there.
        float r = Length(p - Vec{320, 240}) / 420;
        return Mix(Hex(0xfffbea), Hex(0xd8b870), Smoothstep(0, 1, r));
      });
      for (int i = 1; i <= 5; ++i) {
        // Radii 62, 124, 186, 248 and 310. The last two exceed half the height, so they are cut
        // off at the top and bottom and show as arcs at the sides.
        float r = i * 62.0f;
        c.Fill(
            {320 - r - 3, 240 - r - 3, 320 + r + 3, 240 + r + 3},
            [=](Vec p) {
              return std::fabs(Length(p - Vec{320, 240}) - r) - 1.2f;
            },
            [](Vec) { return WithAlpha(Hex(0xffffff), 0.5f); });
      }
      Rays(c, {320, 240}, 10, seed, Hex(0xffffff), 0.25f);
      break;
    case Scene::Night:
      c.VerticalGradient({0, 0, kW, kH}, Hex(0x0a0e2a), Hex(0x23306a));
      Stars(c, 150, seed, 400);
      SoftGlow(c, {130, 100}, 90, Hex(0xd0e0ff), 0.4f);
      c.Circle({130, 100}, 28, Hex(0xf0f4ff));
      // A disc close to the colour of the sky covers the upper right of the moon and leaves a
      // crescent. It has to come after the bright disc.
      c.Circle({142, 92}, 24, Hex(0x131a40));
      Ridge(c, 470, 70, 100, seed + 1, Hex(0x0c1030));
      break;
    case Scene::Dawn:
      c.VerticalGradient({0, 0, kW, 300}, Hex(0x3a5ab8), Hex(0xffb088));
      c.VerticalGradient({0, 300, kW, kH}, Hex(0x4a6ab0), Hex(0x1a2a60));
      SoftGlow(c, {320, 300}, 260, Hex(0xffd090), 0.7f);
      c.Fill(
          {250, 230, 390, 300},
          [](Vec p) {
            // The larger of two distances is the overlap of two shapes, here the circle and
            // everything above y 300. The result is a half disc resting on the horizon.
            return std::max(SdCircle(p, {320, 300}, 62), p.y - 300);
          },
          [](Vec) { return Hex(0xfff0c0); });
      for (int i = 0; i < 12; ++i) {
        // The square spreads the glints like a receding water surface: y is 306, 307.3 and 311.2
        // for the first three and 463.3 for the last. They also narrow and fade, ending at a half
        // width of 37 and an alpha of 0.16.
        float y = 306 + i * i * 1.3f;
        float w = 70 - i * 3.0f;
        c.Line({320 - w, y}, {320 + w, y}, 2, WithAlpha(Hex(0xfff0c0), 0.6f - i * 0.04f));
      }
      {
        Rng r{static_cast<uint32_t>(seed)};
        for (int i = 0; i < 6; ++i) {
          Vec b{r.Range(80, 560), r.Range(60, 200)};
          float s = r.Range(6, 11);
          c.Line(b, {b.x - s, b.y - s * 0.5f}, 2, Hex(0x2a2a4a));
          c.Line(b, {b.x + s, b.y - s * 0.5f}, 2, Hex(0x2a2a4a));
        }
      }
      break;
  }
}

namespace {

// ---- Event pictures -----------------------------------------------------------

struct Figure {
  // Not owned. DrawFigure also compares this address to recognise one character, so it must point
  // at the object the Character functions return and not at a copy.
  const Character* who;
  Facing facing;
  float x, y;  // where the figure's feet stand
  float scale;
  bool mirror = false;
};

void DrawFigure(Canvas& c, const Figure& f) {
  // The feet lie 16 units right of and 46 units below the character's origin. Feet at (320, 430)
  // with scale 4 therefore put the origin at (256, 246).
  Vec origin{f.x - 16 * f.scale, f.y - 46 * f.scale};
  c.Ellipse({f.x, f.y - 0.5f * f.scale}, 11 * f.scale, 3 * f.scale,
            WithAlpha(Hex(0x000000), 0.25f));
  // Drawn after the shadow so the feet cover it. The floor of 2 takes effect below a scale of
  // about 4.4 and keeps small figures from losing their outline.
  DrawCharacter(c, origin, f.scale, *f.who, f.facing, 1, std::max(2.0f, f.scale * 0.45f), f.mirror);
  if (f.who == &CharacterX()) {
    // The stranger's eyes glow out of the dark hood.
    float s = f.scale;
    // Facing right shows one eye, 5.1 units to the side and flipped when mirrored. Other facings
    // use 2.8 on both sides of the middle.
    float ex = f.facing == Facing::Right ? (f.mirror ? -1.0f : 1.0f) * 5.1f : 2.8f;
    for (float dx :
         f.facing == Facing::Right ? std::vector<float>{ex} : std::vector<float>{-ex, ex}) {
      Vec e{f.x + dx * s, origin.y + 18.4f * s};
      SoftGlow(c, e, 4 * s, Hex(0xd070ff), 0.9f);
      c.Circle(e, 1.2f * s, Hex(0xffd0ff));
    }
  }
}

void Door(Canvas& c, Vec m, float w, float h) {
  // m is the middle of the door's bottom edge, so the glow is centred half a height above it. The
  // ink shape that follows is 6 pixels larger at the sides and top but not below, where the door
  // meets the ground.
  SoftGlow(c, {m.x, m.y - h / 2}, h, Hex(0xfff0c0), 0.45f);
  c.RoundRect({m.x - w / 2 - 6, m.y - h - 6, m.x + w / 2 + 6, m.y}, w / 2 + 6, kInk);
  c.RoundRect({m.x - w / 2, m.y - h, m.x + w / 2, m.y}, w / 2, Hex(0xfff4d0));
}

void Stairs(Canvas& c, Vec start, int steps, float w, float h, Color col) {
  for (int i = 0; i < steps; ++i) {
    // Each step is a full column down to start.y, so nothing shows through beneath it. With the
    // values used by the event pictures, the sixth step reaches from y 470 up to 470 - 6 * 36 =
    // 254. The extra 2 pixels close the seam to the next step.
    Box b{start.x + i * w, start.y - (i + 1) * h, start.x + (i + 1) * w + 2, start.y};
    c.RoundRect({b.x0 - 2, b.y0 - 2, b.x1 + 2, b.y1}, 2, kInk);
    c.RoundRect(b, 2, Shade(col, 0.8f + 0.04f * i));
  }
}

void Feather(Canvas& c, Vec base, float length, float angle, Color col) {
  // dir is a unit vector that points straight up at angle 0 and leans right as the angle grows;
  // side is at right angles to it. Every point below is built from these two, so the shape turns
  // as a whole.
  Vec dir{std::sin(angle), -std::cos(angle)}, side{-dir.y, dir.x};
  std::vector<Vec> vane;
  for (int i = 0; i <= 24; ++i) {
    float t = i / 24.0f;
    vane.push_back(base + dir * (t * length) +
                   side * (std::sin(t * kPi) * length * 0.2f * (1 - 0.3f * t)));
  }
  // Walks back from tip to base so that both sides form one closed outline. Starting at the base
  // again would make the polygon cross itself. The factor 0.15 against 0.2 makes this side
  // narrower.
  for (int i = 24; i >= 0; --i) {
    float t = i / 24.0f;
    vane.push_back(base + dir * (t * length) -
                   side * (std::sin(t * kPi) * length * 0.15f * (1 - 0.3f * t)));
  }
  SoftGlow(c, base + dir * (length * 0.5f), length * 0.9f, col, 0.55f);
  c.PolygonOutlined(vane, Shade(col, 1.4f), kInk, std::max(2.0f, length / 60));
  c.Line(base - dir * (length * 0.15f), base + dir * length, std::max(2.0f, length / 50),
         Hex(0xffffff));
}

struct EventPicture {
  std::string_view name;
  Scene scene;
  int seed;
  // Drawn in list order, so a later figure covers an earlier one. The list may be empty except
  // with prop 3, which reads the first figure.
  std::vector<Figure> figures;
  int prop;  // 0 none, 1 door, 2 stairs, 3 held light, 4 feather, 5 cliff, 6 photos
  // Scales the size and strength of the held light; DrawEventPicture reads it with prop 3 alone.
  float light = 0;
};

std::vector<EventPicture> EventPictures() {
  const Character* m = &CharacterM();
  const Character* s = &CharacterS();
  const Character* k = &CharacterK();
  const Character* x = &CharacterX();
  // Fields left out at the end keep their defaults. Feet at y 560 lie below the canvas on purpose
  // of a close-up: at scale 9 the figure starts at 560 - 414 = 146 and is cut off by the bottom
  // edge.
  return {
      {"eventM_1", Scene::Abyss, 11, {{m, Facing::Up, 320, 430, 4}}, 3, 0.6f},
      {"eventM_2", Scene::Night, 12, {{m, Facing::Down, 420, 560, 9}}, 0},
      {"eventM_3", Scene::Cavern, 13, {{m, Facing::Right, 200, 440, 5}}, 1},
      {"eventM_4", Scene::Earth, 14, {{m, Facing::Up, 170, 450, 5}}, 2},
      {"eventM_5", Scene::Crystal, 15, {{m, Facing::Down, 320, 450, 6}}, 3, 1},
      {"eventM_6", Scene::Dusk, 16, {{m, Facing::Up, 330, 430, 3.5f}}, 5},
      {"eventS_1", Scene::Sky, 21, {{s, Facing::Down, 320, 460, 6}}, 0},
      {"eventS_2",
       Scene::Cavern,
       22,
       {{m, Facing::Right, 220, 440, 4.5f}, {s, Facing::Right, 430, 440, 4.5f, true}},
       0},
      {"eventS_3", Scene::Memory, 23, {{s, Facing::Down, 230, 560, 9}}, 0},
      {"eventS_4", Scene::Earth, 24, {{s, Facing::Up, 320, 450, 5}}, 1},
      {"eventS_5", Scene::Night, 25, {{s, Facing::Down, 460, 440, 5}}, 0},
      {"eventS_6", Scene::Chaos, 26, {{s, Facing::Down, 320, 440, 3.5f}}, 0},
      {"eventS_7",
       Scene::Dusk,
       27,
       {{m, Facing::Down, 260, 450, 5}, {s, Facing::Down, 380, 450, 5}},
       0},
      {"eventS_8", Scene::Abyss, 28, {{s, Facing::Down, 320, 460, 6}}, 3, 0.8f},
      {"eventS_8-1", Scene::Truth, 31, {{s, Facing::Up, 320, 440, 3}}, 0},
      {"eventS_8-2", Scene::Truth, 32, {{s, Facing::Up, 320, 450, 4.2f}}, 3, 0.5f},
      {"eventS_8-3", Scene::Truth, 33, {{s, Facing::Down, 320, 470, 6}}, 3, 1},
      {"eventSecret_1", Scene::Night, 41, {}, 4},
      {"eventSecret_2", Scene::Night, 42, {{m, Facing::Up, 320, 450, 4}}, 4},
      {"eventSecret_3",
       Scene::Night,
       43,
       {{m, Facing::Up, 220, 450, 3.5f},
        {s, Facing::Up, 320, 450, 3.5f},
        {k, Facing::Up, 420, 450, 3.5f}},
       4},
      {"eventK_1", Scene::Crystal, 51, {{k, Facing::Down, 320, 450, 5.5f}}, 0},
      {"eventK_2", Scene::Earth, 52, {{k, Facing::Right, 260, 450, 5}}, 2},
      {"eventK_3", Scene::Sky, 53, {{k, Facing::Down, 300, 560, 9}}, 0},
      {"eventX_1", Scene::Chaos, 61, {{x, Facing::Down, 320, 470, 7}}, 0},
      {"eventX_2",
       Scene::Truth,
       62,
       {{m, Facing::Right, 180, 450, 4.5f}, {x, Facing::Right, 460, 450, 4.5f, true}},
       0},
      {"eventSecret_1_2", Scene::Memory, 71, {{m, Facing::Down, 320, 470, 6}}, 6},
      {"eventSecret_1_3", Scene::Memory, 72, {{s, Facing::Down, 320, 470, 6}}, 6},
      {"eventSecret_1_4", Scene::Memory, 73, {{k, Facing::Down, 320, 470, 6}}, 6},
  };
}

// Layers run from scene to props to figures. The held light and the photographs come last because
// they belong in front; the door, stairs, feather and cliff must precede the figures that stand
// before or on them.
void DrawEventPicture(Canvas& c, const EventPicture& e) {
  DrawScene(c, e.scene, e.seed);
  if (e.prop == 1) Door(c, {470, 440}, 70, 130);
  if (e.prop == 2) Stairs(c, {300, 470}, 6, 50, 36, Hex(0x9a8a7a));
  if (e.prop == 4) Feather(c, {320, 330}, 170, 0.5f, Hex(0xff80d8));
  if (e.prop == 5) {
    c.Polygon({{0, 430}, {460, 430}, {500, 480}, {0, 480}}, Hex(0x1a1028));
    c.Line({0, 430}, {460, 430}, 3, Hex(0x4a3a5a));
  }
  for (const Figure& f : e.figures) DrawFigure(c, f);
  if (e.prop == 3) {
    // A small light floats beside the figure's head.
    const Figure& f = e.figures[0];
    Vec m{f.x + 17 * f.scale, f.y - 44 * f.scale};
    // A light of 0.6 gives a radius of 84 and a strength of 0.66; a light of 1 gives 120 and 0.8.
    SoftGlow(c, m, 30 + 90 * e.light, Hex(0xfff0c0), 0.45f + 0.35f * e.light);
    c.Circle(m, 4 + 5 * e.light, Hex(0xffffff));
  }
  if (e.prop == 6) {
    // Three photographs of the three, the centre one of this picture's figure.
    PhotoFrame(c, {140, 150}, 120, 90, -0.15f, Hex(0x4a6ab0));
    PhotoFrame(c, {500, 140}, 120, 90, 0.12f, Hex(0xb04a3a));
    DrawPortrait(c, {95, 110}, 80, CharacterM());
    DrawPortrait(c, {455, 100}, 80, CharacterS());
  }
}

// ---- Character frames: the right-hand column beside the play field -------------

void DrawFrame(Canvas& c, const Character& who, Scene scene, int seed) {
  // DrawScene lays out a full 640 by 480 picture, so it is drawn aside here and the window below
  // copies a slice of it. The frame itself paints nothing left of x 480.
  Canvas scenery(640, 480);
  DrawScene(scenery, scene, seed);
  c.Paint({480, 0, kW, kH}, [](Vec p) { return Mix(Hex(0x1c2440), Hex(0x0c1020), p.y / kH); });
  c.Paint({480, 0, 484, kH}, [](Vec) { return Hex(0x8aa0d0); });
  c.Paint({484, 0, 486, kH}, [](Vec) { return kInk; });
  // The portrait window: a slice of the character's scenery behind the figure.
  Box win{492, 236, 632, 468};
  c.RoundRect({win.x0 - 3, win.y0 - 3, win.x1 + 3, win.y1 + 3}, 14, Hex(0x8aa0d0));
  c.Fill(
      win, [=](Vec p) { return SdRoundRect(p, win, 12); },
      [&](Vec p) {
        // Columns 492 to 632 of the window read columns 312 to 452 of the scenery, a part near its
        // middle. The clamps keep the look-up inside the canvas.
        Color s = scenery.Get(std::clamp(static_cast<int>(p.x) - 180, 0, 639),
                              std::clamp(static_cast<int>(p.y), 0, 479));
        return Color{s.r, s.g, s.b, 1};
      });
  // The figure gets its own canvas because it has to be cut to the rounded window before it is
  // laid over the frame. Masking c directly would also cut the column already painted.
  Canvas figure(640, 480);
  float scale = 4.1f;
  // 562 is the middle of the window and 462 lies 6 pixels above its bottom, which is where the
  // feet come to stand.
  DrawCharacter(figure, {562 - 16 * scale, 462 - 46 * scale}, scale, who, Facing::Down, 1, 2.5f);
  figure.MaskAlpha([=](Vec p) { return SdRoundRect(p, win, 12) < 0 ? 1.0f : 0.0f; });
  c.Draw(figure, 0, 0);
  // A faint rule under the charge rows.
  c.Paint({492, 226, 632, 228}, [](Vec) { return WithAlpha(Hex(0x8aa0d0), 0.5f); });
}

// ---- Banners, title, logo ------------------------------------------------------

void DrawBanner(Canvas& c, std::string_view text, Color fill, Color glow) {
  float cell = 5.6f;
  float w = StrokeTextWidth(text, cell);
  Vec at{(512 - w) / 2, (64 - 7 * cell) / 2};
  // The halo is drawn at full strength aside and faded as a whole. Drawn directly with a low
  // alpha, strokes would show darker or brighter spots where they cross.
  Canvas halo(512, 64);
  DrawStrokeText(halo, at, cell, text, glow, 2.6f);
  halo.MaskAlpha([](Vec) { return 0.45f; });
  c.Draw(halo, 0, 0);
  DrawStrokeTextOutlined(c, at, cell, text, fill, kInk, 1.15f, 3);
  DrawStrokeText(c, {at.x - 1, at.y - 1.5f}, cell, text, WithAlpha(Hex(0xffffff), 0.55f), 0.5f);
}

// Every measure is a share of r, so the title, the logo and the icon share one drawing. The
// quill's base and tip stay inside the disc: the tip ends near (0.36 r, -0.48 r) from the centre.
void QuillBadge(Canvas& c, Vec m, float r) {
  c.Circle(m, r, kInk);
  c.Fill(
      {m.x - r, m.y - r, m.x + r, m.y + r}, [=](Vec p) { return SdCircle(p, m, r * 0.93f); },
      [=](Vec p) {
        return Mix(Hex(0x3a6ad8), Hex(0x16245a), std::clamp((p.y - m.y + r) / (2 * r), 0.0f, 1.0f));
      });
  c.Fill(
      {m.x - r, m.y - r, m.x + r, m.y + r},
      [=](Vec p) { return std::fabs(SdCircle(p, m, r * 0.82f)) - r * 0.025f; },
      [](Vec) { return WithAlpha(Hex(0xffffff), 0.6f); });
  Vec base{m.x - r * 0.35f, m.y + r * 0.55f};
  float length = r * 1.25f, angle = 0.6f;
  Vec dir{std::sin(angle), -std::cos(angle)}, side{-dir.y, dir.x};
  std::vector<Vec> vane;
  for (int i = 0; i <= 20; ++i) {
    float t = i / 20.0f;
    vane.push_back(base + dir * (t * length) + side * (std::sin(t * kPi) * length * 0.22f));
  }
  for (int i = 20; i >= 0; --i) {
    float t = i / 20.0f;
    vane.push_back(base + dir * (t * length) - side * (std::sin(t * kPi) * length * 0.12f));
  }
  c.Polygon(vane, Hex(0xffffff));
  // The quill's shaft is 5 percent of the radius but at least one pixel wide, or it would vanish
  // in small icons.
  c.Line(base - dir * (r * 0.2f), base + dir * length, std::max(1.0f, r * 0.05f), Hex(0x9ab4ff));
}

void DrawTitleOverlay(Canvas& c) {
  // The title stands above the menu, which starts at y 272.
  const std::string_view title = "QUILLMERE";
  float cell = 8.5f;
  float w = StrokeTextWidth(title, cell);
  Vec at{(kW - w) / 2, 132};
  QuillBadge(c, {320, 76}, 44);
  Canvas halo(640, 480);
  DrawStrokeText(halo, at, cell, title, Hex(0x80d8ff), 2.8f);
  halo.MaskAlpha([](Vec) { return 0.35f; });
  c.Draw(halo, 0, 0);
  DrawStrokeTextOutlined(c, at, cell, title, Hex(0xffffff), kInk, 1.2f, 4);
  // The lower half of the letters shades into the sea's blue.
  Canvas lower(640, 480);
  DrawStrokeText(lower, at, cell, title, Hex(0x9adcff), 1.2f);
  float top = at.y + 2 * cell, bottom = at.y + 7 * cell;
  // Fades the blue copy in from the third row of the letter grid to the bottom, y 149 to 191.5 at
  // this cell size. The white letters beneath show through above that.
  lower.MaskAlpha([=](Vec p) { return Smoothstep(top, bottom, p.y); });
  c.Draw(lower, 0, 0);
  c.Line({at.x, at.y + 76}, {at.x + w, at.y + 76}, 3, WithAlpha(Hex(0xffffff), 0.7f));
}

void DrawLogo(Canvas& c) {
  QuillBadge(c, {128, 104}, 82);
  std::string_view name = "QUILLMERE";
  float cell = 3.6f;
  float w = StrokeTextWidth(name, cell);
  DrawStrokeText(c, {(256 - w) / 2, 206}, cell, name, Hex(0x16245a), 1.25f);
}

// The far layer is two hazy ridges and returns early; the near layer is a row of nine trees with a
// ground strip. Both use fixed seeds, so they do not change between runs.
void DrawTrees(Canvas& c, bool near) {
  if (!near) {
    Ridge(c, 400, 110, 160, 81, Hex(0x6a9ab0));
    Ridge(c, 440, 90, 110, 82, Hex(0x4a7a90));
    return;
  }
  Rng r{9};
  for (int i = 0; i < 9; ++i) {
    // Trees stand 76 pixels apart, which spreads nine of them over x 0 to 608, and each is moved
    // by up to 20 pixels to break the regular spacing.
    float x = i * 76 + r.Range(-20, 20), h = r.Range(150, 260), w = r.Range(40, 70);
    c.Polygon({{x - 6, 480}, {x - 4, 480 - h * 0.6f}, {x + 4, 480 - h * 0.6f}, {x + 6, 480}},
              Hex(0x2a1a12));
    for (int j = 0; j < 4; ++j)
      c.Circle({x + r.Range(-w * 0.4f, w * 0.4f), 480 - h + r.Range(0, h * 0.45f)},
               w * r.Range(0.4f, 0.6f), Hex(0x1e4a2a));
  }
  c.Paint({0, 456, kW, kH}, [](Vec) { return Hex(0x1a3a20); });
}

}  // namespace

// Chooses a drawing by texture name. The fixed seeds make each picture repeatable, and a name
// found neither here nor in EventPictures leaves the canvas as it came.
void DrawPicture(Canvas& c, const TextureInfo& t) {
  std::string_view n = t.name;
  if (n == "BG1") {
    DrawScene(c, Scene::Abyss, 1);
  } else if (n == "BG1_2") {
    DrawScene(c, Scene::Cavern, 2);
  } else if (n == "BG1__") {
    DrawScene(c, Scene::Dusk, 3);
  } else if (n == "BG3") {
    DrawScene(c, Scene::Earth, 4);
  } else if (n == "BG4") {
    DrawScene(c, Scene::Sky, 5);
  } else if (n == "BG5") {
    DrawScene(c, Scene::Memory, 6);
  } else if (n == "BG6") {
    DrawScene(c, Scene::Chaos, 7);
  } else if (n == "BG7") {
    DrawScene(c, Scene::Truth, 8);
  } else if (n == "title") {
    DrawScene(c, Scene::Dawn, 9);
  } else if (n == "tree1") {
    DrawTrees(c, true);
  } else if (n == "tree2") {
    DrawTrees(c, false);
  } else if (n == "logo") {
    DrawLogo(c);
  } else if (n == "Title2") {
    DrawTitleOverlay(c);
  } else if (n == "TXT1") {
    DrawBanner(c, "STAGE CLEAR!", Hex(0xffd84a), Hex(0xffb030));
  } else if (n == "TXT2") {
    DrawBanner(c, "STAGE START", Hex(0xb8f0ff), Hex(0x40c0ff));
  } else if (n == "frame_m") {
    DrawFrame(c, CharacterM(), Scene::Abyss, 101);
  } else if (n == "frame_s") {
    DrawFrame(c, CharacterS(), Scene::Dusk, 102);
  } else if (n == "frame_k") {
    DrawFrame(c, CharacterK(), Scene::Crystal, 103);
  } else {
    for (const EventPicture& e : EventPictures())
      if (e.name == n) DrawEventPicture(c, e);
  }
}

Canvas DrawTexture(const TextureInfo& t) {
  Canvas c(t.width, t.height);
  // The listed indices are sprite sheets and go by number; everything else is a full picture and
  // goes by name. A new sheet needs its index here, or it would be looked up as a picture.
  switch (t.index) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
    case 7:
    case 13:
    case 47:
      DrawSprites(c, t.index);
      break;
    default:
      DrawPicture(c, t);
      break;
  }
  return c;
}

Canvas DrawIcon(int size) {
  Canvas c(size, size);
  // Half a pixel is left free at the rim so the soft edge of the circle is not clipped. Size 32
  // gives centre 16 and radius 15.5.
  QuillBadge(c, {size / 2.0f, size / 2.0f}, size / 2.0f - 0.5f);
  return c;
}

// images[i] is labelled from kTextures[i], so the list must be in table order and no longer than
// the table. No image may have a width or height of zero, as both are divisors.
Canvas ContactSheet(const std::vector<Canvas>& images) {
  const int cols = 9, boxW = 192, boxH = 144, padX = 12, labelH = 24;
  const int cellW = boxW + padX, cellH = boxH + labelH + 10;
  // Rounds up: 10 images need (10 + 8) / 9 = 2 rows, 9 need one, and an empty list gives none.
  int rows = (static_cast<int>(images.size()) + cols - 1) / cols;
  Canvas sheet(cols * cellW + padX, rows * cellH + 10);
  sheet.Paint({0, 0, static_cast<float>(sheet.Width()), static_cast<float>(sheet.Height())},
              [](Vec) { return Hex(0x202230); });
  for (size_t i = 0; i < images.size(); ++i) {
    const Canvas& img = images[i];
    int cx = padX + static_cast<int>(i % cols) * cellW,
        cy = 10 + static_cast<int>(i / cols) * cellH;
    // The smaller ratio makes the whole image fit its box without distortion. 640 by 480 shrinks
    // by 0.3 to fill it exactly, while 64 by 64 grows to 144 by 144.
    float scale =
        std::min(static_cast<float>(boxW) / img.Width(), static_cast<float>(boxH) / img.Height());
    // A very flat image could round down to nothing: 1024 by 2 scales to 192 by 0.375. At least
    // one pixel is kept.
    int w = std::max(1, static_cast<int>(img.Width() * scale)),
        h = std::max(1, static_cast<int>(img.Height() * scale));
    int x = cx + (boxW - w) / 2, y = cy + (boxH - h) / 2;
    // A checkerboard under the image shows where it is transparent.
    sheet.Paint({static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w),
                 static_cast<float>(y + h)},
                [](Vec p) {
                  bool dark = (static_cast<int>(p.x) / 8 + static_cast<int>(p.y) / 8) % 2;
                  return dark ? Hex(0x9a9aa8) : Hex(0xc8c8d0);
                });
    sheet.DrawScaled(img, x, y, w, h);
    const TextureInfo& t = kTextures[i];
    std::string label = std::to_string(t.index) + " " + std::string(t.name);
    std::string size = std::to_string(t.width) + "x" + std::to_string(t.height);
    DrawPixelText(sheet, cx, cy + boxH + 4, label, Hex(0xffffff));
    DrawPixelText(sheet, cx, cy + boxH + 14, size, Hex(0xa0a8c0));
  }
  return sheet;
}

}  // namespace datagen
