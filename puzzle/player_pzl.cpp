/*
 * Drives the puzzle player. Move handles a warp, the conversation, the step and its contacts in
 * that order; Update handles the picture, pickups and the break button. Both stop early while
 * Held() is true or a conversation is busy. A step starts from the keys or an arrow floor and
 * shifts one axis at a time: WalkAxis pushes blocks through their own Step and stops at walls and
 * holes, and TouchTile starts warps and item conversations. StepCounter links the two halves,
 * since pickups wait until it stands at kStepFrames.
 */
#include "puzzle/player_pzl.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/input.h"
#include "engine/task.h"
#include "game/act_game.h"
#include "game/buttons.h"
#include "game/effect.h"
#include "platform/log.h"
#include "platform/numbers.h"
#include "puzzle/item.h"
#include "puzzle/item_record.h"

// Static, so it carries over from one player to the next. The starting 0 matches no facing, so the
// first animated update begins at tick 0.
int32_t CPlayerPZL::LastFacing = 0;
int32_t CPlayerPZL::AuraTick = 0;

using item_record::kWalkTicks;

namespace {

// Player.bin lines of the puzzle player.
enum : size_t {
  kLineName = 1,
  kLineHP = 2,
  kLineSize = 3,
  kLineAnimBase = 4,
  kLineHitRect = 5,
  kLineRadius = 6,
  kLineTexture = 8,
  kLineVelocity = 10,
};

constexpr uint32_t kBackdropGrey = 0xFFC0C0C0;
constexpr float kAttractRadius = 60.0f;
constexpr int kAuraEvery = 10;
constexpr int kAuraTexture = 47;
constexpr int32_t kBreakFreeze = 16;
// The puzzle buttons: Z breaks, S turns in place.
constexpr int kButtonBreak = KEY_Z;
constexpr int kButtonTurn = KEY_S;

}  // namespace

SVector2 TileToPos(int x, int y) {
  return {static_cast<float>(x) * kTilePixels, static_cast<float>(y) * kTilePixels};
}

SVector2 TileToPosOffset(int x, int y, float dx, float dy) {
  SVector2 p = TileToPos(x, y);
  return {p.x + dx, p.y + dy};
}

void CPlayerPZL::ClearState() {
  Frozen = 0;
  KeepPicture = 0;
  TalkCooldown = 0;
  FreezeCountdown = 0;
  Holds = 0;
  Ghost = 0;
  ArrowUnder = nullptr;
  ChoiceMenu = nullptr;
  SpecialTaken = 0;
  Aura = 0;
  EffectDelay = 0;
  TileUnder = nullptr;
  Chat = nullptr;
  Picture = nullptr;
}

CPlayerPZL::CPlayerPZL(std::vector<std::string> record) {
  using item_record::FloatOf;
  using item_record::IntOf;
  if (record.size() <= kLineVelocity) {
    qm::LogLine("puzzle player record \"" + record_values::At(record, kLineName) + "\" has " +
                std::to_string(record.size()) + " lines of " + std::to_string(kLineVelocity + 1) +
                "; the missing ones read as 0");
  }
  Name = record_values::At(record, kLineName);
  HP = IntOf(record, kLineHP);
  SetSize(FloatOf(record, kLineSize, 0), FloatOf(record, kLineSize, 1));
  // The facings take the cells 4 and 8 above it.
  AnimBase = std::min(IntOf(record, kLineAnimBase), INT32_MAX - 8);
  HitRect = {IntOf(record, kLineHitRect, 0), IntOf(record, kLineHitRect, 1),
             IntOf(record, kLineHitRect, 2), IntOf(record, kLineHitRect, 3)};
  Radius = FloatOf(record, kLineRadius);
  // The facing animation draws from texture 0 from the first update on.
  Texture = item_record::TextureOf(IntOf(record, kLineTexture), "puzzle player " + Name);
  Vel.x = FloatOf(record, kLineVelocity);

  ScrollOffset = SVector3{};
  Direction = kDirUp;
  Kind = kKindPlayer;
  SetColor(SColor(kOpaqueWhite));
  SetUV(0.0f, 0.0f);
  Layer = 3;
  Anim = std::make_unique<CAnimation>(0, AnimBase, true, false, 4, kWalkTicks, 4);
  Radius = 10.0f;
  if (g_game) g_game->ScreenColor = kBackdropGrey;
  // Counted on a sheet 512 wide. With 32 x 48 cells that makes 16 columns, so an AnimBase of 20
  // starts at (128, 48).
  const int columns = item_record::SheetColumns(512.0f, Size.x);
  SetUV(static_cast<float>(AnimBase % columns) * Size.x,
        static_cast<float>(AnimBase / columns) * Size.y);
  ClearState();
}

// No animation is created without a record, so Update's facing code does not run and the picture
// stays at texel (96, 0).
CPlayerPZL::CPlayerPZL() {
  Texture = GameTexture(13);
  SetPos(24.0f, 24.0f);
  SetSize(32.0f, 32.0f);
  Direction = kDirUp;
  HitRect = {0, 0, 32, 32};
  Kind = kKindPlayer;
  SetColor(SColor(kOpaqueWhite));
  SetUV(96.0f, 0.0f);
  Layer = 3;
  BreakCharges = 10;
  if (g_game) g_game->ScreenColor = kBackdropGrey;
  ClearState();
}

// Move turns the trail on in the tick that takes the counter from 60 to 59, so a counter still at
// 60 means this warp has no trail to clear.
CPlayerPZL::~CPlayerPZL() {
  // A warp cut short by the end of its stage takes its afterimage trail with it.
  if (Warping && WarpCounter > 0 && WarpCounter < kWarpFrames && g_game) g_game->Trail = 0;
}

// Positions are compared exactly, so a block halfway through a step or a sprite standing 16 pixels
// above its tile is not found. Gives the first match in list order, or null.
CMover* CPlayerPZL::FindAt(int x, int y, int32_t kind) {
  const SVector2 at = TileToPos(x, y);
  CMover* found = nullptr;
  WalkMovers([&](CMover* m) {
    if (m->Kind == kind && m->Pos.x == at.x && m->Pos.y == at.y) {
      found = m;
      return false;
    }
    return true;
  });
  return found;
}

void CPlayerPZL::Move(const SKeyState& keys) {
  if (Warping && WarpCounter > 0) {
    // Thirty frames of 8.5 come to 255; the middle of the warp starts the same count with the sign
    // turned.
    if (WarpCounter == kWarpFrames) {
      g_game->PlaySE(g_game->SoundEffect(11));
      g_game->WhiteFadeCounter = 0;
      g_game->WhiteFadeFrames = 30;
      g_game->WhiteFadeStep = 8.5f;
      g_game->Trail = 1;
    }
    WarpSqueeze();
    // WarpSqueeze has put the player on the target in this same tick.
    if (WarpCounter == 30) {
      g_game->WhiteFadeCounter = 0;
      g_game->WhiteFadeFrames = 30;
      g_game->WhiteFadeStep = -8.5f;
    }
    if (--WarpCounter == 0) {
      Warping = 0;
      Frozen = 0;
      g_game->Trail = 0;
      // Sixty steps of a thirtieth leave a float crumb; the sprite is whole again.
      Scale = SVector2{1.0f, 1.0f};
    }
  } else {
    Warping = 0;
  }
  if (Held()) return;
  SetVel(0.0f, 0.0f);

  // A choice can change the stage from inside the driver, destroying this player.
  CTaskList* tasks = GameTaskList();
  const uint64_t generation = tasks ? tasks->Generation() : 0;
  const bool busy = UpdateConversation(keys);
  // This object may be gone by now, so the list and its generation sit in locals and no member is
  // read until the generation proves unchanged.
  if (tasks && tasks->Generation() != generation) return;
  if (busy) return;

  // An arrow floor starts the next step before the keys are read, so the player slides on without
  // any input.
  if (OnArrow && ArrowUnder && StepCounter == kStepFrames) {
    Direction = ArrowUnder->Direction;
    Moving = 1;
    StepCounter = 0;
  }
  if (Moving && StepCounter < kStepFrames) {
    ++StepCounter;
    SVector2 v = AheadOffset(Direction, 2.0f);
    // A ghost counts two and moves 4 pixels a tick, so eight ticks cover the same 32 pixels as
    // sixteen ordinary ones.
    if (Ghost) {
      ++StepCounter;
      v = SVector2{v.x * 2.0f, v.y * 2.0f};
    }
    SetVel(v.x, v.y);
  } else {
    Moving = 0;
    bool pressed = false;
    if (PressedOrHeld(keys, KEY_RIGHT)) {
      Direction = kDirRight;
      pressed = true;
    } else if (PressedOrHeld(keys, KEY_LEFT)) {
      Direction = kDirLeft;
      pressed = true;
    }
    // Tested after right and left, so up or down wins when both axes are pressed and no step runs
    // diagonally.
    if (PressedOrHeld(keys, KEY_UP)) {
      Direction = kDirUp;
      pressed = true;
    } else if (PressedOrHeld(keys, KEY_DOWN)) {
      Direction = kDirDown;
      pressed = true;
    }
    if (pressed) {
      // The velocity is still zero in this tick, so the step moves from the next one on. With the
      // turn button held just the facing changes, and the counter stays at 0 instead of 16.
      if (!PressedOrHeld(keys, kButtonTurn)) Moving = 1;
      StepCounter = 0;
    }
  }

  PrevPos = Pos;
  // The walks set these again from what the player overlaps now, and a pointer whose flag stays 0
  // is dropped below. A ghost skips the walks, so it passes through walls and touches no tile.
  OnArrow = 0;
  OnSwitch = 0;
  OnPad = 0;
  Pos.x += Vel.x;
  if (!Ghost) WalkAxis(true);
  Pos.y += Vel.y;
  if (!Ghost) WalkAxis(false);
  if (!OnArrow) ArrowUnder = nullptr;
  if (!OnSwitch && !OnPad) TileUnder = nullptr;
  SetPos(Pos.x, Pos.y);
}

void CPlayerPZL::WalkAxis(bool horizontal) {
  float& p = horizontal ? Pos.x : Pos.y;
  float& v = horizontal ? Vel.x : Vel.y;
  WalkMovers([&](CMover* m) {
    if (m->Kind == kKindBlock && HitRectWith(m)) {
      if (auto* block = dynamic_cast<CItem*>(m)) {
        const bool blocked = block->IsBlockedAhead();
        if (!block->Moving) {
          // A block in the middle of its warp cannot be pushed: it would step on from
          // its target and come to rest off the grid.
          if (blocked || block->Warping) {
            EndStep();
            p -= v;
            v = 0.0f;
            return false;
          }
          // The block takes its first 2 pixels at once, inside the player's walk, so both have
          // moved alike when the tick ends. If that Step hits something, the player ends its step
          // flush against the block.
          block->Moving = 1;
          block->StepCounter = 0;
          (horizontal ? block->Vel.x : block->Vel.y) = v;
          block->Direction = Direction;
          if (block->Step()) {
            EndStep();
            SnapAgainst(block, horizontal);
            return false;
          }
        }
      }
    } else if ((m->Kind == kKindWall || m->Kind == kKindHole) && HitRectWith(m)) {
      EndStep();
      SnapAgainst(m, horizontal);
      return false;
    } else if (m->Kind == kKindArrow && HitRectWith(m)) {
      if (auto* arrow = dynamic_cast<CItem*>(m)) {
        ArrowUnder = arrow;
        OnArrow = 1;
      }
    }
    TouchTile(m);
    return true;
  });
}

void CPlayerPZL::TouchTile(CMover* object) {
  if (!object || object == this) return;
  // OnPad and TileUnder follow the overlap alone; a warp also needs a finished step, a target
  // without a block and a pad that has cooled down. Both axis walks can get here in one tick, and
  // the cooldown set by the first keeps the second from starting the warp again.
  if (object->Kind == kKindWarp && HitRectWith(object)) {
    TileUnder = object;
    OnPad = 1;
    auto* pad = dynamic_cast<CItem*>(object);
    if (pad && StepCounter == kStepFrames &&
        !FindAt(qm::TruncSaturating(pad->Target.x), qm::TruncSaturating(pad->Target.y),
                kKindBlock) &&
        pad->PadCooldown == 0) {
      WarpTarget = SVector2{kTilePixels * pad->Target.x,
                            kTilePixels * pad->Target.y - static_cast<float>(HitRect.top)};
      Warping = 1;
      Frozen = 1;
      WarpCounter = kWarpFrames;
      pad->PadCooldown = 16;
      return;
    }
  }
  if (object->Kind == kKindSwitch && HitRectWith(object)) {
    TileUnder = object;
    OnSwitch = 1;
  }
  // A turn in place leaves the counter at 0, so that value counts as standing still too.
  if (object->IsItem && HitRectWith(object) && (StepCounter == kStepFrames || StepCounter == 0) &&
      !Chat) {
    auto* item = dynamic_cast<CItem*>(object);
    if (item && item->PendingEvent) {
      // Cleared before EventsEnabled is tested, so the first contact uses the conversation up even
      // while events are off.
      item->PendingEvent = 0;
      if (g_game->EventsEnabled) {
        EventLines = item->EventLines;
        ShowEventLine(0);
      }
    }
  }
}

bool CPlayerPZL::Update(const SKeyState& keys) {
  if (Aura && !Ghost) {
    if (AuraTick % kAuraEvery == 0) new CEffect(this, kAuraTexture, 0, 0, 256, 256, 16.0f, 0.0f);
    ++AuraTick;
  }
  if (Anim) {
    if (!Ghost) {
      // A new facing begins at its first frame. Right and left share the cells from AnimBase + 4,
      // with left mirrored.
      if (Direction != LastFacing) Anim->Tick = 0;
      LastFacing = Direction;
      switch (Direction) {
        case kDirRight:
          Anim->First = AnimBase + 4;
          Mirror = 0;
          break;
        case kDirLeft:
          Anim->First = AnimBase + 4;
          Mirror = 1;
          break;
        case kDirUp:
          Anim->First = AnimBase + 8;
          Mirror = 0;
          break;
        case kDirDown:
          Anim->First = AnimBase;
          Mirror = 0;
          break;
        default:
          break;
      }
    }
    Anim->Apply(this);
  }
  // Counted ahead of the Held() test, so the return there cannot keep the freeze from running out.
  if (FreezeCountdown > 0 && --FreezeCountdown == 0) Frozen = 0;

  if (Held()) return true;
  CTaskList* tasks = GameTaskList();
  const uint64_t generation = tasks ? tasks->Generation() : 0;
  const bool busy = UpdateConversation(keys);
  if (tasks && tasks->Generation() != generation) return true;
  if (busy || Ghost) return true;

  // Each layer gets a whole walk of the list, highest first, so the break button tries upper
  // movers before those beneath them.
  for (int32_t layer = kTopWalkLayer; layer >= 0; --layer) {
    WalkMovers([&](CMover* m) {
      if (m->Layer != layer) return true;
      if (m->Kind == kKindItem && StepCounter == kStepFrames) {
        const bool touching = HitRectWith(m);
        const bool near = HitCircleRadius(m, kAttractRadius);
        if (m->Charge > 0 && touching) {
          // Nothing is destroyed here: HP falls from 1 to 0, and the item's own Update then
          // returns false.
          --m->HP;
          ++BreakCharges;
          g_game->PlaySE(g_game->SoundEffect(5));
        } else if (near) {
          m->Attract(this);
        }
        if (m->Role == kRoleSpecial && touching) {
          --m->HP;
          g_game->PlaySE(g_game->SoundEffect(5));
          SpecialTaken = 1;
        } else if (near) {
          m->Attract(this);
        }
        if (m->Role == kRoleGoal && touching) {
          StateFlag = 1;
        } else if (near) {
          m->Attract(this);
        }
      }
      // A successful break sets this to 16, so one press breaks one mover at most although the
      // walks go on.
      if (FreezeCountdown != 0) return true;
      if (Moving && StepCounter > 0) return true;
      if (keys.State[kButtonBreak] == KEYSTATE_PUSHED && BreakCharges > 0 &&
          BreakAhead(m, Direction)) {
        FreezeCountdown = kBreakFreeze;
        Frozen = 1;
      }
      return true;
    });
  }
  return true;
}
