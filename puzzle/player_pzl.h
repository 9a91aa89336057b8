// CPlayerPZL: the character walked over the puzzle grid. The same class is the camera
// cursor (ghost mode), the invisible actor of the event and select stages that only
// runs conversations, and the short-lived probe of an explosive break.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/task.h"
#include "game/animation.h"
#include "game/vector2.h"
#include "game/vector3.h"
#include "puzzle/movable.h"

struct SKeyState;
class CItem;
class CChat;
class CMenu;
class CEventGraphic;

// Tile (x, y) has its top-left corner at (32x, 32y).
SVector2 TileToPos(int x, int y);
SVector2 TileToPosOffset(int x, int y, float dx, float dy);

class CPlayerPZL : public CMovable {
 public:
  // Reach of a break, in pixels ahead of the breaker's hit box.
  static constexpr float kBreakReach = 17.0f;
  // Charges and start delay step of a chain probe.
  static constexpr int32_t kProbeCharges = 4;
  static constexpr int32_t kProbeDelayStep = 5;
  // The layered walks visit layers from this one down to 0.
  static constexpr int32_t kTopWalkLayer = 10;

  // From a Player.bin record: lines 1 to 10. The stage sets position and charges.
  explicit CPlayerPZL(std::vector<std::string> record);
  // The cursor, the event actor and the chain probe.
  CPlayerPZL();
  ~CPlayerPZL() override;

  // Always true: the player is never removed by its own update.
  bool Update(const SKeyState& keys) override;
  void Move(const SKeyState& keys) override;

  // The player's contact with one object during the walks of Move.
  void TouchTile(CMover* object);
  // The first task in list order of kind whose position is exactly (32x, 32y).
  static CMover* FindAt(int x, int y, int32_t kind);

  // Breaking (this player or probe is the breaker). True when object broke.
  bool BreakAhead(CMover* object, int32_t direction);
  bool TryBreak(CMover* object, int32_t kind, int32_t direction);
  bool Break(CMover* object, int32_t kind, float angle, float reach);

  // The conversation driver. ShowEventLine leaves LineIndex at n + 1;
  // UpdateConversation is true while the player is busy with the conversation.
  void ShowEventLine(int n);
  bool UpdateConversation(const SKeyState& keys);

  std::string Name;
  int32_t Direction = kDirUp;
  SVector3 ScrollOffset;  // never changes; map chips and items keep its address
  int32_t BreakCharges = 0;
  int32_t AnimBase = 0;
  std::unique_ptr<CAnimation> Anim;  // the facing animation; owned
  std::vector<std::string> EventLines;
  int32_t LineIndex = 0;
  CChat* Chat = nullptr;             // a task
  CMenu* ChoiceMenu = nullptr;       // a task
  CEventGraphic* Picture = nullptr;  // a task
  uint8_t KeepPicture = 0;
  int32_t TalkCooldown = 0;
  uint8_t Frozen = 0;
  int32_t FreezeCountdown = 0;
  // The puzzle stage's holds, one bit per owner: its leaving fade, the camera cursor
  // having the keys, and the clear. Each owner sets and clears only its own, so that
  // the freeze countdown or a warp's end, which clear Frozen, never free the player
  // while another still holds it.
  enum : uint8_t { kHoldStage = 1, kHoldCursor = 2, kHoldClear = 4 };
  uint8_t Holds = 0;
  // The player neither moves nor acts.
  bool Held() const { return Frozen || Holds; }
  CItem* ArrowUnder = nullptr;  // not owned
  uint8_t Ghost = 0;
  uint8_t SpecialTaken = 0;
  uint8_t Aura = 0;
  int32_t EffectDelay = 0;

  // Shared by every player: the facing the last facing update saw, and the frames on
  // which an aura was due.
  static int32_t LastFacing;
  static int32_t AuraTick;

 private:
  // The shared part of both constructors' defaults.
  void ClearState();
  // One axis of Move's collision walk over the task list.
  void WalkAxis(bool horizontal);
  // One probe's breaks around object, for the chain.
  void ChainFrom(CMover* object);
};
QM_TASK_FITS(CPlayerPZL);
