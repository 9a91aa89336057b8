// CText: a Shift-JIS string laid out once into one glyph sprite per character unit,
// then moved, coloured, faded and released as a whole. CEachText: one glyph sprite,
// drawing one glyph texture of the game's glyph cache.
//
// Units are two bytes: a full-width character, or a half-width one followed by "_"
// (which advances half a character). "@n" starts a new line and "@c" toggles the
// highlight colour; neither makes a glyph.
#pragma once

#include <cstdint>
#include <string>

#include "engine/task.h"
#include "game/mover.h"

class CFontTex;

// Holds a glyph group id while a text or a glyph of that group lives, so that a new
// layout never takes an id whose release would take another text's glyphs with it.
class CTextGroupHold {
 public:
  CTextGroupHold() = default;
  ~CTextGroupHold() { Drop(); }
  CTextGroupHold(const CTextGroupHold&) = delete;
  CTextGroupHold& operator=(const CTextGroupHold&) = delete;

  void Hold(uint16_t id);
  void Drop();

 private:
  uint16_t id_ = 0;
  bool held_ = false;
};

// Glyphs laid out in the highlight ("@c").
inline constexpr uint32_t kTextHighlightColor = 0xFFFF4040;
// A text shows at most this many glyphs; the units after them are not laid out.
inline constexpr int kTextMaxGlyphs = 80;
// Texts are centred on this x.
inline constexpr int kTextCenterX = 320;

class CEachText : public CMover {
 public:
  // character points at the unit's bytes (one, or two for a double-byte character);
  // the glyph texture is made at max(width, height) and registered under groupId.
  CEachText(float x, float y, int width, int height, int layer, const char* character, int fontKind,
            uint16_t groupId);
  ~CEachText() override = default;

  // The fade-in: the alpha climbs in equal steps over FadeFrames ticks.
  bool Update(const SKeyState& keys) override;
  void Draw() override;

  void SetStyle(uint8_t style) { Style = style; }
  // FadeTick goes on from where it is; a new glyph starts from 0.
  void SetFadeIn(int frames) { FadeFrames = frames; }
  void SetAlpha(int alpha) { CMover::SetAlpha(alpha); }

  CFontTex* FontTex = nullptr;  // the cache owns it
  uint8_t Style = 0;
  int32_t FadeFrames = 0;
  int32_t FadeTick = 0;

 private:
  CTextGroupHold group_;
};
QM_TASK_FITS(CEachText);

class CText : public CMover {
 public:
  // No layout yet; a derived class lays itself out.
  CText();
  CText(int x, int y, int size, const char* text, uint8_t style, int layer, int fontKind);
  CText(int x, int y, int size, const std::string& text, uint8_t style, int layer, int fontKind);
  // Leaves the glyphs and their textures in place; Release takes everything.
  ~CText() override = default;

  // The fade-out, once SetFadeOut gave it a length; false when it has run out (the
  // glyphs stay at their last alpha).
  bool Update(const SKeyState& keys) override;

  void Setup(int x, int y, int size, const std::string& text, uint8_t style, int layer,
             int fontKind, int lineSpacing);
  // Centres each line, from glyph first on, on x = 320.
  void CenterLines(int first);
  // Every glyph left by half the text's width.
  void Recenter();
  // Every glyph; the text's own Pos stays.
  void MoveBy(float dx, float dy);
  void SetAlpha(int alpha);
  void SetColor(uint32_t color);
  void SetFadeOut(int frames) { FadeOutFrames = frames; }
  void SetScroll(uint8_t flag);
  void SetGlyphKind(int kind);
  // Frees the glyphs, their textures and this text: the caller must drop its pointer.
  void Release();

  // Glyphs laid out: every whole-text operation runs over slots 0 to GlyphCount() - 1.
  int GlyphCount() const { return Glyphs_; }

  CEachText* Glyphs[kTextMaxGlyphs] = {};
  int32_t TextLength = 0;  // bytes less two per mark-up unit
  int32_t Width = 0;       // of the widest line
  int32_t FadeOutTick = 0;
  int32_t FadeOutFrames = 0;
  int32_t LineSpacing = 0;
  int32_t LineCount = 1;
  int32_t CharSize = 0;

 private:
  int32_t Glyphs_ = 0;
  CTextGroupHold group_;
};
QM_TASK_FITS(CText);

// The low 16 bits of the group counter, which only grows: the id the next layout
// takes unless a live text or glyph, or the glyph cache, still holds it.
uint16_t PeekTextGroup();
