#include "ui/text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/font_tex.h"
#include "engine/graphics_device.h"
#include "engine/task.h"
#include "game/act_game.h"
#include "platform/cp932.h"
#include "platform/log.h"
#include "platform/numbers.h"

namespace {

// Never reset: ids come round again only after 65,536 layouts.
uint32_t g_textGroupCounter = 0;
constexpr uint32_t kTextGroupIds = 0x10000;
// Live texts and glyphs of each group id.
uint16_t g_groupHolders[kTextGroupIds] = {};

bool GroupInUse(uint16_t id) {
  return g_groupHolders[id] != 0 || (g_game && g_game->FontTexGroups.count(id) != 0);
}

// The counter's next id that nothing holds.
uint16_t TakeTextGroup() {
  for (uint32_t tries = 0; tries < kTextGroupIds; ++tries) {
    const auto id = static_cast<uint16_t>(g_textGroupCounter & 0xFFFF);
    ++g_textGroupCounter;
    if (!GroupInUse(id)) return id;
  }
  qm::LogLine("text: every glyph group id is in use; a text shares one");
  return static_cast<uint16_t>(g_textGroupCounter & 0xFFFF);
}

// Larger than any screen the game draws on; a size from bad data beyond it would
// only make the rasteriser allocate without end.
constexpr int kMaxGlyphTextureSize = 1024;

int32_t SaturatingIncrement(int32_t v) { return v == INT32_MAX ? v : v + 1; }

// (255 / frames) * tick without overflow, for a tick that counts for hours.
int64_t FadeStepValue(int32_t frames, int32_t tick) {
  return static_cast<int64_t>(255 / frames) * tick;
}

}  // namespace

uint16_t PeekTextGroup() { return static_cast<uint16_t>(g_textGroupCounter & 0xFFFF); }

void CTextGroupHold::Hold(uint16_t id) {
  Drop();
  id_ = id;
  held_ = true;
  ++g_groupHolders[id_];
}

void CTextGroupHold::Drop() {
  if (!held_) return;
  held_ = false;
  --g_groupHolders[id_];
}

CEachText::CEachText(float x, float y, int width, int height, int layer, const char* character,
                     int fontKind, uint16_t groupId) {
  group_.Hold(groupId);
  const int size = std::max(width, height);
  qm::Device* device = g_game && g_game->Graphics ? g_game->Graphics->GetDevice() : nullptr;
  if (size < 1 || size > kMaxGlyphTextureSize) {
    qm::LogLine("text: a glyph of size " + std::to_string(size) + " is not drawn");
  } else {
    FontTex = new CFontTex(device, size, character, fontKind,
                           g_game ? g_game->FakeGlyphSource() : nullptr);
    if (g_game) g_game->AddFontTex(FontTex, groupId);
  }
  SetPos(x, y);
  SetSize(static_cast<float>(width), static_cast<float>(height));
  Layer = layer;
  FadeFrames = FadeTick = 0;
  Kind = kKindGlyph;
  TextGroup = groupId;
}

bool CEachText::Update(const SKeyState& /*keys*/) {
  if (FadeFrames < 1) return true;
  FadeTick = SaturatingIncrement(FadeTick);
  const int64_t a = FadeStepValue(FadeFrames, FadeTick);
  if (a <= 255) SetAlpha(static_cast<int>(a));
  return true;
}

void CEachText::Draw() {
  if (!FontTex) return;
  const float c = std::cos(Angle);
  float s = std::sin(Angle);
  if (Mirror) s = -s;
  const float hx = Size.x * Scale.x / 2.0f;
  const float hy = Size.y * Scale.y / 2.0f;
  const float cx = DrawPos.x + Size.x / 2.0f;
  const float cy = DrawPos.y + Size.y / 2.0f;

  // The whole glyph cell, moved by the texel origin in units of the sprite's size.
  const float du = Size.x != 0.0f ? UV.u / Size.x : 0.0f;
  const float dv = Size.y != 0.0f ? UV.v / Size.y : 0.0f;
  float uL = du, uR = 1.0f + du;
  const float vT = dv, vB = 1.0f + dv;
  if (Mirror) std::swap(uL, uR);

  const float offsets[4][2] = {{-hx, -hy}, {hx, -hy}, {-hx, hy}, {hx, hy}};
  const float texels[4][2] = {{uL, vT}, {uR, vT}, {uL, vB}, {uR, vB}};
  SQuadCorner corners[4];
  for (int i = 0; i < 4; ++i) {
    const float ox = offsets[i][0], oy = offsets[i][1];
    corners[i] = SQuadCorner{cx + ox * c - oy * s, cy + ox * s + oy * c, VertexColor[i].ToARGB(),
                             texels[i][0], texels[i][1]};
  }
  corners[0].x += Shear;
  corners[1].x += Shear;

  qm::Device* device = FontTex->GetDevice();
  if (Additive && device) {
    device->SetRenderState(qm::RenderState::SrcBlend, qm::kBlendSrcAlpha);
    device->SetRenderState(qm::RenderState::DestBlend, qm::kBlendOne);
  }
  FontTex->Draw(corners[0], corners[1], corners[2], corners[3]);
  if (Additive && device) {
    device->SetRenderState(qm::RenderState::SrcBlend, qm::kBlendSrcAlpha);
    device->SetRenderState(qm::RenderState::DestBlend, qm::kBlendInvSrcAlpha);
  }
}

CText::CText() { Kind = kKindGlyph; }

CText::CText(int x, int y, int size, const char* text, uint8_t style, int layer, int fontKind)
    : CText(x, y, size, std::string(text ? text : ""), style, layer, fontKind) {}

CText::CText(int x, int y, int size, const std::string& text, uint8_t style, int layer,
             int fontKind) {
  Setup(x, y, size, text, style, layer, fontKind, 0);
}

void CText::Setup(int x, int y, int size, const std::string& text, uint8_t style, int layer,
                  int fontKind, int lineSpacing) {
  LineSpacing = lineSpacing;
  TextGroup = TakeTextGroup();
  group_.Hold(TextGroup);
  SetSize(0.0f, 0.0f);
  SetPos(static_cast<float>(x), static_cast<float>(y));
  Layer = layer;
  FadeOutTick = FadeOutFrames = 0;
  Width = 0;
  LineCount = 1;
  Kind = kKindGlyph;
  CharSize = size;
  if (g_game && g_game->UseSystemFont && fontKind == 2) fontKind = 0;

  std::fill(std::begin(Glyphs), std::end(Glyphs), nullptr);
  Glyphs_ = 0;
  const size_t length = text.size();
  // Pen positions in 64 bits: sizes from data may be large, and a long text adds them up.
  const int64_t startX = x;
  int64_t penX = x, penY = y;
  int64_t widest = 0;
  bool highlight = false;
  int markup = 0;
  size_t consumed = 0;
  for (size_t p = 0; p < length; p += 2) {
    const bool pair = p + 1 < length;
    const char second = pair ? text[p + 1] : '\0';
    if (pair && text[p] == '@' && second == 'n') {
      widest = std::max(widest, penX - startX);
      penX = startX;
      penY += static_cast<int64_t>(size) + lineSpacing;
      ++LineCount;
      ++markup;
      consumed = p + 2;
      continue;
    }
    if (pair && text[p] == '@' && second == 'c') {
      highlight = !highlight;
      ++markup;
      consumed = p + 2;
      continue;
    }
    if (Glyphs_ == kTextMaxGlyphs) {
      qm::LogLine("text: more than " + std::to_string(kTextMaxGlyphs) +
                  " characters; the rest is not shown");
      break;
    }
    // "_" marks a half-width character only as a byte of its own, never as the trail
    // byte of a double-byte one (ダ, ＼).
    const bool halfWidth = pair && second == '_' && qm::Cp932CharLength(text, p) == 1;
    const int advance = halfWidth ? size / 2 : size;
    // The unit's own bytes and a terminator, so the rasteriser reads nothing beyond.
    char unit[3] = {text[p], second, '\0'};
    auto* glyph = new CEachText(static_cast<float>(penX), static_cast<float>(penY), advance, size,
                                layer, unit, fontKind, TextGroup);
    Glyphs[Glyphs_++] = glyph;
    if (glyph) {
      glyph->SetStyle(style);
      if (highlight) glyph->SetColor(SColor(kTextHighlightColor));
    }
    penX += advance;
    consumed = std::min(p + 2, length);
  }
  widest = std::max(widest, penX - startX);
  Width = static_cast<int32_t>(std::clamp<int64_t>(widest, INT32_MIN, INT32_MAX));
  TextLength = static_cast<int32_t>(consumed) - 2 * markup;
}

bool CText::Update(const SKeyState& /*keys*/) {
  if (FadeOutFrames < 1) return true;
  FadeOutTick = SaturatingIncrement(FadeOutTick);
  const int64_t v = 255 - FadeStepValue(FadeOutFrames, FadeOutTick);
  if (v < 0) return false;
  SetAlpha(static_cast<int>(v));
  return true;
}

void CText::CenterLines(int first) {
  int i = first;
  while (i >= 0 && i < kTextMaxGlyphs && Glyphs[i]) {
    int j = i + 1;
    while (j < kTextMaxGlyphs && Glyphs[j] && Glyphs[j]->Pos.y == Glyphs[j - 1]->Pos.y) ++j;
    // In 64 bits: an x from a table may be near the end of the int range.
    const int64_t n = j - i;
    const int64_t lineWidth = (n + 1) * (qm::TruncSaturating(Glyphs[j - 1]->Pos.x) / n);
    const int64_t offset = kTextCenterX - (lineWidth / 2 + qm::TruncSaturating(Glyphs[i]->Pos.x));
    for (int k = i; k < j; ++k) {
      Glyphs[k]->SetPos(static_cast<float>(offset) + Glyphs[k]->Pos.x, Glyphs[k]->Pos.y);
    }
    i = j;
  }
}

void CText::Recenter() {
  const int half = Width / 2;
  for (int k = 0; k < Glyphs_; ++k) {
    if (Glyphs[k]) Glyphs[k]->SetPos(Glyphs[k]->Pos.x - static_cast<float>(half), Glyphs[k]->Pos.y);
  }
}

void CText::MoveBy(float dx, float dy) {
  for (int k = 0; k < Glyphs_; ++k) {
    if (Glyphs[k]) Glyphs[k]->SetPos(Glyphs[k]->Pos.x + dx, Glyphs[k]->Pos.y + dy);
  }
}

void CText::SetAlpha(int alpha) {
  for (int k = 0; k < Glyphs_; ++k) {
    if (Glyphs[k]) Glyphs[k]->SetAlpha(alpha);
  }
}

void CText::SetColor(uint32_t color) {
  CMover::SetColor(SColor(color));
  for (int k = 0; k < Glyphs_; ++k) {
    if (Glyphs[k]) Glyphs[k]->SetColor(SColor(color));
  }
}

void CText::SetScroll(uint8_t flag) {
  Scroll = flag;
  for (int k = 0; k < Glyphs_; ++k) {
    if (Glyphs[k]) Glyphs[k]->Scroll = flag;
  }
}

void CText::SetGlyphKind(int kind) {
  for (int k = 0; k < Glyphs_; ++k) {
    if (Glyphs[k]) Glyphs[k]->Kind = kind;
  }
}

void CText::Release() {
  const uint16_t group = TextGroup;
  // The glyphs by their slots as well as by kind: a glyph given another kind
  // (SetGlyphKind) must not outlive the texture it draws.
  CTask* mine[kTextMaxGlyphs + 1];
  int count = 0;
  mine[count++] = this;
  for (int k = 0; k < Glyphs_; ++k) {
    if (Glyphs[k]) mine[count++] = Glyphs[k];
  }
  if (g_game) g_game->ReleaseFontTex(group);
  if (!g_game || !g_game->Tasks) return;
  // From here on this object may be gone: only locals are touched.
  CTaskIterator it(g_game->Tasks);
  while (it.HasNext()) {
    auto* mover = static_cast<CMover*>(it.Next());
    if (!mover || mover->TextGroup != group) continue;
    const bool listed = std::find(mine, mine + count, mover) != mine + count;
    if (mover->Kind == kKindGlyph || listed) it.Erase();
  }
}
