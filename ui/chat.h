// Conversation lines: CChat, a text revealed glyph by glyph with an optional window
// behind it (CChatWindow), and the event lines they are made from.
//
// An event line is one table line cut at "," (empty pieces dropped): the text, x, y,
// character size, layer, font kind, fade-in, reveal interval (also the line
// spacing), style, modal, auto-advance, window style, centring and the choice flag,
// then ";" and the picture part: texture index and fade-in. "ＮＬ" is an empty line;
// on a choice line the text holds the items, separated by "@".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/task.h"
#include "game/mover.h"
#include "ui/text.h"

enum EEventLineCell {
  kCellText = 0,
  kCellX,
  kCellY,
  kCellSize,
  kCellLayer,
  kCellFont,
  kCellFadeIn,
  kCellInterval,
  kCellStyle,
  kCellModal,
  kCellAutoAdvance,
  kCellWindow,
  kCellCenter,
  kCellChoice,
  kEventLineCells
};

// The cells of an event line; a line with fewer than all of them is logged once, and
// the missing ones read as 0 or empty.
std::vector<std::string> SplitEventLine(const std::string& line);
// A cell as the C library reads a number: 0 when missing or not a number.
int EventLineInt(const std::vector<std::string>& cells, int cell);
// Cell 0 as text: "ＮＬ" is the empty text.
std::string EventLineText(const std::vector<std::string>& cells);
// Cell 0 of a choice line as its items: cut at every "@" that is a character of its
// own (not the trail byte of 　, ァ or 機), empty items dropped.
std::vector<std::string> EventLineChoices(const std::vector<std::string>& cells);

inline constexpr int kChatWindowTexture = 1;
inline constexpr uint32_t kChatWindowColor = 0x80202020;
inline constexpr int kChatWindowLayer = 7;
inline constexpr int kChatWindowMargin = 10;

class CChatWindow : public CMover {
 public:
  // Covers (x - 10, y - 10) to (x + width + 10, y + height + 10). Styles: 0 clear,
  // 1 the dark box, 2 fading out to the right, 3 to the left, 4 a band across the
  // screen of a style 3 and a style 2 half; any other as 1.
  CChatWindow(float x, float y, int width, int height, int style);
  // Deleting a window leaves its halves; ReleaseParts takes them.
  ~CChatWindow() override = default;

  bool Update(const SKeyState& keys) override;
  void ReleaseParts();

  CChatWindow* Parts[2] = {};
};
QM_TASK_FITS(CChatWindow);

class CChat : public CText {
 public:
  // From an event line.
  explicit CChat(const std::string& line);
  // A line given directly (chapter cards, the staff roll): a style 1 window only when
  // window is set and the text is not empty. Not modal.
  CChat(int x, int y, int size, const std::string& text, uint8_t style, int layer, int fontKind,
        int fadeIn, int interval, int autoAdvance, uint8_t window);
  // The same, always with a window behind a text that is not empty.
  CChat(int x, int y, int size, const std::string& text, uint8_t style, int layer, int fontKind,
        int fadeIn, int interval, int autoAdvance);
  // The window is the owner's to release (Release does).
  ~CChat() override = default;

  // Moves by Vel, reveals the next glyph every Interval + 1 ticks (every tick while
  // button 4 is down), then the text's fade-out.
  bool Update(const SKeyState& keys) override;
  // The window with its halves, then the text: the caller must drop its pointer.
  void Release();

  int32_t FadeIn = 0;
  int32_t Interval = 0;
  int32_t Revealed = 0;
  CChatWindow* Window = nullptr;
  int32_t SinceReveal = 0;  // goes on counting after the last glyph
  uint8_t Modal = 0;
  int32_t AutoAdvance = 0;
  uint8_t Finished = 0;

 private:
  // Hides the glyphs and, when window is set, makes the window over the text box.
  void Begin(bool window, int windowStyle);
};
QM_TASK_FITS(CChat);
