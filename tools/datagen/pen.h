// Drawing in a sprite's own units: every shape is given in the coordinates of the
// cell as it is designed and mapped to the canvas by an origin and a scale, with
// an ink outline of a fixed pixel width.
#pragma once

#include <vector>

#include "tools/datagen/canvas.h"

namespace datagen {

struct Pen {
  Canvas& c;
  Vec o{0, 0};
  float s = 1;
  float ow = 1.3f;  // outline width in canvas pixels; 0 draws none
  Color ink = Hex(0x1c1c2c);
  bool flip = false;  // mirror left to right about flipX
  float flipX = 16;

  Vec P(float x, float y) const {
    if (flip) x = 2 * flipX - x;
    return {o.x + x * s, o.y + y * s};
  }
  Vec P(Vec v) const { return P(v.x, v.y); }
  std::vector<Vec> Map(const std::vector<Vec>& pts) const {
    std::vector<Vec> out;
    out.reserve(pts.size());
    for (Vec p : pts) out.push_back(P(p));
    return out;
  }

  void Circle(float x, float y, float r, Color fill) const {
    if (ow > 0) c.Circle(P(x, y), r * s + ow, ink);
    c.Circle(P(x, y), r * s, fill);
  }
  void Ellipse(float x, float y, float rx, float ry, Color fill) const {
    if (ow > 0) c.Ellipse(P(x, y), rx * s + ow, ry * s + ow, ink);
    c.Ellipse(P(x, y), rx * s, ry * s, fill);
  }
  void Poly(const std::vector<Vec>& pts, Color fill) const {
    std::vector<Vec> m = Map(pts);
    if (ow > 0)
      c.PolygonOutlined(m, fill, ink, ow);
    else
      c.Polygon(m, fill);
  }
  void Rect(float x0, float y0, float x1, float y1, float r, Color fill) const {
    Vec a = P(x0, y0), b = P(x1, y1);
    Box box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (ow > 0) c.RoundRect({box.x0 - ow, box.y0 - ow, box.x1 + ow, box.y1 + ow}, r * s + ow, ink);
    c.RoundRect(box, r * s, fill);
  }
  void Limb(float x0, float y0, float x1, float y1, float width, Color fill) const {
    if (ow > 0) c.Line(P(x0, y0), P(x1, y1), width * s + 2 * ow, ink);
    c.Line(P(x0, y0), P(x1, y1), width * s, fill);
  }
  // Shapes without outline.
  void Dot(float x, float y, float r, Color fill) const { c.Circle(P(x, y), r * s, fill); }
  void Oval(float x, float y, float rx, float ry, Color fill) const {
    c.Ellipse(P(x, y), rx * s, ry * s, fill);
  }
  void Stroke(float x0, float y0, float x1, float y1, float width, Color col) const {
    c.Line(P(x0, y0), P(x1, y1), width * s, col);
  }
  void Fillet(const std::vector<Vec>& pts, Color fill) const { c.Polygon(Map(pts), fill); }
  void Box_(float x0, float y0, float x1, float y1, float r, Color fill) const {
    Vec a = P(x0, y0), b = P(x1, y1);
    c.RoundRect({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)},
                r * s, fill);
  }
};

}  // namespace datagen
