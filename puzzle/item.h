// CItem: every puzzle object other than the player and the map chips, built from an
// Item.bin record: charge pickups, the special item, blocks, warp pads, switches,
// arrow floors and holes. A block's own grid step, its warp and the filling of holes
// live here too.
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
class CLight;

// Item.bin lines, after the record's "#" line.
enum : int {
  kItemLineName = 1,
  kItemLineScore = 2,
  kItemLineCharge = 3,
  kItemLineExplosive = 4,
  kItemLineRole = 5,
  kItemLineSize = 6,
  kItemLineHitRect = 7,
  kItemLineRadius = 8,
  kItemLineTexture = 9,
  kItemLineCell = 10,
  kItemLineKind = 11,
  kItemLineDirection = 12,
};

// Item roles.
enum : int32_t {
  kRoleGoal = 1,
  kRoleSpecial = 2,
};

class CItem : public CMovable {
 public:
  // A puzzle item at pixel (x, y): target is the tile a pad sends to or a switch
  // shuts, colour an ARGB tint, lines the conversation it hands to the player.
  CItem(std::vector<std::string> record, int x, int y, SVector3* scroll, float targetX,
        float targetY, uint32_t color, std::vector<std::string> lines);
  // The action mode's item: no target (tile (0, 0)), no tint, no lines.
  CItem(std::vector<std::string> record, int x, int y, SVector3* view);
  ~CItem() override;

  // Reads the record and sets up the look of its kind. Missing lines read as 0.
  void Init(std::vector<std::string> record, int x, int y, SVector3* scroll);

  // False once HP has fallen below 1.
  bool Update(const SKeyState& keys) override;
  void Move(const SKeyState& keys) override;
  void Attract(CMover* mover) override;
  bool IsOut(int margin) const;

  // A block's grid step for one tick; true when it ran into something.
  bool Step();
  // For a block resting on an arrow floor: whether a wall, block or player stands
  // within 8 pixels ahead. A blocked block is stopped and pulled back.
  bool IsBlockedAhead();
  // A block's contact with one object during its step.
  void TouchTile(CMover* object);

  std::string Name;
  uint8_t Attracted = 0;
  CMover* Attractor = nullptr;  // not owned
  int32_t Direction = 0;
  SVector2 Target;
  std::vector<std::string> EventLines;
  uint8_t PendingEvent = 0;
  SVector3* ItemScroll = nullptr;  // not owned
  std::unique_ptr<CAnimation> Anim;
  int32_t PadCooldown = 0;
  CItem* ArrowUnder = nullptr;  // not owned
  CLight* Light = nullptr;      // a task; not owned

 protected:
  // Only the CMovable part; the goal sets up the rest itself.
  CItem();

 private:
  // One axis of the block's step; sets hit when it ran into something.
  void WalkAxis(bool horizontal, bool& hit);
};
QM_TASK_FITS(CItem);
