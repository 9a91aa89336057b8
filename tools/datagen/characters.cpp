// The three puzzle characters, drawn from shapes so that one design serves the
// 32 x 48 sprite cells, the status icons, the frame portraits and the event pictures.
#include <cmath>

#include "tools/datagen/images.h"
#include "tools/datagen/pen.h"

namespace datagen {

const Character& CharacterM() {
  static const Character m{Hex(0x3f74d8), Hex(0x2c55a6), Hex(0x5a3a28), Hex(0xffdcc0),
                           Hex(0xf4f4f4), Hex(0x2a2f45), Hex(0x3f74d8), Character::Head::Hood};
  return m;
}

const Character& CharacterS() {
  static const Character s{Hex(0xdc4c3c), Hex(0xa6342a), Hex(0xf4932e), Hex(0xffdcc0),
                           Hex(0xffd84a), Hex(0x3a2a2a), Hex(0xdc4c3c), Character::Head::Hair};
  return s;
}

const Character& CharacterK() {
  static const Character k{Hex(0x3faa62), Hex(0x2b7a45), Hex(0x8a5a36), Hex(0xffdcc0),
                           Hex(0xb04ad8), Hex(0x2a3a2c), Hex(0x2b6a42), Character::Head::Hat};
  return k;
}

const Character& CharacterX() {
  static const Character x{Hex(0x2e2444), Hex(0x1e1830), Hex(0x18122a), Hex(0x5a4e78),
                           Hex(0x8a3ad8), Hex(0x141020), Hex(0x2e2444), Character::Head::Hood};
  return x;
}

namespace {

void Eye(const Pen& p, float x, float y) {
  p.Oval(x, y, 1.15f, 1.65f, kInk);
  p.Dot(x + 0.35f, y - 0.6f, 0.45f, Hex(0xffffff));
}

// The head, centred at (cx, cy) in cell units, seen from the front, the right or behind.
void Head(const Pen& p, const Character& w, Facing f, float cx, float cy) {
  const float r = 8.6f;
  bool hood = w.head == Character::Head::Hood;
  if (f == Facing::Up) {
    // Seen from behind: no face, only hood or hair, which tells the facing at once.
    if (hood) {
      p.Circle(cx, cy, r, w.coat);
      p.Oval(cx, cy + 1.5f, 5.5f, 5.5f, w.coatShade);
      p.Stroke(cx, cy - 7.5f, cx, cy + 5, 0.8f, Shade(w.coatShade, 0.8f));
    } else {
      p.Circle(cx, cy, r, w.hair);
      p.Oval(cx, cy + 2.5f, 6, 4.5f, Shade(w.hair, 0.85f));
      if (w.head == Character::Head::Hair) p.Ellipse(cx, cy + 8.5f, 2.4f, 2.8f, w.hair);
    }
  } else if (f == Facing::Down) {
    if (hood) {
      p.Circle(cx, cy, r, w.coat);
      p.Ellipse(cx, cy + 2, 6.1f, 5.3f, w.skin);
      p.Oval(cx, cy - 2.6f, 5.8f, 2.3f, w.hair);
      p.Oval(cx, cy - 4.3f, 7.2f, 2.4f, w.coat);
    } else {
      p.Circle(cx, cy, r, w.skin);
      p.Ellipse(cx, cy - 5, 8.4f, 4.5f, w.hair);
      p.Oval(cx - 7.2f, cy + 0.5f, 1.9f, 4.2f, w.hair);
      p.Oval(cx + 7.2f, cy + 0.5f, 1.9f, 4.2f, w.hair);
      p.Oval(cx, cy - 2.4f, 6.4f, 1.6f, w.hair);
    }
    Eye(p, cx - 2.8f, cy + 2.8f);
    Eye(p, cx + 2.8f, cy + 2.8f);
    p.Dot(cx - 4.6f, cy + 4.8f, 0.95f, WithAlpha(Hex(0xff7a8a), 0.55f));
    p.Dot(cx + 4.6f, cy + 4.8f, 0.95f, WithAlpha(Hex(0xff7a8a), 0.55f));
  } else {
    if (hood) {
      p.Circle(cx, cy, r, w.coat);
      p.Ellipse(cx + 3.2f, cy + 2.1f, 4.6f, 5.1f, w.skin);
      p.Oval(cx + 3.4f, cy - 2.4f, 4.4f, 1.9f, w.hair);
      p.Oval(cx + 2.6f, cy - 4.2f, 5.8f, 2.3f, w.coat);
      p.Oval(cx - 3.5f, cy + 1, 3.2f, 5, w.coatShade);
    } else {
      p.Circle(cx, cy, r, w.skin);
      p.Ellipse(cx - 2, cy - 4.4f, 7.6f, 4.6f, w.hair);
      p.Ellipse(cx - 5.2f, cy + 1.8f, 3.4f, 5.2f, w.hair);
      p.Oval(cx + 3.8f, cy - 2.4f, 3.6f, 1.6f, w.hair);
      if (w.head == Character::Head::Hair) p.Ellipse(cx - 8.4f, cy + 4.5f, 2.6f, 2.4f, w.hair);
    }
    Eye(p, cx + 5.1f, cy + 2.8f);
    p.Dot(cx + 4.2f, cy + 5, 0.95f, WithAlpha(Hex(0xff7a8a), 0.55f));
  }
  if (w.head == Character::Head::Hat) {
    // The tall hat rises above the head: the tallest silhouette of the three.
    float lean = f == Facing::Right ? -1.5f : 0;
    p.Poly({{cx - 6.2f, cy - 5.5f},
            {cx + 6.2f, cy - 5.5f},
            {cx + 2.2f + lean, cy - 14.2f},
            {cx - 0.6f + lean, cy - 14.6f}},
           w.hat);
    p.Ellipse(cx, cy - 5.6f, 9.6f, 2.3f, w.hat);
    p.Oval(cx, cy - 6.6f, 5.6f, 0.9f, w.scarf);
  }
}

}  // namespace

void DrawCharacter(Canvas& c, Vec origin, float scale, const Character& w, Facing f, int frame,
                   float outline, bool mirror) {
  Pen p{c, origin, scale, outline};
  p.flip = mirror;
  frame &= 3;
  const float bob = (frame % 2 == 1) ? -1.0f : 0.0f;
  const float hx = 16, hy = 15.8f + bob;

  // Ground shadow.
  p.Oval(16, 45.2f, 9, 2.3f, WithAlpha(Hex(0x000000), 0.3f));

  if (f == Facing::Right) {
    // Legs stride: the near leg swings forward on frame 0, the far leg on frame 2.
    float near = frame == 0 ? 4.5f : frame == 2 ? -4.0f : 0.5f;
    float far = -near;
    float nearLift = frame == 1 ? 1.5f : 0, farLift = frame == 3 ? 1.5f : 0;
    p.Limb(15.5f, 35.5f + bob, 15.5f + far, 44.5f - farLift, 3.6f, Shade(w.legs, 0.7f));
    p.Limb(16.5f, 35.5f + bob, 16.5f + near, 44.5f - nearLift, 3.6f, w.legs);
    // The scarf streams behind, away from the facing.
    float wave = (frame % 2) ? 1.2f : -0.6f;
    p.Poly(
        {{13, 23.5f + bob}, {4.5f, 25.5f + wave + bob}, {5.2f, 28.8f + wave + bob}, {13, 27 + bob}},
        w.scarf);
    p.Poly({{12, 23.5f + bob}, {20, 23.5f + bob}, {22.5f, 38.5f + bob}, {9.5f, 38.5f + bob}},
           w.coat);
    p.Fillet({{12.4f, 24.2f + bob}, {14, 24.2f + bob}, {12.2f, 37.8f + bob}, {10.4f, 37.8f + bob}},
             w.coatShade);
    float swing = frame == 0 ? -2.5f : frame == 2 ? 2.5f : 0;
    p.Ellipse(16 + swing, 30.5f + bob, 2.3f, 4, w.coatShade);
    p.Rect(12, 22.2f + bob, 20.5f, 25.6f + bob, 1.5f, w.scarf);
  } else {
    // Front and back: the stepping leg is drawn shorter, lifted.
    float liftL = frame == 2 ? 2.0f : 0, liftR = frame == 0 ? 2.0f : 0;
    p.Rect(11.3f, 35 + bob, 14.9f, 45 - liftL, 1.4f, w.legs);
    p.Rect(17.1f, 35 + bob, 20.7f, 45 - liftR, 1.4f, w.legs);
    float armL = frame == 0 ? -1.0f : frame == 2 ? 1.0f : 0;
    p.Ellipse(8.6f, 30.5f + bob + armL, 2.3f, 4, w.coatShade);
    p.Ellipse(23.4f, 30.5f + bob - armL, 2.3f, 4, w.coatShade);
    p.Poly({{11, 23.5f + bob}, {21, 23.5f + bob}, {24.5f, 38.5f + bob}, {7.5f, 38.5f + bob}},
           w.coat);
    if (f == Facing::Down) {
      p.Fillet(
          {{11.6f, 24.2f + bob}, {13.4f, 24.2f + bob}, {10.8f, 37.8f + bob}, {8.4f, 37.8f + bob}},
          Shade(w.coat, 1.18f));
      p.Dot(16, 29 + bob, 1.1f, w.scarf);
      p.Dot(16, 33 + bob, 1.1f, w.scarf);
      p.Rect(10.6f, 22.2f + bob, 21.4f, 25.6f + bob, 1.5f, w.scarf);
      p.Rect(18.2f, 24.5f + bob, 21.2f, 30.5f + bob, 1, w.scarf);
    } else {
      p.Fillet({{15, 24 + bob}, {17, 24 + bob}, {17.4f, 38 + bob}, {14.6f, 38 + bob}}, w.coatShade);
      p.Rect(10.6f, 22.2f + bob, 21.4f, 25.6f + bob, 1.5f, w.scarf);
      // Two scarf tails down the back.
      p.Rect(13.6f, 24 + bob, 15.6f, 32 + bob, 0.8f, w.scarf);
      p.Rect(16.4f, 24 + bob, 18.4f, 30.5f + bob, 0.8f, w.scarf);
    }
  }
  Head(p, w, f, hx, hy);
}

void DrawPortrait(Canvas& c, Vec origin, float size, const Character& w) {
  // The character's head and shoulders: the sprite's front view, cropped, scaled so
  // that the head fills about two thirds of the box.
  float scale = size / 24.0f;
  Vec cell{origin.x + size / 2 - 16 * scale, origin.y + size * 0.62f - 15.8f * scale};
  Canvas layer(c.Width(), c.Height());
  DrawCharacter(layer, cell, scale, w, Facing::Down, 1, std::max(1.3f, size / 40));
  float x0 = origin.x, y0 = origin.y, x1 = origin.x + size, y1 = origin.y + size;
  layer.MaskAlpha(
      [=](Vec p) { return (p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1) ? 1.0f : 0.0f; });
  c.Draw(layer, 0, 0);
}

}  // namespace datagen
