// A model of the puzzle grid for checking the demo stages: the puzzle player, its
// blocks, walls, holes, arrow floors, warp pads, switches, pickups, breaks and chain
// breaks, tick by tick, from the built table files. Only what moves or stops things
// is modelled: no drawing, sound, camera or conversation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/table.h"

namespace pzlsim {

struct Obj {
  int kind = 0;
  float x = 0, y = 0;
  int hl = 0, ht = 0, hr = 32, hb = 32;  // hit box relative to the position
  int layer = 0;
  bool isItem = false, alive = true;
  int charge = 0, explosive = 0, role = 0, hp = 1;
  bool stateFlag = false;  // unbreakable chip, warping block, player at the goal
  // The grid mover.
  bool onArrow = false, moving = false, onSwitch = false, warping = false;
  int sc = 0;  // step counter, 16 at rest
  int warpCounter = 0;
  float wtx = 0, wty = 0, vx = 0, vy = 0;
  int arrowUnder = -1;  // index in the list
  // Items.
  int dir = 0;
  float tx = 0, ty = 0;
  bool pendingEvent = false;
  int padCooldown = 0;
  // The player.
  bool ghost = false, frozen = false, onPad = false, special = false;
  int freeze = 0, charges = 0, tileUnder = -1;
};

// The button numbers the puzzle game reads.
enum Button { kRight = 0, kUp = 1, kDown = 2, kLeft = 3, kBreak = 4, kTurn = 8 };

class Stage {
 public:
  // stage: a StagePZL record; mode: its Player.bin row. error is set when the record
  // cannot be laid out.
  Stage(const TableRecord& stage, const CTableSet& tables, int mode);

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  // One tick with these buttons down.
  void Tick(const std::vector<int>& down);
  // One move of a solution (R L U D, TR TL TU TD, B), keys held for one tick, then
  // ticks until everything rests. False, with why, when it never comes to rest.
  bool Apply(const std::string& move, std::string& why);

  bool GoalReached() const { return objs_[0].stateFlag; }
  const Obj& Player() const { return objs_[0]; }
  // Everything that tells one resting position from another.
  std::string Key() const;
  int Ticks() const { return ticks_; }

 private:
  bool Overlap(const Obj& a, const Obj& b, float dx = 0, float dy = 0) const;
  int FindAt(float tx, float ty, int kind) const;
  void Stop(Obj& m);
  void PlayerMove(const std::vector<int>& state);
  void PlayerPhase(bool horizontal);
  void PlayerTouch(int t);
  void PlayerUpdate(const std::vector<int>& state);
  bool BreakAhead(Obj& breaker, int t, int dir);
  bool Break(Obj& breaker, int t, int kind, int dir);
  void ItemMove(int i);
  bool BlockStep(int i);
  bool BlockPhase(int i, bool horizontal);
  bool BlockedAhead(int i);
  void BlockTouch(int i, int t);
  bool Settled() const;
  uint64_t Signature() const;

  std::vector<Obj> objs_;  // list order; 0 is the player, 1 the camera cursor
  std::vector<int> prevDown_;
  std::vector<int> state_;
  std::string error_;
  int ticks_ = 0;
};

}  // namespace pzlsim
