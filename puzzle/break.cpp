// Breaking: the player (or a chain probe) spends a charge to turn the object ahead
// into inert rubble; an explosive object breaks its four neighbours in waves.
#include <cmath>

#include "engine/input.h"
#include "game/act_game.h"
#include "game/effect.h"
#include "platform/numbers.h"
#include "puzzle/item.h"
#include "puzzle/light.h"
#include "puzzle/player_pzl.h"

namespace {

constexpr int kStageTexture = 13;
constexpr int kBreakShakeFrames = 10;
constexpr float kRubbleR = 1.0f;
constexpr float kRubbleG = 200.0f / 255.0f;
constexpr float kRubbleB = 200.0f / 255.0f;

// The broken look of an item: the debris cell of the stage sheet.
void ShowDebris(CMover* object) {
  object->Texture = GameTexture(kStageTexture);
  object->SetSize(32.0f, 32.0f);
  object->SetUV(0.0f, 0.0f);
}

void RubbleEffect(float x, float y, float scale, int delay) {
  new CEffect(x, y, 0.0f, 0.0f, 0.0f, 0.0f, scale, scale, 0.0f, kRubbleR, kRubbleG, kRubbleB, 1.0f,
              delay);
}

}  // namespace

bool CPlayerPZL::BreakAhead(CMover* object, int32_t direction) {
  if (!object) return false;
  if (TryBreak(object, kKindWall, direction)) {
    object->SetUV(32.0f, 0.0f);
    return true;
  }
  if (TryBreak(object, kKindItem, direction)) {
    ShowDebris(object);
    return true;
  }
  if (object->Kind == kKindBlock) {
    auto* block = dynamic_cast<CMovable*>(object);
    if (!(block && block->Moving) && TryBreak(object, kKindBlock, direction)) {
      object->SetUV(0.0f, 0.0f);
      return true;
    }
  }
  // The pad or switch underfoot stays whole.
  if (TileUnder == object) return false;
  if (TryBreak(object, kKindWarp, direction)) {
    ShowDebris(object);
    auto* pad = dynamic_cast<CItem*>(object);
    if (pad && pad->Light) pad->Light->SetColor(SColor(0u));
    return true;
  }
  if (!OnArrow && TryBreak(object, kKindArrow, direction)) {
    ShowDebris(object);
    return true;
  }
  if (TryBreak(object, kKindSwitch, direction)) {
    ShowDebris(object);
    if (auto* sw = dynamic_cast<CItem*>(object)) {
      // The pad keeps its look and glow; it only stops sending.
      CMover* pad =
          FindAt(qm::TruncSaturating(sw->Target.x), qm::TruncSaturating(sw->Target.y), kKindWarp);
      if (pad) pad->Kind = kKindFloor;
    }
    return true;
  }
  return false;
}

bool CPlayerPZL::TryBreak(CMover* object, int32_t kind, int32_t direction) {
  return Break(object, kind, DirectionAngle(direction), kBreakReach);
}

bool CPlayerPZL::Break(CMover* object, int32_t kind, float angle, float reach) {
  if (!object || object->Kind != kind || object->StateFlag || !HitRectMoved(object, reach, angle)) {
    return false;
  }
  --BreakCharges;
  object->Kind = kKindFloor;
  if (object->Explosive == 1) ChainFrom(object);
  object->SetAlpha(225);
  object->Animated = 0;
  if (EffectDelay == 0) g_game->PlaySE(g_game->SoundEffect(1));
  const float cx = object->CenterX();
  const float cy = object->CenterY();
  RubbleEffect(cx, cy, 0.05f, EffectDelay);
  RubbleEffect(cx + 8.0f, cy, 0.025f, EffectDelay + 5);
  RubbleEffect(cx - 8.0f, cy, 0.025f, EffectDelay + 10);
  g_game->ShakeFrames = kBreakShakeFrames;
  return true;
}

void CPlayerPZL::ChainFrom(CMover* object) {
  // Without a free slot the neighbours stay whole.
  auto* probe = new CPlayerPZL();
  if (!probe) return;
  probe->BreakCharges = kProbeCharges;
  probe->Frozen = 1;
  probe->SetPos(object->Pos.x, object->Pos.y);
  probe->EffectDelay = EffectDelay + kProbeDelayStep;
  // A 16-pixel square in the middle of the tile: moved 17 pixels it reaches the
  // neighbour on that side and still its own tile, never a diagonal one.
  probe->HitRect = {8, 8, 24, 24};
  for (int32_t d = kDirRight; d <= kDirDown; ++d) {
    if (probe->BreakCharges <= 0) continue;
    for (int32_t layer = kTopWalkLayer; layer >= 0; --layer) {
      WalkMovers([&](CMover* m) {
        if (m->Layer == layer) probe->BreakAhead(m, d);
        return true;
      });
    }
  }
  delete probe;
}
