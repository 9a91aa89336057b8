/*
 * Renders ASCII glyphs of an installed gothic font into one texture with FreeType, then draws
 * strings as textured triangles. Create does all the font work and closes FreeType again, so
 * DrawText needs just the glyph table and the texture. The font releases its texture but merely
 * borrows the device. DrawText borrows the device's blend, texture stage, vertex format and
 * texture settings for one draw call and then restores them.
 */
#include "platform/debug_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/log.h"

namespace qm {

namespace {

int g_live = 0;
constexpr int kAtlasWidth = 256;
constexpr int kAtlasHeight = 256;

// The field order has to match the vertex format set in DrawText: transformed position, colour,
// one pair of texture coordinates. The struct's size is passed as the stride.
struct Vertex {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};

}  // namespace

std::string GothicFontPath() {
  static const char* candidates[] = {
      "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
      "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
      "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
  };
  struct stat st;
  // The first regular file in list order wins; stat follows symbolic links, so a link to a font
  // counts.
  for (const char* c : candidates) {
    if (stat(c, &st) == 0 && S_ISREG(st.st_mode)) return c;
  }
  return {};
}

DebugFont* DebugFont::Create(Device* device, int height, int width, int weight) {
  if (!device || height <= 0) return nullptr;
  std::string path = GothicFontPath();
  if (path.empty()) {
    LogLine("no gothic font installed; debug text is not shown");
    return nullptr;
  }
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
    LogLine("cannot read font " + path);
    FT_Done_FreeType(library);
    return nullptr;
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(height));

  auto* font = new DebugFont();
  font->device_ = device;
  // Without a width a cell is half the height, so height 12 gives 6. The font's own advances are
  // not used, which keeps the text monospaced.
  font->cellWidth_ = width > 0 ? width : height / 2;
  // FreeType gives the ascender in 64ths of a pixel: 704 becomes 11.
  font->ascent_ = static_cast<int>(face->size->metrics.ascender >> 6);
  // Texels start white with zero alpha. Glyphs change the alpha alone, so the colour of the text
  // comes from the vertices.
  std::vector<uint32_t> atlas(static_cast<size_t>(kAtlasWidth) * kAtlasHeight, 0x00FFFFFF);
  int penX = 0, penY = 0, rowHeight = 0;
  for (int c = 0x20; c < 0x80; ++c) {
    Glyph& g = font->glyphs_[c - 0x20];
    // Set before the steps that can skip a character, so a space or a failed glyph still moves the
    // pen by one cell.
    g.advance = font->cellWidth_;
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) != 0) continue;
    // Has to come between loading and rendering, so that the thickened shape is the one rendered.
    if (weight >= 600) FT_GlyphSlot_Embolden(face->glyph);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
    const FT_Bitmap& bm = face->glyph->bitmap;
    int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    // Glyphs fill the atlas in rows with a one-texel gap. At penX 250 a glyph 10 wide would need
    // 261 columns, so it starts a new row below the tallest glyph of the current one.
    if (penX + w + 1 > kAtlasWidth) {
      penX = 0;
      penY += rowHeight + 1;
      rowHeight = 0;
    }
    // A glyph skipped here keeps width 0, which DrawText takes as nothing to draw.
    if (penY + h > kAtlasHeight || w <= 0 || h <= 0) continue;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint32_t a = bm.buffer[y * bm.pitch + x];
        atlas[static_cast<size_t>(penY + y) * kAtlasWidth + penX + x] = (a << 24) | 0x00FFFFFF;
      }
    }
    g.left = face->glyph->bitmap_left;
    g.top = face->glyph->bitmap_top;
    g.width = w;
    g.height = h;
    g.u0 = static_cast<float>(penX) / kAtlasWidth;
    g.v0 = static_cast<float>(penY) / kAtlasHeight;
    g.u1 = static_cast<float>(penX + w) / kAtlasWidth;
    g.v1 = static_cast<float>(penY + h) / kAtlasHeight;
    penX += w + 1;
    rowHeight = std::max(rowHeight, h);
  }
  // Pixels and metrics have been copied by now; the face is closed before the library that owns
  // it.
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  LockedRect locked;
  if (!device->CreateTexture(kAtlasWidth, kAtlasHeight, 1, 0, Format::A8R8G8B8, Pool::Managed,
                             &font->texture_) ||
      !font->texture_->LockRect(0, &locked, kLockDiscard)) {
    delete font;
    return nullptr;
  }
  // Copied row by row because the locked pitch is in bytes and may exceed the 1024 bytes of an
  // atlas row.
  for (int y = 0; y < kAtlasHeight; ++y) {
    std::copy_n(&atlas[static_cast<size_t>(y) * kAtlasWidth], kAtlasWidth,
                reinterpret_cast<uint32_t*>(static_cast<char*>(locked.bits) + y * locked.pitch));
  }
  font->texture_->UnlockRect(0);
  ++g_live;
  return font;
}

DebugFont::~DebugFont() {
  if (texture_) --g_live;
  SafeRelease(texture_);
}

int DebugFont::LiveCount() { return g_live; }

void DebugFont::DrawText(const char* text, int x, int y, uint32_t color) {
  if (!text || !texture_ || !device_ || texture_->GetDevice() != device_) return;
  std::vector<Vertex> vertices;
  float penX = static_cast<float>(x);
  for (const char* p = text; *p; ++p) {
    // Unsigned, so bytes from 0x80 up do not turn negative and the index into glyphs_ stays within
    // 0 to 95.
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c >= 0x80) {
      penX += cellWidth_;
      continue;
    }
    const Glyph& g = glyphs_[c - 0x20];
    if (g.width > 0) {
      // The baseline lies ascent_ below y and top is measured up from it: y 100, ascent 11 and top
      // 9 give 101.5. The half pixel follows the Direct3D 9 convention for lining texels up with
      // pixels.
      float x0 = penX + g.left - 0.5f, y0 = y + ascent_ - g.top - 0.5f;
      float x1 = x0 + g.width, y1 = y0 + g.height;
      Vertex q[6] = {{x0, y0, 0, 1, color, g.u0, g.v0}, {x1, y0, 0, 1, color, g.u1, g.v0},
                     {x0, y1, 0, 1, color, g.u0, g.v1}, {x1, y0, 0, 1, color, g.u1, g.v0},
                     {x1, y1, 0, 1, color, g.u1, g.v1}, {x0, y1, 0, 1, color, g.u0, g.v1}};
      vertices.insert(vertices.end(), q, q + 6);
    }
    penX += g.advance;
  }
  if (vertices.empty()) return;

  // Draw with our own states, then put the caller's back.
  Device& d = *device_;
  uint32_t saved[9] = {
      d.GetRenderState(RenderState::AlphaBlendEnable),
      d.GetRenderState(RenderState::SrcBlend),
      d.GetRenderState(RenderState::DestBlend),
      d.GetTextureStageState(0, TextureStageState::ColorOp),
      d.GetTextureStageState(0, TextureStageState::ColorArg1),
      d.GetTextureStageState(0, TextureStageState::ColorArg2),
      d.GetTextureStageState(0, TextureStageState::AlphaOp),
      d.GetTextureStageState(0, TextureStageState::AlphaArg1),
      d.GetTextureStageState(0, TextureStageState::AlphaArg2),
  };
  uint32_t savedFvf = d.GetFVF();
  Texture* savedTexture = d.GetTexture(0);
  // Holds the caller's texture while ours is bound in its place; the reference is dropped once it
  // is bound again.
  if (savedTexture) savedTexture->AddRef();

  d.SetRenderState(RenderState::AlphaBlendEnable, 1);
  d.SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
  d.SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
  // White texels times the vertex colour leave that colour, and the alphas multiply too, so a
  // colour with zero alpha draws nothing visible.
  d.SetTextureStageState(0, TextureStageState::ColorOp, kTopModulate);
  d.SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
  d.SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
  d.SetTextureStageState(0, TextureStageState::AlphaOp, kTopModulate);
  d.SetTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
  d.SetTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
  d.SetTexture(0, texture_);
  d.SetFVF(kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
  d.DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<uint32_t>(vertices.size() / 3),
                    vertices.data(), sizeof(Vertex));

  d.SetRenderState(RenderState::AlphaBlendEnable, saved[0]);
  d.SetRenderState(RenderState::SrcBlend, saved[1]);
  d.SetRenderState(RenderState::DestBlend, saved[2]);
  // Relies on the enum numbering these six states 0 to 5 in the order they were saved, with
  // ColorOp in saved[3].
  for (int i = 0; i < 6; ++i)
    d.SetTextureStageState(0, static_cast<TextureStageState>(i), saved[3 + i]);
  d.SetFVF(savedFvf);
  d.SetTexture(0, savedTexture);
  SafeRelease(savedTexture);
}

}  // namespace qm
