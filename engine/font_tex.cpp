/*
 * Turns one character into a texture: the kind and size select a shared font, the bytes become a
 * glyph code, and the font's coverage is written as the alpha of white texels. The constructor
 * does all of this in order and returns early when a step fails, so callers get an object either
 * way. Draw does nothing while there is no device or texture.
 */
#include "engine/font_tex.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "platform/cp932.h"
#include "platform/log.h"

// Kind 0 and the default differ only in the name's text; both set the same Face, and the
// constructor looks the font up by Face, Height and Weight, not by name.
SFontRecord MakeFontRecord(int kind, int size) {
  SFontRecord r;
  r.Height = size;
  switch (kind) {
    case 0:
      r.FaceName = "MS ゴシック";
      r.Face = qm::FontFace::Gothic;
      break;
    case 1:
      r.FaceName = "ＭＳ 明朝";
      r.Face = qm::FontFace::Mincho;
      break;
    case 2:
      r.FaceName = "PelkFontN04";
      r.Face = qm::FontFace::Game;
      break;
    default:
      r.FaceName = "ＭＳ ゴシック";
      r.Face = qm::FontFace::Gothic;
      break;
  }
  return r;
}

unsigned GlyphCode(const char* text) {
  if (text == nullptr) return 0;
  unsigned char first = static_cast<unsigned char>(text[0]);
  // The bytes 0x82 0xA0 give 130 * 256 + 160 = 33440, which is 0x82A0.
  if (qm::IsCp932LeadByte(first)) return first * 256u + static_cast<unsigned char>(text[1]);
  return first;
}

void WriteGlyphTexels(const qm::GlyphOutline& glyph, int ascent, uint32_t* texels, int pitch,
                      int width, int height) {
  if (texels == nullptr || width <= 0 || height <= 0 || pitch < width) return;
  std::memset(texels, 0, sizeof(uint32_t) * static_cast<size_t>(pitch) * height);
  const qm::GlyphMetrics& m = glyph.Metrics;
  const size_t available = glyph.Bits.size();
  // Built on the first call and kept. It has an entry for each byte value, so the copy loop needs
  // no range check: level 8 gives alpha 127, and 16 or more gives 255.
  static const auto texel = [] {
    std::array<uint32_t, 256> t{};
    for (unsigned level = 0; level < t.size(); ++level)
      t[level] = static_cast<uint32_t>(GlyphAlpha(static_cast<uint8_t>(level))) << 24 | 0x00FFFFFFu;
    return t;
  }();
  // The bitmap's columns that land inside the texture.
  const int64_t first = std::max<int64_t>(0, -static_cast<int64_t>(m.OriginX));
  // With OriginX -2, width 10 and a bitmap pitch of 16, columns 2 to 11 are copied and land in
  // texels 0 to 9.
  const int64_t end = std::min<int64_t>(glyph.Pitch, static_cast<int64_t>(width) - m.OriginX);
  for (uint32_t r = 0; r < m.BlackBoxY; ++r) {
    const size_t row = static_cast<size_t>(r) * glyph.Pitch;
    if (row >= available) return;
    // With ascent 20 and OriginY 18 the first row lands on texel row 2. A row above the texture is
    // skipped rather than ending the loop, as later rows may still fall inside.
    int64_t y = static_cast<int64_t>(ascent) - m.OriginY + r;
    if (y < 0 || y >= height) continue;
    // A short bitmap ends within this row.
    const int64_t stop = std::min<int64_t>(end, static_cast<int64_t>(available - row));
    uint32_t* out = texels + y * pitch + m.OriginX;
    const uint8_t* in = glyph.Bits.data() + row;
    for (int64_t c = first; c < stop; ++c) out[c] = texel[in[c]];
  }
}

CFontTex::CFontTex(qm::Device* device, int size, const char* character, int kind,
                   qm::FakeGlyphs* glyphs)
    : CTexture(device), Size(size) {
  // These hold the requested size, while the texture made below is as wide as the cell increment
  // and as tall as the font.
  SurfaceWidth = SurfaceHeight = ImageWidth = ImageHeight = size;
  SFontRecord record = MakeFontRecord(kind, size);
  std::shared_ptr<qm::Font> font =
      qm::SharedFont({record.Face, record.Height, record.Weight}, glyphs);
  if (!font) return;
  unsigned code = GlyphCode(character);
  TextMetrics = font->GetTextMetrics();
  qm::GlyphOutline glyph;
  if (!font->GetGlyphOutline(code, glyph)) return;
  GlyphMetrics = glyph.Metrics;

  // The advance, not the bitmap's width, so side spacing is included; a blank glyph with a
  // positive advance still gets a texture, fully transparent.
  int width = GlyphMetrics.CellIncX;
  int height = TextMetrics.Height;
  if (Device == nullptr || width <= 0 || height <= 0) return;
  // Managed, not device memory: text on screen never holds up a device reset.
  if (!Device->CreateTexture(width, height, 1, 0, qm::Format::A8R8G8B8, qm::Pool::Managed,
                             &Texture)) {
    qm::LogLine("text: no texture for a glyph of size " + std::to_string(size));
    Texture = nullptr;
    return;
  }
  qm::LockedRect locked;
  // A plain lock is the fallback when the discarding one is refused. Neither needs the old
  // content, because WriteGlyphTexels clears the texels first.
  if (!Texture->LockRect(0, &locked, qm::kLockDiscard) && !Texture->LockRect(0, &locked, 0)) return;
  // The lock reports its pitch in bytes; a texel takes 4.
  WriteGlyphTexels(glyph, TextMetrics.Ascent, static_cast<uint32_t*>(locked.bits), locked.pitch / 4,
                   width, height);
  Texture->UnlockRect(0);
}

void CFontTex::Draw(const SQuadCorner& topLeft, const SQuadCorner& topRight,
                    const SQuadCorner& bottomLeft, const SQuadCorner& bottomRight) {
  if (Device == nullptr || Texture == nullptr) return;
  SetModulateStage();
  // Source alpha over inverse source alpha: texels with alpha 0 leave the background as it was,
  // and partly covered edges mix with it.
  Device->SetRenderState(qm::RenderState::AlphaBlendEnable, 1);
  Device->SetRenderState(qm::RenderState::SrcBlend, qm::kBlendSrcAlpha);
  Device->SetRenderState(qm::RenderState::DestBlend, qm::kBlendInvSrcAlpha);
  ::DrawQuad(Device, topLeft, topRight, bottomLeft, bottomRight);
}
