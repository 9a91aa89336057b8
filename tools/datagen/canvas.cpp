/*
 * Turns shapes into pixels and pixels into PNG bytes. A shape method pairs a signed distance
 * function with a bounding box and passes both to FillColor, which turns distance into coverage
 * and calls Put to blend. Put takes straight-alpha colours and stores them multiplied by alpha in
 * px_, whereas DrawScaled blends another canvas's stored values directly. Bytes divides the alpha
 * out again for SavePng. The noise functions depend on their arguments alone, so a seed reproduces
 * its pattern.
 */
#include "tools/datagen/canvas.h"

#include <png.h>

#include <cstdio>
#include <limits>

namespace datagen {

// t is not clamped here, so values outside 0..1 extrapolate; alpha is mixed along with the colour.
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

Color Shade(Color c, float f) {
  if (f <= 1) return {c.r * f, c.g * f, c.b * f, c.a};
  // The excess over 1 is the share of the way to white: 1.25 moves a quarter of the way, and 2 or
  // more gives pure white.
  float t = std::min(f - 1, 1.0f);
  return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

float SdCircle(Vec p, Vec c, float r) { return Length(p - c) - r; }

float SdEllipse(Vec p, Vec c, float rx, float ry) {
  // Scaled circle distance, corrected by the local stretch: good enough near the edge.
  Vec q{(p.x - c.x) / rx, (p.y - c.y) / ry};
  float k = Length(q);
  // At the centre the gradient below would divide by zero; the nearest edge is the shorter radius
  // away.
  if (k == 0) return -std::min(rx, ry);
  Vec grad{q.x / (rx * k), q.y / (ry * k)};
  // Dividing by the gradient length turns the scaled distance back into pixels: with radii 10 and
  // 5, a point 12 to the right has k = 1.2 and gradient 0.1, giving 2.
  return (k - 1) / std::max(Length(grad), 1e-6f);
}

float SdRoundRect(Vec p, Box b, float radius) {
  Vec c{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
  // The box is shrunk by the radius and the final subtraction grows it back, which rounds the
  // corners. For a 10 x 10 box with radius 2, the middle of an edge gives 2 - 2 = 0, and a corner
  // gives 2.83 - 2 = 0.83, outside.
  Vec half{(b.x1 - b.x0) / 2 - radius, (b.y1 - b.y0) / 2 - radius};
  Vec d{std::fabs(p.x - c.x) - half.x, std::fabs(p.y - c.y) - half.y};
  Vec outside{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
  return Length(outside) + std::min(std::max(d.x, d.y), 0.0f) - radius;
}

float SdSegment(Vec p, Vec a, Vec b, float halfWidth) {
  Vec pa = p - a, ba = b - a;
  float len2 = Dot(ba, ba);
  // Position of the nearest point along the segment. Clamping it to the ends gives round caps, and
  // a segment of zero length becomes a dot.
  float h = len2 > 0 ? std::clamp(Dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
  return Length(pa - ba * h) - halfWidth;
}

float SdPolygon(Vec p, const std::vector<Vec>& v) {
  float d = std::numeric_limits<float>::max();
  bool inside = false;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
    Vec e = v[j] - v[i], w = p - v[i];
    float len2 = Dot(e, e);
    float h = len2 > 0 ? std::clamp(Dot(w, e) / len2, 0.0f, 1.0f) : 0.0f;
    d = std::min(d, Length(w - e * h));
    // Even-odd test: each edge crossed to the right of p flips the state. The strict comparison on
    // both ends counts a shared vertex once and skips horizontal edges, so the division has a
    // nonzero divisor.
    if ((v[i].y > p.y) != (v[j].y > p.y) &&
        p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
      inside = !inside;
  }
  return inside ? -d : d;
}

namespace {

float Hash(int x, int y, int seed) {
  // Unsigned arithmetic wraps by definition, so negative coordinates are fine too.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // 24 bits fit a float exactly; the result includes both 0 and 1.
  return (h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

float Smooth(float t) { return t * t * (3 - 2 * t); }

Box Bounds(const std::vector<Vec>& pts, float pad) {
  // Starts from the first point, so the list must hold at least one.
  Box b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (Vec p : pts) {
    b.x0 = std::min(b.x0, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x);
    b.y1 = std::max(b.y1, p.y);
  }
  return {b.x0 - pad, b.y0 - pad, b.x1 + pad, b.y1 + pad};
}

}  // namespace

float Noise(float x, float y, int seed) {
  // floor rather than a plain cast, which would round toward zero and merge the cells on either
  // side of it for negative coordinates.
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = Smooth(x - xi), fy = Smooth(y - yi);
  float a = Hash(xi, yi, seed), b = Hash(xi + 1, yi, seed);
  float c = Hash(xi, yi + 1, seed), d = Hash(xi + 1, yi + 1, seed);
  // Bilinear blend of the four corners: with fx and fy both 1 the terms cancel to d, so
  // neighbouring cells meet without a seam.
  return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

float Fbm(float x, float y, int seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    // Each octave has its own seed, twice the frequency and half the weight of the one before.
    sum += Noise(x, y, seed + i * 17) * amp;
    norm += amp;
    x *= 2;
    y *= 2;
    amp *= 0.5f;
  }
  // Dividing by the total weight (0.875 for three octaves) keeps the result in 0..1; octaves must
  // be at least 1.
  return sum / norm;
}

Canvas::Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h * 4, 0.0f) {}

// Get and Set do no bounds check, unlike Put, so the caller must keep x and y inside the canvas.
Color Canvas::Get(int x, int y) const {
  const float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Canvas::Set(int x, int y, Color c) {
  float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

void Canvas::Put(int x, int y, Color c, float coverage, Blend mode) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  // Coverage scales alpha, which is how edges are smoothed: alpha 0.5 at coverage 0.5 adds red to
  // an empty pixel as r = 0.25, a = 0.25.
  float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
  float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
  if (mode == Blend::Add) {
    p[0] = std::min(1.0f, p[0] + c.r * a);
    p[1] = std::min(1.0f, p[1] + c.g * a);
    p[2] = std::min(1.0f, p[2] + c.b * a);
    p[3] = std::min(1.0f, p[3] + a);
    return;
  }
  p[0] = c.r * a + p[0] * (1 - a);
  p[1] = c.g * a + p[1] * (1 - a);
  p[2] = c.b * a + p[2] * (1 - a);
  p[3] = a + p[3] * (1 - a);
}

void Canvas::Circle(Vec c, float r, Color fill) {
  FillColor(
      {c.x - r, c.y - r, c.x + r, c.y + r}, [=](Vec p) { return SdCircle(p, c, r); }, fill);
}

void Canvas::Ellipse(Vec c, float rx, float ry, Color fill) {
  FillColor(
      {c.x - rx, c.y - ry, c.x + rx, c.y + ry}, [=](Vec p) { return SdEllipse(p, c, rx, ry); },
      fill);
}

void Canvas::RoundRect(Box b, float radius, Color fill) {
  FillColor(
      b, [=](Vec p) { return SdRoundRect(p, b, radius); }, fill);
}

void Canvas::Line(Vec a, Vec b, float width, Color c) {
  float hw = width / 2;
  Box box{std::min(a.x, b.x) - hw, std::min(a.y, b.y) - hw, std::max(a.x, b.x) + hw,
          std::max(a.y, b.y) + hw};
  FillColor(
      box, [=](Vec p) { return SdSegment(p, a, b, hw); }, c);
}

void Canvas::Polygon(const std::vector<Vec>& pts, Color fill) {
  FillColor(
      Bounds(pts, 1), [&](Vec p) { return SdPolygon(p, pts); }, fill);
}

// The ring lies inside r. The fill is blended over a full disc of the line colour, so a
// translucent fill lets that colour through.
void Canvas::CircleOutlined(Vec c, float r, Color fill, Color line, float outline) {
  Circle(c, r, line);
  Circle(c, r - outline, fill);
}

void Canvas::RoundRectOutlined(Box b, float radius, Color fill, Color line, float outline) {
  RoundRect(b, radius, line);
  // Reducing the radius by the outline keeps the ring equally wide around the corners.
  RoundRect({b.x0 + outline, b.y0 + outline, b.x1 - outline, b.y1 - outline},
            std::max(0.0f, radius - outline), fill);
}

void Canvas::PolygonOutlined(const std::vector<Vec>& pts, Color fill, Color line, float outline) {
  // Subtracting the outline from the distance pushes the edge outward, unlike the circle and
  // rectangle versions, so the bounds must grow by the same amount.
  FillColor(
      Bounds(pts, outline + 1), [&](Vec p) { return SdPolygon(p, pts) - outline; }, line);
  Polygon(pts, fill);
}

void Canvas::VerticalGradient(Box b, Color top, Color bottom) {
  // At least 1, so a box without height does not divide by zero.
  float h = std::max(1.0f, b.y1 - b.y0);
  Paint(b, [=](Vec p) { return Mix(top, bottom, std::clamp((p.y - b.y0) / h, 0.0f, 1.0f)); });
}

void Canvas::Draw(const Canvas& src, int x, int y) { DrawScaled(src, x, y, src.w_, src.h_); }

void Canvas::DrawScaled(const Canvas& src, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  float sx = static_cast<float>(src.w_) / w, sy = static_cast<float>(src.h_) / h;
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      int tx = x + i, ty = y + j;
      if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
      // Box filter over the source pixels this target pixel covers.
      int u0 = static_cast<int>(i * sx), v0 = static_cast<int>(j * sy);
      // Covers at least one source pixel, so enlarging repeats pixels. Shrinking 3 to 2 gives a
      // step of 1.5: target 0 reads source 0, and target 1 reads sources 1 and 2.
      int u1 = std::max(u0 + 1, static_cast<int>((i + 1) * sx));
      int v1 = std::max(v0 + 1, static_cast<int>((j + 1) * sy));
      Color sum{0, 0, 0, 0};
      int n = 0;
      for (int v = v0; v < v1 && v < src.h_; ++v)
        for (int u = u0; u < u1 && u < src.w_; ++u) {
          Color c = src.Get(u, v);
          sum.r += c.r;
          sum.g += c.g;
          sum.b += c.b;
          sum.a += c.a;
          ++n;
        }
      if (n == 0) continue;
      float* p = &px_[(static_cast<size_t>(ty) * w_ + tx) * 4];
      float a = sum.a / n;
      // The average is already premultiplied, so it is not multiplied by a again; averaging in
      // that form also keeps transparent pixels from tinting the edges.
      p[0] = sum.r / n + p[0] * (1 - a);
      p[1] = sum.g / n + p[1] * (1 - a);
      p[2] = sum.b / n + p[2] * (1 - a);
      p[3] = a + p[3] * (1 - a);
    }
  }
}

std::vector<uint8_t> Canvas::Bytes() const {
  std::vector<uint8_t> out(static_cast<size_t>(w_) * h_ * 4);
  for (size_t i = 0; i < out.size() / 4; ++i) {
    const float* p = &px_[i * 4];
    float a = std::clamp(p[3], 0.0f, 1.0f);
    auto byte = [](float v) {
      return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    // Fully transparent pixels stay zero, which avoids dividing by zero.
    if (a > 0) {
      out[i * 4 + 0] = byte(p[0] / a);
      out[i * 4 + 1] = byte(p[1] / a);
      out[i * 4 + 2] = byte(p[2] / a);
    }
    out[i * 4 + 3] = byte(a);
  }
  return out;
}

bool Canvas::SavePng(const std::string& path) const {
  std::vector<uint8_t> bytes = Bytes();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w_);
  image.height = static_cast<png_uint_32>(h_);
  image.format = PNG_FORMAT_RGBA;
  // A row stride of 0 lets libpng work it out from the width and format, matching the tightly
  // packed rows from Bytes.
  if (!png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr)) {
    std::fprintf(stderr, "datagen: cannot write %s: %s\n", path.c_str(), image.message);
    return false;
  }
  return true;
}

}  // namespace datagen
