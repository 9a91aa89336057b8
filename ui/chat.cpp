/*
 * Turns conversation event lines into text that appears glyph by glyph, with an optional box
 * behind it. The helpers split a line into cells and read numbers, text or choices from them.
 * CChat lays the text out through Setup, then Begin hides it and makes the box, so Setup and
 * Interval must come first. Update then reveals glyphs until Finished is set, and Release frees
 * the box and its parts.
 */
#include "ui/chat.h"

#include <algorithm>
#include <climits>

#include "engine/input.h"
#include "engine/table.h"
#include "game/buttons.h"
#include "game/record_values.h"
#include "platform/cp932.h"
#include "platform/log.h"

namespace {

// The empty conversation line.
const char kEmptyLineText[] = "ＮＬ";

// The largest glyph the 640 x 480 screen can show whole. A line asking for more gets
// this: a bigger one only costs time and memory and shows nothing more.
constexpr int kMaxLineGlyphSize = 480;

// The sum is made in 64 bits, so INT32_MAX plus 1 stays INT32_MAX instead of overflowing.
int32_t SaturatingAdd(int32_t v, int32_t d) {
  const int64_t sum = static_cast<int64_t>(v) + d;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace

// A short line is only logged; the cells come back unpadded, so readers must allow for missing
// ones.
std::vector<std::string> SplitEventLine(const std::string& line) {
  std::vector<std::string> cells = Split(line, ",");
  if (cells.size() < kEventLineCells) {
    qm::LogLine("conversation: an event line of " + std::to_string(cells.size()) + " cells (" +
                std::to_string(kEventLineCells) + " expected); the rest read as 0: " + line);
  }
  return cells;
}

int EventLineInt(const std::vector<std::string>& cells, int cell) {
  return record_values::IntAt(cells, static_cast<size_t>(cell));
}

std::string EventLineText(const std::vector<std::string>& cells) {
  const std::string& text = record_values::At(cells, kCellText);
  return text == kEmptyLineText ? std::string() : text;
}

std::vector<std::string> EventLineChoices(const std::vector<std::string>& cells) {
  const std::string& text = record_values::At(cells, kCellText);
  std::vector<std::string> items;
  std::string item;
  for (size_t at = 0; at < text.size();) {
    // Steps by whole characters, because the second byte of a CP932 character can equal '@' and
    // must not split the text. Empty items are dropped: "A@@B" gives "A" and "B".
    const size_t length = qm::Cp932CharLength(text, at);
    if (length == 1 && text[at] == '@') {
      if (!item.empty()) items.push_back(std::move(item));
      item.clear();
    } else {
      item.append(text, at, length);
    }
    at += length;
  }
  if (!item.empty()) items.push_back(std::move(item));
  return items;
}

CChatWindow::CChatWindow(float x, float y, int width, int height, int style) {
  const float boxWidth = static_cast<float>(width) + 2.0f * kChatWindowMargin;
  const float boxHeight = static_cast<float>(height) + 2.0f * kChatWindowMargin;
  Texture = GameTexture(kChatWindowTexture);
  SetSize(32.0f, 32.0f);
  HitRect = SHitRect{0, 0, 32, 32};
  Scale = SVector2{boxWidth / 32.0f, boxHeight / 32.0f};
  // The sprite scales about its centre; this puts its scaled corners on the box.
  SetPos(x + (Scale.x - 1.0f) * 16.0f - kChatWindowMargin,
         y + (Scale.y - 1.0f) * 16.0f - kChatWindowMargin);
  Kind = kKindScreen;
  Scroll = 0;
  SetUV(0.0f, 48.0f);
  Layer = kChatWindowLayer;
  SetColor(SColor(kChatWindowColor));
  // Drops the top byte, the alpha, and keeps the colour, so a box fading towards these corners
  // does not change hue.
  const SColor clear(kChatWindowColor & 0x00FFFFFFu);
  switch (style) {
    case 0:
      SetColor(clear);
      break;
    case 2:
      VertexColor[1] = VertexColor[3] = clear;
      break;
    case 3:
      VertexColor[0] = VertexColor[2] = clear;
      break;
    case 4:
      // Style 4 ignores x and width and draws two fixed halves, while its own sprite turns fully
      // transparent. The halves use styles 3 and 2, which make no parts, so the nesting stops
      // here.
      Parts[0] = new CChatWindow(0.0f, y, 300, height, 3);
      Parts[1] = new CChatWindow(320.0f, y, 300, height, 2);
      SetColor(SColor(0u));
      break;
    default:
      break;
  }
}

bool CChatWindow::Update(const SKeyState& /*keys*/) { return true; }

// Must run before the window is deleted, as CChat::Release does. Clearing the pointers makes a
// second call harmless.
void CChatWindow::ReleaseParts() {
  for (CChatWindow*& part : Parts) {
    delete part;
    part = nullptr;
  }
}

CChat::CChat(const std::string& line) {
  const std::vector<std::string> cells = SplitEventLine(line);
  auto cell = [&](int i) { return EventLineInt(cells, i); };
  const std::string text = EventLineText(cells);
  int size = cell(kCellSize);
  if (size > kMaxLineGlyphSize) {
    qm::LogLine("conversation: glyphs of " + std::to_string(size) + " pixels shown at " +
                std::to_string(kMaxLineGlyphSize) + ": " + line);
    size = kMaxLineGlyphSize;
  }
  // Any nonzero style cell counts as 1.
  Setup(cell(kCellX), cell(kCellY), size, text, cell(kCellStyle) != 0 ? 1 : 0, cell(kCellLayer),
        cell(kCellFont), cell(kCellInterval));
  FadeIn = cell(kCellFadeIn);
  Interval = cell(kCellInterval);
  Modal = cell(kCellModal) != 0 ? 1 : 0;
  AutoAdvance = cell(kCellAutoAdvance);
  if (cell(kCellCenter) != 0) CenterLines(0);
  // Text under two bytes, including the empty conversation line, gets no box.
  Begin(text.size() >= 2, cell(kCellWindow));
}

CChat::CChat(int x, int y, int size, const std::string& text, uint8_t style, int layer,
             int fontKind, int fadeIn, int interval, int autoAdvance, uint8_t window) {
  Setup(x, y, size, text, style, layer, fontKind, 0);
  FadeIn = fadeIn;
  Interval = interval;
  AutoAdvance = autoAdvance;
  // Here window only switches the box on or off; its style is 1, the plain box with no cleared
  // corners.
  Begin(window != 0 && text.size() >= 2, 1);
}

CChat::CChat(int x, int y, int size, const std::string& text, uint8_t style, int layer,
             int fontKind, int fadeIn, int interval, int autoAdvance)
    : CChat(x, y, size, text, style, layer, fontKind, fadeIn, interval, autoAdvance, 1) {}

void CChat::Begin(bool window, int windowStyle) {
  Revealed = 0;
  CText::SetAlpha(0);
  // Starting at Interval, not above it, makes the first glyph wait for the second Update unless Z
  // is pressed.
  SinceReveal = Interval;
  if (window) {
    // Three lines of size 24 with an Interval of 4 give 72 + 8 = 80 pixels. The 64-bit sum is
    // clamped before it narrows to int.
    const int64_t height =
        static_cast<int64_t>(CharSize) * LineCount + static_cast<int64_t>(LineCount - 1) * Interval;
    Window = new CChatWindow(Pos.x, Pos.y, Width,
                             static_cast<int>(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX)),
                             windowStyle);
  }
  Finished = 0;
}

bool CChat::Update(const SKeyState& keys) {
  Pos.x += Vel.x;
  Pos.y += Vel.y;
  MoveBy(Vel.x, Vel.y);
  const int count = GlyphCount();
  // Z lifts the counter just past Interval, so holding it reveals one glyph per update, not the
  // whole text at once.
  if (PressedOrHeld(keys, KEY_Z) && Revealed < count) SinceReveal = SaturatingAdd(Interval, 1);
  if (SinceReveal > Interval && Revealed < count) {
    // The counter is back at 1 by the end of this update, so without Z an Interval of 3 reveals a
    // glyph every fourth update.
    SinceReveal = 0;
    // An empty glyph slot still takes its turn in the count.
    if (Glyphs[Revealed]) Glyphs[Revealed]->SetFadeIn(FadeIn);
    ++Revealed;
  }
  SinceReveal = SaturatingAdd(SinceReveal, 1);
  // Text with no glyphs finishes on the first update; otherwise this is set as the last glyph
  // begins its fade.
  if (Revealed >= count) Finished = 1;
  return CText::Update(keys);
}

void CChat::Release() {
  if (Window) {
    Window->ReleaseParts();
    delete Window;
    Window = nullptr;
  }
  CText::Release();
}
