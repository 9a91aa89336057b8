/*
 * Builds and drives the sprites fixed to the screen, the colours of the afterimages, and the small
 * glyph text. A status panel creates its bars as separate tasks and keeps pointers to them; its
 * Update only turns the target's values into scales and, for the runner, the needle's angle, and
 * each bar's own Update then shifts itself so that one end stays put. Any of these parts can be
 * null when the task pool is full, so each is tested before use. Text and score both draw through
 * DrawGlyphCell, which stamps one sprite once per character.
 */
#include "action/status.h"

#include <cmath>
#include <numbers>

#include "action/player.h"

namespace {

constexpr int kStatusTexture = 1;
constexpr uint32_t kFrameColor = 0x80FFFFFF;
constexpr uint32_t kBarColor = 0xFF202020;
constexpr uint32_t kLifeColor = 0xFFFF0000;
constexpr uint32_t kEnergyColor = 0xFF00FFC8;
constexpr uint32_t kGlyphShade = 0xFFC0C0FF;
// Carries no alpha; DrawGlyphCell ors that in.
constexpr uint32_t kGlyphShadow = 0x080808;

enum { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };

void ScreenSprite(CMover& m, float w, float h, float u, float v, int layer) {
  m.Texture = GameTexture(kStatusTexture);
  m.SetSize(w, h);
  m.HitRect = SHitRect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
  m.SetUV(u, v);
  m.Kind = kKindScreen;
  // With Scroll at 0 the stage's camera pass does not place the sprite at Pos minus camera.
  m.Scroll = 0;
  m.Layer = layer;
}

// fullScale is the Scale.x at which CBar::Update applies no shift, so it must match the scale the
// panel's Update gives for a full value.
CBar* MakeBar(float x, float y, float fullScale, uint32_t color) {
  CBar* bar = new CBar();
  if (!bar) return nullptr;
  bar->SetPos(x, y);
  bar->FullScale = fullScale;
  bar->SetColor(SColor(color));
  return bar;
}

CHand* MakeHand(float x, float y) {
  CHand* hand = new CHand();
  if (hand) hand->SetPos(x, y);
  return hand;
}

void GlyphLook(CMover& m, int x, int y, int w, int h, int layer) {
  m.Texture = GameTexture(kStatusTexture);
  m.SetPos(static_cast<float>(x), static_cast<float>(y));
  m.SetSize(8.0f, 8.0f);
  // Cells are 8 pixels, so w = 16 gives a scale of 2, and the pen later advances by Size times
  // Scale, 16 again.
  m.Scale = SVector2{static_cast<float>(w) / 8.0f, static_cast<float>(h) / 8.0f};
  m.Layer = layer;
  m.Kind = kKindScreen;
  m.Scroll = 0;
  // White at the top shading to lilac at the bottom.
  m.VertexColor[kBottomLeft] = SColor(kGlyphShade);
  m.VertexColor[kBottomRight] = SColor(kGlyphShade);
}

}  // namespace

CBar::CBar() { ScreenSprite(*this, 32.0f, 8.0f, 0.0f, 48.0f, 6); }

bool CBar::Update(const SKeyState& /*keys*/) {
  // Sprites scale about their centre; moving by half the lost width keeps one end.
  const float o = (FullScale - Scale.x) * Size.x / 2.0f;
  // A life bar 32 wide with FullScale 2 and Scale.x 1 gets o = 16: moved 16 left it keeps its left
  // end, moved 16 right its right end. Above full scale o turns negative and the same end still
  // holds.
  DrawPos.x = AnchoredRight ? Pos.x + o : Pos.x - o;
  return true;
}

CHand::CHand() { ScreenSprite(*this, 63.0f, 63.0f, 32.0f, 32.0f, 7); }

CStatus::CStatus(CPlayer* target) : Target(target) {
  ScreenSprite(*this, 224.0f, 96.0f, 192.0f, 0.0f, 7);
  Pos.x = 18.0f;
  Pos.y = -8.0f;
  DrawPos = SVector2{18.0f, 0.0f};

  FrameBar = MakeBar(64.0f, 38.0f, 1.0f, kFrameColor);
  if (FrameBar) {
    FrameBar->SetSize(192.0f, 64.0f);
    FrameBar->SetUV(0.0f, 96.0f);
  }
  LifeBar = MakeBar(109.0f, 61.0f, 2.0f, kBarColor);
  if (LifeBar) {
    // The coloured corners sit at the end that moves as the value falls; CStatusE mirrors this
    // with the left corners, a right anchor and the opposite shear.
    LifeBar->VertexColor[kTopRight] = SColor(kLifeColor);
    LifeBar->VertexColor[kBottomRight] = SColor(kLifeColor);
    LifeBar->Shear = 3.0f;
  }
  EnergyBar = MakeBar(132.0f, 75.0f, 4.0f, kBarColor);
  if (EnergyBar) {
    EnergyBar->VertexColor[kTopRight] = SColor(kEnergyColor);
    EnergyBar->VertexColor[kBottomRight] = SColor(kEnergyColor);
    EnergyBar->Shear = 3.0f;
  }
  // Both hands share one place; only Needle is turned later.
  Needle = MakeHand(32.0f, 24.0f);
  Dial = MakeHand(32.0f, 24.0f);
  if (Dial) Dial->SetUV(96.0f, 32.0f);
}

bool CStatus::Update(const SKeyState& /*keys*/) {
  if (!Target) return true;
  // Ten hit points fill the bar; a full 128 of energy fills its own.
  if (LifeBar) LifeBar->Scale.x = static_cast<float>(Target->HP) * 2.0f / 10.0f;
  // 64 of energy gives 2.0, half of the bar's FullScale of 4.
  if (EnergyBar) EnergyBar->Scale.x = static_cast<float>(Target->Energy) * 4.0f / 128.0f;
  if (Needle) {
    // Full energy gives angle 0, 96 gives a quarter turn, and 0 a whole turn, which looks the same
    // as full. The 64-bit subtraction cannot overflow, whatever Energy holds.
    Needle->Angle = static_cast<float>(128 - int64_t{Target->Energy}) * 2.0f *
                    std::numbers::pi_v<float> / 128.0f;
  }
  return true;
}

CStatusE::CStatusE(CMover* target) : Target(target) {
  ScreenSprite(*this, 160.0f, 64.0f, 192.0f, 96.0f, 7);
  // Must come before the bars, which are placed relative to Pos.
  SetPos(448.0f, 32.0f);

  FrameBar = MakeBar(Pos.x + 11.0f, Pos.y + 32.0f, 1.0f, kFrameColor);
  if (FrameBar) {
    FrameBar->SetSize(128.0f, 32.0f);
    FrameBar->SetUV(352.0f, 128.0f);
  }
  LifeBar = MakeBar(Pos.x + 89.0f, Pos.y + 35.0f, 2.0f, kBarColor);
  if (LifeBar) {
    LifeBar->AnchoredRight = 1;
    LifeBar->VertexColor[kTopLeft] = SColor(kLifeColor);
    LifeBar->VertexColor[kBottomLeft] = SColor(kLifeColor);
    LifeBar->Shear = -3.0f;
  }
}

bool CStatusE::Update(const SKeyState& /*keys*/) {
  // The stage sets Target to null when it finds no boss; the bar then keeps its last length.
  if (Target && LifeBar) LifeBar->Scale.x = static_cast<float>(Target->HP) * 2.0f / 10.0f;
  return true;
}

// Each index step takes 20 off alpha and 10 off the colours: index 4 gives alpha 120, grey 110,
// blue 215. Above index 10 alpha wraps round, 11 giving 236.
CShadow::CShadow(int index, int kind) {
  const int fade = 10 * index;
  const uint32_t alpha = static_cast<uint32_t>(200 - 2 * fade) & 0xFF;
  const uint32_t grey = static_cast<uint32_t>(150 - fade) & 0xFF;
  const uint32_t blue = static_cast<uint32_t>(255 - fade) & 0xFF;
  SetColor(SColor(alpha << 24 | grey << 16 | grey << 8 | blue));
  Kind = kind;
  Layer = 2;
}

// Text keeps the caller's pointer, so the string must outlive this sprite; the stage passes
// literals.
COrgText::COrgText(int x, int y, int w, int h, int layer, const char* text) : Text(text) {
  GlyphLook(*this, x, y, w, h, layer);
}

COrgScore::COrgScore(int x, int y, int w, int h, int layer) { GlyphLook(*this, x, y, w, h, layer); }

void COrgScore::SplitDigits(int value) {
  // The counter keeps two digits; a value below 0 gives digits below 0.
  Units = value % 10;
  // The hundreds are dropped first: 1234 gives Tens 3 and Units 4.
  Tens = (value % 100) / 10;
}

void DrawGlyphCell(CMover& m, float penX, float penY, float u, float v, bool shadow) {
  // DrawPos and UV are borrowed for one cell and put back at the end, since the next cell adds its
  // pen offset to the same DrawPos.
  const SVector2 at = m.DrawPos;
  const STexel uv = m.UV;
  m.UV = STexel{u, v};
  if (shadow) {
    SColor corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = m.VertexColor[i];
    // The shadow is opaque only while Color.a truncates to 1; at 0.5 its alpha is 0.
    const uint32_t alpha = static_cast<int>(m.Color.a) == 1 ? 0xFF000000u : 0u;
    m.DrawPos = SVector2{at.x + penX + 2.0f, at.y + penY + 2.0f};
    for (SColor& c : m.VertexColor) c = SColor(alpha | kGlyphShadow);
    // Naming the base draw matters: the glyph classes' own Draw would lead back here without end.
    m.CMover::Draw();
    for (int i = 0; i < 4; ++i) m.VertexColor[i] = corners[i];
  }
  m.DrawPos = SVector2{at.x + penX, at.y + penY};
  m.CMover::Draw();
  m.DrawPos = at;
  m.UV = uv;
}

void COrgText::Draw() {
  if (!Texture || !Text) return;
  float penX = 0.0f;
  float penY = 0.0f;
  for (const char* p = Text; *p; ++p) {
    // Unsigned, so bytes from 0x80 up do not turn into negative cell numbers.
    const int c = static_cast<unsigned char>(*p);
    if (c == '\n') {
      penX = 0.0f;
      penY += Size.y * Scale.y;
      continue;
    }
    // Characters from " " stand in rows of 16 cells from y = 160.
    const float u = static_cast<float>(((c - 32) % 16) * 8);
    // "A" is 65, cell 33: column 1 and row 2, so u = 8 and v = 176.
    const float v = static_cast<float>(((c - 32) / 16) * 8 + 160);
    DrawGlyphCell(*this, penX, penY, u, v, ShadowFlag != 0);
    penX += Size.x * Scale.x;
  }
}

void COrgScore::Draw() {
  if (!Texture) return;
  const int digits[2] = {Tens, Units};
  float penX = 0.0f;
  for (int d : digits) {
    // Row 168 is where COrgText finds "0" too (cell 16, row 1), so d * 8 picks the digit.
    DrawGlyphCell(*this, penX, 0.0f, static_cast<float>(d * 8), 168.0f, ShadowFlag != 0);
    penX += Size.x * Scale.x;
  }
}
