// A small software canvas for drawing the demo images: premultiplied float pixels,
// shapes given as signed distances (anti-aliased by their distance to the edge),
// and PNG output.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
};

// 0xRRGGBB with an alpha of 0..1.
constexpr Color Hex(uint32_t rgb, float a = 1.0f) {
  return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}
Color Mix(Color a, Color b, float t);
Color Shade(Color c, float factor);  // factor < 1 darkens, > 1 lightens toward white
Color WithAlpha(Color c, float a);

struct Vec {
  float x = 0, y = 0;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator*(Vec a, float s) { return {a.x * s, a.y * s}; }
inline float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
inline float Length(Vec a) { return std::sqrt(Dot(a, a)); }

struct Box {
  float x0, y0, x1, y1;
};

// Signed distances: negative inside, in pixels.
float SdCircle(Vec p, Vec c, float r);
float SdEllipse(Vec p, Vec c, float rx, float ry);
float SdRoundRect(Vec p, Box b, float radius);
float SdSegment(Vec p, Vec a, Vec b, float halfWidth);
float SdPolygon(Vec p, const std::vector<Vec>& pts);

// Deterministic value noise in 0..1, smooth at the given scale.
float Noise(float x, float y, int seed);
float Fbm(float x, float y, int seed, int octaves);

enum class Blend { Over, Add };

class Canvas {
 public:
  Canvas(int w, int h);
  int Width() const { return w_; }
  int Height() const { return h_; }

  // Premultiplied pixel access.
  Color Get(int x, int y) const;
  void Set(int x, int y, Color premultiplied);

  // Blends colour (straight alpha) onto a pixel with the given coverage.
  void Put(int x, int y, Color c, float coverage, Blend mode = Blend::Over);

  // Fills every pixel of the box whose distance is below 0, shading each with paint.
  template <class Dist, class PaintFn>
  void Fill(Box bounds, Dist dist, PaintFn paint, Blend mode = Blend::Over) {
    int x0 = std::max(0, static_cast<int>(std::floor(bounds.x0)) - 1);
    int y0 = std::max(0, static_cast<int>(std::floor(bounds.y0)) - 1);
    int x1 = std::min(w_, static_cast<int>(std::ceil(bounds.x1)) + 1);
    int y1 = std::min(h_, static_cast<int>(std::ceil(bounds.y1)) + 1);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        Vec p{x + 0.5f, y + 0.5f};
        float d = dist(p);
        float cov = std::clamp(0.5f - d, 0.0f, 1.0f);
        if (cov > 0) Put(x, y, paint(p), cov, mode);
      }
    }
  }
  template <class Dist>
  void FillColor(Box bounds, Dist dist, Color c, Blend mode = Blend::Over) {
    Fill(
        bounds, dist, [c](Vec) { return c; }, mode);
  }

  // Common shapes in one colour; outline > 0 draws a ring of that width in line.
  void Circle(Vec c, float r, Color fill);
  void Ellipse(Vec c, float rx, float ry, Color fill);
  void RoundRect(Box b, float radius, Color fill);
  void Line(Vec a, Vec b, float width, Color c);
  void Polygon(const std::vector<Vec>& pts, Color fill);
  void CircleOutlined(Vec c, float r, Color fill, Color line, float outline);
  void RoundRectOutlined(Box b, float radius, Color fill, Color line, float outline);
  void PolygonOutlined(const std::vector<Vec>& pts, Color fill, Color line, float outline);

  // Paints every pixel of a box with a function of the position (straight alpha).
  template <class PaintFn>
  void Paint(Box b, PaintFn paint, Blend mode = Blend::Over) {
    // Exactly the pixels whose centres lie in the box: nothing bleeds into a neighbour.
    Fill(
        b,
        [b](Vec p) {
          return std::max(std::max(b.x0 - p.x, p.x - b.x1), std::max(b.y0 - p.y, p.y - b.y1));
        },
        paint, mode);
  }
  void VerticalGradient(Box b, Color top, Color bottom);

  // Copies another canvas in at (x, y), blended over, optionally scaled to w x h
  // with box filtering.
  void Draw(const Canvas& src, int x, int y);
  void DrawScaled(const Canvas& src, int x, int y, int w, int h);

  // Multiplies every pixel's alpha (and premultiplied colour) by a mask function.
  template <class Mask>
  void MaskAlpha(Mask mask) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        float m = std::clamp(mask(Vec{x + 0.5f, y + 0.5f}), 0.0f, 1.0f);
        float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
        for (int i = 0; i < 4; ++i) p[i] *= m;
      }
  }

  // Straight-alpha RGBA bytes, row by row from the top.
  std::vector<uint8_t> Bytes() const;
  // False (and one line on standard error) when the file cannot be written.
  bool SavePng(const std::string& path) const;

 private:
  int w_, h_;
  std::vector<float> px_;
};

}  // namespace datagen
