/*
 * Builds and animates the sprites drawn over the puzzle field. Static pieces take their position,
 * sheet cell, layer and screen kind from one shared helper; the status panel and the charge row
 * then correct their icons in Update from the current game state. Banners work on counters
 * instead: Setup loads the picture and starts a ramp, and Update counts the delay down before
 * moving scale and alpha. A band reuses that Update but has its own Setup with a fixed plate.
 */
#include "puzzle/status_pzl.h"

#include <climits>
#include <string>

#include "engine/texture.h"
#include "game/act_game.h"
#include "platform/log.h"
#include "puzzle/player_pzl.h"

namespace {

constexpr int kSheetTexture = 13;  // "stage"
constexpr int kPlateTexture = 1;   // "map"
constexpr int kFurnitureLayer = 9;
constexpr uint32_t kBandColor = 0x80202020;
constexpr int kIconsPerRow = 5;
constexpr float kCell = 32.0f;
// The icon sits at the panel frame's right end.
constexpr float kIconOffset = 112.0f;

struct SCell {
  float u, v, w, h;
};
constexpr SCell kFrameCell{0, 64, 128, 32};
// Indexed by the panel's Mode, so 0 to 2 are the valid values. The last cell is 48 high instead of
// 32.
constexpr SCell kModeCells[3] = {{160, 32, 32, 32}, {192, 32, 32, 32}, {224, 32, 32, 48}};
constexpr SCell kCursorCell{64, 32, 32, 32};
constexpr SCell kLabelCell{0, 32, 64, 32};
constexpr SCell kJemCell{128, 0, 32, 32};

// An opaque sprite of the stage sheet with a hit box of its own size.
void ShowCell(CMover& m, const SCell& cell) {
  m.Texture = GameTexture(kSheetTexture);
  m.SetUV(cell.u, cell.v);
  m.SetSize(cell.w, cell.h);
  m.HitRect = SHitRect{0, 0, static_cast<int32_t>(cell.w), static_cast<int32_t>(cell.h)};
}

void MakeFurniture(CMover& m, float x, float y, const SCell& cell) {
  m.SetPos(x, y);
  ShowCell(m, cell);
  m.Layer = kFurnitureLayer;
  m.SetColor(SColor(kOpaqueWhite));
  m.Kind = kKindScreen;
}

}  // namespace

CSomeText::CSomeText(int x, int y, float fromScaleX, float fromScaleY, float toScaleX,
                     float toScaleY, int layer, int texture, int alphaFrom, int alphaTo, int frames,
                     int delay) {
  Setup(x, y, fromScaleX, fromScaleY, toScaleX, toScaleY, layer, texture, alphaFrom, alphaTo,
        frames, delay);
}

CSomeText::~CSomeText() = default;

void CSomeText::Setup(int x, int y, float fromScaleX, float fromScaleY, float toScaleX,
                      float toScaleY, int layer, int texture, int alphaFrom, int alphaTo,
                      int frames, int delay) {
  Texture = GameTexture(texture);
  // A missing texture is logged and gives a picture of size 0 x 0; the ramp still starts and runs
  // on it.
  if (!Texture) qm::LogLine("banner: there is no texture " + std::to_string(texture));
  const float width = Texture ? static_cast<float>(Texture->GetImageWidth()) : 0.0f;
  const float height = Texture ? static_cast<float>(Texture->GetImageHeight()) : 0.0f;
  SetSize(width, height);
  SetPos(static_cast<float>(x), static_cast<float>(y));
  HitRect = SHitRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  StartRamp(fromScaleX, fromScaleY, toScaleX, toScaleY, layer, alphaFrom, alphaTo, frames, delay);
  // Update leaves alpha alone during the delay, so this 0 keeps the banner hidden until the ramp
  // begins.
  SetAlpha(0);
}

void CSomeText::StartRamp(float fromScaleX, float fromScaleY, float toScaleX, float toScaleY,
                          int layer, int alphaFrom, int alphaTo, int frames, int delay) {
  Kind = kKindScreen;
  Layer = layer;
  ScaleFrom = SVector2{fromScaleX, fromScaleY};
  ScaleTo = SVector2{toScaleX, toScaleY};
  // Applied at once, because Update does not touch the scale until the delay is over.
  Scale = ScaleFrom;
  Frames = frames;
  Tick = 0;
  AlphaFrom = alphaFrom;
  AlphaTo = alphaTo;
  Delay = delay;
  FreezeOnPause = 0;
}

bool CSomeText::Update(const SKeyState& /*keys*/) {
  if (Delay != 0) {
    // A negative delay never runs out.
    if (Delay != INT_MIN) --Delay;
    return true;
  }
  // Tick runs from 0 through Frames, so a ramp of 10 frames takes 11 updates. With Frames at 0 or
  // below nothing ramps: the scale stays at ScaleFrom and the alpha at 0.
  if (Frames > 0 && Tick <= Frames) {
    // The step per tick is a whole number, cut before it is multiplied. From 0 to 255 over 10
    // frames it is 25, so tick 9 gives 225; over 300 frames it is 0 and the alpha stays at
    // AlphaFrom until the last tick.
    int64_t alpha =
        static_cast<int64_t>((static_cast<int64_t>(AlphaTo) - AlphaFrom) / Frames) * Tick +
        AlphaFrom;
    const float t = static_cast<float>(Tick);
    const float n = static_cast<float>(Frames);
    Scale = SVector2{ScaleFrom.x + t * (ScaleTo.x - ScaleFrom.x) / n,
                     ScaleFrom.y + t * (ScaleTo.y - ScaleFrom.y) / n};
    // The last tick takes the exact targets, which makes up for the cut alpha step (225 jumps to
    // 255) and for float rounding in the scale.
    if (Tick == Frames) {
      Scale = ScaleTo;
      alpha = AlphaTo;
    }
    // A value outside 0 to 255 is skipped, not clamped, so the previous alpha stays.
    if (alpha >= 0 && alpha <= 255) SetAlpha(static_cast<int>(alpha));
    ++Tick;
  }
  return true;
}

CTextBack::CTextBack(int x, int y, float fromScaleX, float fromScaleY, float toScaleX,
                     float toScaleY, int layer, int texture, int alphaFrom, int alphaTo, int frames,
                     int delay)
    : CSomeText(x, y, fromScaleX, fromScaleY, toScaleX, toScaleY, layer, texture, alphaFrom,
                alphaTo, frames, delay) {
  // Setup is not virtual: the base constructor has already run the picture version, and this call
  // replaces its texture, size and hit box with the plate's. A restart must likewise go through a
  // CTextBack pointer.
  Setup(x, y, fromScaleX, fromScaleY, toScaleX, toScaleY, layer, texture, alphaFrom, alphaTo,
        frames, delay);
}

CTextBack::~CTextBack() = default;

void CTextBack::Setup(int x, int y, float fromScaleX, float fromScaleY, float toScaleX,
                      float toScaleY, int layer, int /*texture*/, int alphaFrom, int alphaTo,
                      int frames, int delay) {
  SetPos(static_cast<float>(x), static_cast<float>(y));
  StartRamp(fromScaleX, fromScaleY, toScaleX, toScaleY, layer, alphaFrom, alphaTo, frames, delay);
  Texture = GameTexture(kPlateTexture);
  SetSize(kCell, kCell);
  HitRect = SHitRect{0, 0, 32, 32};
  SetUV(0.0f, 48.0f);
  SetColor(SColor(kBandColor));
  // Must follow SetColor, whose value carries an alpha of its own; the ramp sets the alpha from
  // here on.
  SetAlpha(0);
}

CJem::CJem(int x, int y) {
  MakeFurniture(*this, static_cast<float>(x), static_cast<float>(y), kJemCell);
}

CJem::~CJem() = default;

CJemList::CJemList(CPlayerPZL* player, int x, int y) : Player(player) {
  MakeFurniture(*this, static_cast<float>(x), static_cast<float>(y), kLabelCell);
}

CJemList::~CJemList() = default;

bool CJemList::Update(const SKeyState& keys) {
  CMover::Update(keys);
  // No player, or a negative count, is treated as zero charges and empties the row.
  const int charges = Player && Player->BreakCharges > 0 ? Player->BreakCharges : 0;
  while (static_cast<int>(Icons.size()) < charges) {
    const int k = static_cast<int>(Icons.size());
    // Icon 7, for example, goes to column 2 of row 1: 64 right of the label and 64 below it.
    auto* icon = new CJem(static_cast<int>(Pos.x) + (k % kIconsPerRow) * 32,
                          static_cast<int>(Pos.y) + 32 + (k / kIconsPerRow) * 32);
    // A full pool shows fewer icons; the next tick tries again.
    if (!icon) break;
    Icons.push_back(icon);
  }
  // Icons leave from the end, so the remaining ones keep their grid places. An icon must not be
  // deleted elsewhere while its pointer is still in Icons.
  while (static_cast<int>(Icons.size()) > charges) {
    delete Icons.back();
    Icons.pop_back();
  }
  return true;
}

CStatusPZL::CStatusPZL(int x, int y, int mode) : Mode(mode) {
  MakeFurniture(*this, static_cast<float>(x), static_cast<float>(y), kFrameCell);
  Icon = new CMover();
  if (Icon)
    MakeFurniture(*Icon, static_cast<float>(x) + kIconOffset, static_cast<float>(y), kCursorCell);
}

CStatusPZL::~CStatusPZL() = default;

bool CStatusPZL::Update(const SKeyState& keys) {
  CMover::Update(keys);
  if (!Icon) return true;
  const float x = Pos.x + kIconOffset;
  // The range test also guards the table lookup below: a mode outside 0 to 2 shows the cursor
  // cell.
  if (g_game->CursorControl != 0 || Mode < 0 || Mode > 2) {
    ShowCell(*Icon, kCursorCell);
    Icon->SetPos(x, Pos.y);
    return true;
  }
  const SCell& cell = kModeCells[Mode];
  ShowCell(*Icon, cell);
  // The tall mode-2 icon keeps its foot level with the others.
  Icon->SetPos(x, Pos.y - (cell.h - kCell));
  return true;
}
