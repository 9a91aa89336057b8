/*
 * Builds puzzle objects from record lines and runs the blocks among them tick by tick. Init fills
 * the fields, then lets kind, charge and role override the look. Move counts the pad cooldown
 * down, then gives a block either one tick of its warp or one call of Step, which shifts it an
 * axis at a time while WalkAxis and TouchTile react to what it meets. The player's push calls Step
 * too, after setting Moving, StepCounter, Vel and Direction. A StepCounter of kStepFrames means
 * rest on the grid; warps, hole filling and the start of an arrow slide wait for it.
 */
#include "puzzle/item.h"

#include <string>
#include <utility>

#include "engine/input.h"
#include "engine/texture.h"
#include "game/act_game.h"
#include "game/effect.h"
#include "platform/log.h"
#include "platform/numbers.h"
#include "puzzle/item_record.h"
#include "puzzle/light.h"
#include "puzzle/player_pzl.h"

using item_record::kTenTicks;
using item_record::kTwinkle;

namespace {

constexpr int kItemRecordLines = kItemLineDirection + 1;
constexpr int kStageTexture = 13;
constexpr float kTallSprite = 48.0f;
// The glow made where a block warps or sinks into a hole.
constexpr float kGlowR = 1.0f;
constexpr float kGlowG = 200.0f / 255.0f;
constexpr float kGlowB = 200.0f / 255.0f;

void GlowAt(const CMover* m) {
  new CEffect(m->CenterX(), m->CenterY(), 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.1f, 0.0f, kGlowR, kGlowG,
              kGlowB, 1.0f);
}

void PlaySound(int n) {
  if (g_game) g_game->PlaySE(g_game->SoundEffect(n));
}

}  // namespace

CItem::CItem() = default;

CItem::CItem(std::vector<std::string> record, int x, int y, SVector3* scroll, float targetX,
             float targetY, uint32_t color, std::vector<std::string> lines) {
  // Init has to come first: it clears PendingEvent, so a conversation announced before it would be
  // lost.
  Init(std::move(record), x, y, scroll);
  Target = SVector2{targetX, targetY};
  SetColor(SColor(color));
  EventLines = std::move(lines);
  PendingEvent = EventLines.empty() ? 0 : 1;
}

CItem::CItem(std::vector<std::string> record, int x, int y, SVector3* view) {
  Init(std::move(record), x, y, view);
}

CItem::~CItem() = default;

void CItem::Init(std::vector<std::string> record, int x, int y, SVector3* scroll) {
  using item_record::FloatOf;
  using item_record::IntOf;
  Name = record_values::At(record, kItemLineName);
  if (static_cast<int>(record.size()) < kItemRecordLines) {
    qm::LogLine("item record \"" + Name + "\" has " + std::to_string(record.size()) + " lines of " +
                std::to_string(kItemRecordLines) + "; the missing ones read as 0");
  }
  Score = IntOf(record, kItemLineScore);
  Charge = IntOf(record, kItemLineCharge);
  Explosive = IntOf(record, kItemLineExplosive);
  Role = IntOf(record, kItemLineRole);
  SetSize(FloatOf(record, kItemLineSize, 0), FloatOf(record, kItemLineSize, 1));
  HitRect = {IntOf(record, kItemLineHitRect, 0), IntOf(record, kItemLineHitRect, 1),
             IntOf(record, kItemLineHitRect, 2), IntOf(record, kItemLineHitRect, 3)};
  Radius = FloatOf(record, kItemLineRadius);
  Texture = item_record::TextureOf(IntOf(record, kItemLineTexture), "item " + Name);
  const int cell = IntOf(record, kItemLineCell);
  Kind = IntOf(record, kItemLineKind);
  Direction = IntOf(record, kItemLineDirection);

  HP = 1;
  ItemScroll = scroll;
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  // Stands at (x, y), drawn there minus the scroll.
  auto place = [&](float px, float py) {
    SetPos(px, py);
    if (ItemScroll) DrawPos = SVector2{px - ItemScroll->x, py - ItemScroll->y};
  };
  place(fx, fy);
  SetVel(0.0f, 0.0f);
  SetAcc(0.0f, 0.0f);
  Layer = Kind == kKindBlock ? 2 : 1;

  // The cell is cut with the record's size, before the tall sprites below change it. A sheet 512
  // wide with 32 x 32 cells has 16 columns, so cell 35 starts at (96, 64). A missing texture
  // counts as width 0 and gives one column, which keeps the division valid.
  const float sheetWidth = Texture ? static_cast<float>(Texture->GetWidth()) : 0.0f;
  const int columns = item_record::SheetColumns(sheetWidth, Size.x);
  SetUV(static_cast<float>(cell % columns) * Size.x, static_cast<float>(cell / columns) * Size.y);

  Attracted = 0;
  IsItem = 1;
  PendingEvent = 0;
  Anim.reset();
  Animated = 0;
  Light = nullptr;

  // A tall sprite stands with its lower 32 pixels on the tile.
  if (Kind == kKindWarp) {
    SetSize(32.0f, kTallSprite);
    Anim = std::make_unique<CAnimation>(0, 48, true, false, 4, kTenTicks, 4);
    Animated = 1;
    Light = new CLight(x, y);
  }
  if (Kind == kKindSwitch) {
    SetSize(32.0f, kTallSprite);
    Anim = std::make_unique<CAnimation>(0, 52, true, false, 4, kTenTicks, 4);
    Animated = 1;
  }
  // The sprite rises 16 pixels and the box sits 16 lower inside it, so the box still covers the
  // tile: for y = 64 the sprite starts at 48 and the box spans 64 to 96.
  if (Kind == kKindItem && Charge == 1) {
    SetSize(32.0f, kTallSprite);
    place(fx, fy - 16.0f);
    HitRect = {0, 16, 32, 48};
    Anim = std::make_unique<CAnimation>(0, 64, true, false, 4, kTenTicks, 4);
    Animated = 1;
    Additive = 1;
  }
  // Comes after the charge case and replaces its animation when an item matches both. The place
  // call starts from fy again, so the rise stays 16 pixels instead of adding up to 32.
  if (Kind == kKindItem && Role == kRoleSpecial) {
    SetSize(32.0f, kTallSprite);
    place(fx, fy - 16.0f);
    HitRect = {0, 16, 32, 48};
    Anim = std::make_unique<CAnimation>(0, 38, true, false, 6, kTwinkle, 6);
    Animated = 1;
    Additive = 1;
    StateFlag = 0;
    Texture = GameTexture(0);
    Direction = 0;
    HP = 1;
    Layer = 2;
    SetUV(192.0f, 96.0f);
    IsItem = 1;
    PendingEvent = 0;
  }
  ArrowUnder = nullptr;
  PadCooldown = 0;
}

bool CItem::Update(const SKeyState&) {
  if (Anim && Animated) Anim->Apply(this);
  if (HP < 1) return false;
  return !IsOut(5);
}

// No position counts as out, so Update's result hangs on HP alone.
bool CItem::IsOut(int) const { return false; }

void CItem::Attract(CMover* mover) {
  Attracted = 1;
  Attractor = mover;
}

void CItem::Move(const SKeyState&) {
  // Counted before the kind test because the cooldown belongs to warp pads, which are not blocks.
  if (PadCooldown > 0) --PadCooldown;
  if (Kind != kKindBlock) return;
  // A warping block skips Step, so nothing it overlaps can stop or turn it meanwhile. The counter
  // runs from 60 down to 1, and the sound and glow belong to the first of these ticks.
  if (Warping && WarpCounter > 0) {
    if (WarpCounter == kWarpFrames) {
      PlaySound(11);
      StateFlag = 1;
      GlowAt(this);
    }
    WarpSqueeze();
    if (--WarpCounter == 0) {
      StateFlag = 0;
      Warping = 0;
      Scale = SVector2{1.0f, 1.0f};
    }
    return;
  }
  Warping = 0;
  Step();
}

// Counts first and moves afterwards: sixteen calls of 2 pixels cover a tile, and the sixteenth
// moves with StepCounter already at 16, which lets TouchTile act on the tile reached. The call
// after that clears Moving and the velocity.
bool CItem::Step() {
  bool hit = false;
  if (OnArrow && ArrowUnder && StepCounter == kStepFrames) {
    // IsBlockedAhead pulls the block back by Vel and looks along Direction, so the velocity is
    // cleared and the arrow's direction taken before it is asked.
    SetVel(0.0f, 0.0f);
    Direction = ArrowUnder->Direction;
    if (!IsBlockedAhead()) {
      Moving = 1;
      StepCounter = 0;
      const SVector2 v = AheadOffset(Direction, 2.0f);
      SetVel(v.x, v.y);
    }
  }
  if (Moving && StepCounter < kStepFrames) {
    // One slide sound per tile, on the step's second tick.
    if (StepCounter == 1) PlaySound(15);
    ++StepCounter;
  } else {
    Moving = 0;
    SetVel(0.0f, 0.0f);
  }
  PrevPos = Pos;
  // Either walk below may set these again. If neither meets an arrow, ArrowUnder is dropped, so no
  // old pointer outlives the tick.
  OnArrow = 0;
  OnSwitch = 0;
  Pos.x += Vel.x;
  WalkAxis(true, hit);
  Pos.y += Vel.y;
  WalkAxis(false, hit);
  if (!OnArrow) ArrowUnder = nullptr;
  SetPos(Pos.x, Pos.y);
  return hit;
}

void CItem::WalkAxis(bool horizontal, bool& hit) {
  float& p = horizontal ? Pos.x : Pos.y;
  float& v = horizontal ? Vel.x : Vel.y;
  WalkMovers([&](CMover* m) {
    if (m == this) return true;
    // A hole stops just the blocks whose Explosive is 1; others move over it and fill it in
    // TouchTile.
    const bool obstacle = m->Kind == kKindWall || m->Kind == kKindBlock || m->Kind == kKindItem ||
                          (m->Kind == kKindHole && Explosive == 1);
    if (obstacle && HitRectWith(m)) {
      EndStep();
      SnapAgainst(m, horizontal);
      hit = true;
      return false;
    }
    if (m->Kind == kKindArrow && HitRectMoved(m, 8.0f, DirectionAngle(Direction))) {
      if (auto* arrow = dynamic_cast<CItem*>(m)) {
        ArrowUnder = arrow;
        OnArrow = 1;
        // An arrow pointing against the block turns it away. Here v refers into Vel, so the
        // position must be taken back before SetVel clears it.
        if (IsOppositeDirection(arrow->Direction, Direction)) {
          ArrowUnder = nullptr;
          OnArrow = 0;
          EndStep();
          p -= v;
          SetVel(0.0f, 0.0f);
          hit = true;
        }
      }
    }
    TouchTile(m);
    return true;
  });
}

bool CItem::IsBlockedAhead() {
  // A block off the arrows or in the middle of a step is not examined; Step finds its obstacles by
  // moving into them.
  if (!OnArrow || StepCounter != kStepFrames) return false;
  bool blocked = false;
  WalkMovers([&](CMover* m) {
    if (m == this) return true;
    if ((m->Kind == kKindWall || m->Kind == kKindBlock || m->Kind == kKindPlayer) &&
        HitRectMoved(m, 8.0f, DirectionAngle(Direction))) {
      Moving = 0;
      StepCounter = kStepFrames;
      SetPos(Pos.x - Vel.x, Pos.y - Vel.y);
      SetVel(0.0f, 0.0f);
      blocked = true;
      return false;
    }
    return true;
  });
  return blocked;
}

void CItem::TouchTile(CMover* object) {
  if (!object || object == this) return;
  if (object->Kind == kKindWarp && HitRectWith(object) && StepCounter == kStepFrames) {
    auto* pad = dynamic_cast<CItem*>(object);
    if (pad &&
        !CPlayerPZL::FindAt(qm::TruncSaturating(pad->Target.x), qm::TruncSaturating(pad->Target.y),
                            kKindBlock) &&
        pad->PadCooldown == 0) {
      // The top of the hit box is subtracted so that the box, not the sprite, lands on the tile:
      // target (5, 3) with a top of 16 gives (160, 80).
      WarpTarget = SVector2{kTilePixels * pad->Target.x,
                            kTilePixels * pad->Target.y - static_cast<float>(HitRect.top)};
      Warping = 1;
      WarpCounter = kWarpFrames;
      pad->PadCooldown = 32;
      return;
    }
  }
  if (object->Kind == kKindSwitch && HitRectWith(object)) OnSwitch = 1;
  // Once both are floor, Move no longer steps the block and the hole no longer stops the player.
  // The block's layer drops from 2 to 1.
  if (object->Kind == kKindHole && HitRectWith(object) && StepCounter == kStepFrames) {
    // Block and hole sink into one floor tile.
    Kind = kKindFloor;
    SetAlpha(225);
    Texture = GameTexture(kStageTexture);
    SetSize(32.0f, 32.0f);
    SetUV(32.0f, 0.0f);
    if (Layer > 0) --Layer;
    object->Kind = kKindFloor;
    PlaySound(4);
    GlowAt(this);
  }
}
