/*
 * Sets the starting state of the goal, an animated item drawn taller than its tile.
 */
#include "puzzle/goal.h"

#include "puzzle/item_record.h"

using item_record::kTwinkle;

CGoal::CGoal(int x, int y) {
  Name = "Goal";
  Score = 0;
  Charge = 0;
  Explosive = 0;
  Role = kRoleGoal;
  SetSize(32.0f, 48.0f);
  HitRect = {0, 16, 32, 48};
  Radius = 0.0f;
  Texture = GameTexture(0);
  Kind = kKindItem;
  Additive = 1;
  Direction = 0;
  HP = 1;
  // The sprite is 48 high on a 32-pixel tile, so it starts 16 higher: for y = 64 it spans 48 to
  // 96, and HitRect covers 64 to 96.
  SetPos(static_cast<float>(x), static_cast<float>(y) - 16.0f);
  SetVel(0.0f, 0.0f);
  SetAcc(0.0f, 0.0f);
  Layer = 2;
  SetUV(0.0f, 96.0f);
  Attracted = 0;
  IsItem = 1;
  PendingEvent = 0;
  Anim = std::make_unique<CAnimation>(0, 32, true, false, 6, kTwinkle, 6);
  Animated = 1;
  StateFlag = 0;
  PadCooldown = 0;
  ArrowUnder = nullptr;
  Light = nullptr;
  ItemScroll = nullptr;
}

CGoal::~CGoal() = default;
