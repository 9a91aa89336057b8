/*
 * Simulates a puzzle stage tick by tick, without drawing, so that moves can be tried and resulting
 * states compared. The constructor turns a stage record and the tables into one list, objs_, with
 * the player at index 0, the cursor at 1, then walls and items, and the goal last. Apply presses
 * the keys of one move through Tick and then idles until the stage rests. Tick runs the player
 * first and the items after it in list order, and pushing, warping and breaking change the shared
 * objects directly. Objects refer to each other by index, so dead ones keep their slots. A stage
 * whose constructor set error_ is incomplete and must not be ticked.
 */
#include "tests/tools/puzzle_sim.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "game/event.h"
#include "game/map_data.h"

namespace pzlsim {

namespace {

// A line beyond the end reads as an empty string, so optional fields need no check of their own;
// Int turns it into 0.
const std::string& At(const TableRecord& r, size_t i) {
  static const std::string kEmpty;
  return i < r.size() ? r[i] : kEmpty;
}
int Int(const std::string& s) { return std::atoi(s.c_str()); }
std::vector<int> Ints(const std::string& s) {
  std::vector<int> v;
  for (const std::string& p : Split(s, ",")) v.push_back(Int(p));
  return v;
}

// Directions are 1 right, 2 left, 3 up and 4 down, with y growing downwards; other values count as
// right. Offset(3, 2, dx, dy) gives 0 and -2.
void Offset(int dir, float d, float& dx, float& dy) {
  dx = dy = 0;
  switch (dir) {
    case 2:
      dx = -d;
      break;
    case 3:
      dy = -d;
      break;
    case 4:
      dy = d;
      break;
    default:
      dx = d;
  }
}

bool Opposite(int a, int b) {
  return (a == 1 && b == 2) || (a == 2 && b == 1) || (a == 3 && b == 4) || (a == 4 && b == 3);
}

// Snaps mover m against object o along the axis it moved.
void Snap(Obj& m, const Obj& o, bool horizontal) {
  // The leading edge of m is laid on the near edge of o: moving right into an object whose left
  // edge is at 64, with m.hr at 32, gives m.x = 32. Edges that merely touch do not overlap, so the
  // contact ends. At speed 0 nothing moves.
  float v = horizontal ? m.vx : m.vy;
  if (horizontal) {
    if (v > 0) m.x = o.x + o.hl - m.hr;
    if (v < 0) m.x = o.x + o.hr - m.hl;
  } else {
    if (v > 0) m.y = o.y + o.ht - m.hb;
    if (v < 0) m.y = o.y + o.hb - m.ht;
  }
}

}  // namespace

Stage::Stage(const TableRecord& r, const CTableSet& tables, int mode) {
  const int mapIndex = Int(At(r, 1));
  std::vector<int> size = Ints(At(r, 3)), start = Ints(At(r, 6)), goal = Ints(At(r, 7));
  if (size.size() < 2 || start.size() < 2 || goal.size() < 2) {
    error_ = "record lines 3, 6 and 7 hold two numbers each";
    return;
  }
  const int w = size[0], h = size[1];
  if (mapIndex < 0 || mapIndex >= static_cast<int>(tables.MapTable.size()) || mode < 0 ||
      mode >= static_cast<int>(tables.PlayerTable.size()) ||
      r.size() < static_cast<size_t>(11 + h)) {
    error_ = "map definition, player row or record length out of range";
    return;
  }
  CMapData map(tables.MapTable[mapIndex]);
  const TableRecord& pr = tables.PlayerTable[mode];
  std::vector<int> box = Ints(At(pr, 5));
  if (box.size() < 4) {
    error_ = "player record without a hit box";
    return;
  }

  Obj player;
  player.kind = 1;
  player.layer = 3;
  player.hl = box[0];
  player.ht = box[1];
  player.hr = box[2];
  player.hb = box[3];
  player.dir = 3;
  player.x = start[0] * 32.0f;
  // Subtracting ht puts the top of the hit box, not of the object, on the cell: row 5 with ht 16
  // gives y 144 and a box top of 160.
  player.y = start[1] * 32.0f - player.ht;
  player.charges = Int(At(r, 8));
  objs_.push_back(player);
  Obj cursor;  // the camera cursor stands where the player started, kind 1
  cursor.kind = 1;
  cursor.layer = 3;
  // Neither flag takes the cursor out of the collision checks: as kind 1 it still counts as an
  // obstacle in BlockedAhead.
  cursor.ghost = cursor.frozen = true;
  cursor.x = player.x;
  cursor.y = player.y + 16;
  objs_.push_back(cursor);

  std::vector<std::vector<int>> chips(h, std::vector<int>(w, 0));
  for (int y = 0; y < h; ++y) {
    // Short rows are filled with chip 0, and negative chips are raised to 0 so that the division
    // below yields usable indexes.
    std::vector<int> row = Ints(At(r, 10 + y));
    for (int x = 0; x < w && x < static_cast<int>(row.size()); ++x)
      chips[y][x] = std::max(0, row[x]);
  }
  std::vector<std::vector<std::vector<int>>> cells(h, std::vector<std::vector<int>>(w));
  // A piece starts with x and y, and the rest is stored under that cell: 3,2,2,5,0 leaves {2, 5,
  // 0} in cells[2][3], meaning item 5 with placement record 0. Pieces outside the map are dropped,
  // and a later piece for the same cell replaces the earlier one.
  for (const std::string& piece : Split(At(r, 10 + h), "/")) {
    std::vector<int> v = Ints(piece);
    if (v.size() >= 2 && v[0] >= 0 && v[0] < w && v[1] >= 0 && v[1] < h)
      cells[v[1]][v[0]].assign(v.begin() + 2, v.end());
  }
  std::vector<CEvent> records;
  for (const std::string& piece : Split(At(r, 11 + h), "/")) records.emplace_back(piece);

  // Objects are added column by column. This order matters later, because collision loops stop at
  // the first obstacle in the list.
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      // Attributes are stored in rows of 16 chips, so chip 35 is row 2, column 3. A chip outside
      // the table counts as floor.
      int c = chips[y][x], row = c / 16, col = c % 16;
      int a = row < static_cast<int>(map.Attribute.size()) &&
                      col < static_cast<int>(map.Attribute[row].size())
                  ? map.Attribute[row][col]
                  : 0;
      if (a >= 1) {  // floors never stop, carry or break anything: only walls are kept
        Obj wall;
        wall.kind = 9;
        wall.x = x * 32.0f;
        wall.y = y * 32.0f;
        // The flag makes Break refuse this wall, so attribute 2 cannot be broken while other walls
        // can.
        wall.stateFlag = a == 2;
        objs_.push_back(wall);
      }
      const std::vector<int>& cell = cells[y][x];
      // Cells whose first number is not 2 place no item.
      if (cell.size() < 3 || cell[0] != 2) continue;
      if (cell[1] < 0 || cell[1] >= static_cast<int>(tables.ItemTable.size()) || cell[2] < 0 ||
          cell[2] >= static_cast<int>(records.size())) {
        error_ = "object at " + std::to_string(x) + "," + std::to_string(y) +
                 " names no item or placement record";
        return;
      }
      const TableRecord& ir = tables.ItemTable[cell[1]];
      const CEvent& pr2 = records[cell[2]];
      Obj it;
      it.isItem = true;
      it.charge = Int(At(ir, 3));
      it.explosive = Int(At(ir, 4));
      it.role = Int(At(ir, 5));
      std::vector<int> hb = Ints(At(ir, 7));
      if (hb.size() >= 4) {
        it.hl = hb[0];
        it.ht = hb[1];
        it.hr = hb[2];
        it.hb = hb[3];
      }
      it.kind = Int(At(ir, 11));
      it.dir = Int(At(ir, 12));
      it.x = x * 32.0f;
      it.y = y * 32.0f;
      it.layer = it.kind == 19 ? 2 : 1;
      it.tx = pr2.Target.x;
      it.ty = pr2.Target.y;
      it.pendingEvent = !pr2.Lines.empty();
      // These items stand half a tile higher, but their box is shifted down by the same 16 pixels.
      // It runs from y - 16 + 16 to y - 16 + 48 and so still covers exactly the tile.
      if (it.kind == 8 && (it.charge == 1 || it.role == 2)) {
        it.y -= 16;
        it.hl = 0;
        it.ht = 16;
        it.hr = 32;
        it.hb = 48;
      }
      if (it.kind == 8 && it.role == 2) it.layer = 2;
      objs_.push_back(it);
    }
  Obj g;  // the goal comes last
  g.kind = 8;
  g.isItem = true;
  g.role = 1;
  g.layer = 2;
  g.x = goal[0] * 32.0f;
  // Raised by 16 with a box from 16 to 48, like the pickups above: goal row 5 gives y 144 and a
  // box from 160 to 192.
  g.y = goal[1] * 32.0f - 16;
  g.ht = 16;
  g.hb = 48;
  objs_.push_back(g);
  prevDown_.assign(13, 0);
  state_.assign(13, 0);
}

// Tests a, shifted by dx and dy, against b where it stands. The comparisons are strict, so boxes
// from 0 to 32 and from 32 to 64 do not overlap.
bool Stage::Overlap(const Obj& a, const Obj& b, float dx, float dy) const {
  float al = a.x + a.hl + dx, at = a.y + a.ht + dy, ar = a.x + a.hr + dx, ab = a.y + a.hb + dy;
  float bl = b.x + b.hl, bt = b.y + b.ht, br = b.x + b.hr, bb = b.y + b.hb;
  return br > al && bl < ar && bb > at && bt < ab;
}

// Takes tile coordinates and compares pixel positions exactly, so an object between two tiles is
// not found. The first match in list order is returned, or -1.
int Stage::FindAt(float tx, float ty, int kind) const {
  float px = 32.0f * std::trunc(tx), py = 32.0f * std::trunc(ty);
  for (size_t i = 0; i < objs_.size(); ++i)
    if (objs_[i].alive && objs_[i].kind == kind && objs_[i].x == px && objs_[i].y == py)
      return static_cast<int>(i);
  return -1;
}

// Cuts a step short by setting sc to 16, the value that also marks a finished step, so that checks
// for an object at rest accept it.
void Stage::Stop(Obj& m) {
  if (m.moving && m.sc < 16) {
    m.moving = false;
    m.sc = 16;
  }
}

void Stage::Tick(const std::vector<int>& down) {
  std::vector<int> now(13, 0);
  for (int b : down) now[b] = 1;
  // A button goes from 0 to 2 when pressed, 3 while held, 1 on release and back to 0. Pressing
  // again straight from 1 gives 3, not 2, and so does not count as new.
  for (int b = 0; b < 13; ++b) {
    if (now[b])
      state_[b] = state_[b] == 0 ? 2 : 3;
    else
      state_[b] = (state_[b] == 2 || state_[b] == 3) ? 1 : 0;
  }
  // The task walk: each task's Move, then its Update, in list order.
  for (size_t i = 0; i < objs_.size(); ++i) {
    if (!objs_[i].alive) continue;
    if (i == 0) {
      PlayerMove(state_);
      PlayerUpdate(state_);
    } else if (objs_[i].isItem) {
      ItemMove(static_cast<int>(i));
      // The player has already run in this tick, so an item picked up by PlayerUpdate disappears
      // in the same tick.
      if (objs_[i].hp < 1) objs_[i].alive = false;
    }
  }
  ++ticks_;
}

void Stage::PlayerMove(const std::vector<int>& keys) {
  Obj& p = objs_[0];
  // A warp counts down from 60 and moves the player halfway, at 30. It has to run before the
  // frozen check below, since the player is frozen for the whole warp and is released here.
  if (p.warping && p.warpCounter > 0) {
    if (p.warpCounter == 30) {
      p.x = p.wtx;
      p.y = p.wty;
    }
    if (--p.warpCounter == 0) {
      p.warping = false;
      p.frozen = false;
    }
  } else {
    p.warping = false;
  }
  if (p.frozen) return;
  p.vx = p.vy = 0;
  // An arrow takes over when a step is complete, before keys are read, so the player cannot steer
  // off it.
  if (p.onArrow && p.arrowUnder >= 0 && p.sc == 16) {
    p.dir = objs_[p.arrowUnder].dir;
    p.moving = true;
    p.sc = 0;
  }
  // A step is 16 ticks of 2 pixels, which is one tile of 32.
  if (p.moving && p.sc < 16) {
    ++p.sc;
    Offset(p.dir, 2, p.vx, p.vy);
  } else {
    p.moving = false;
    auto held = [&](int b) { return keys[b] == 2 || keys[b] == 3; };
    bool any = false;
    if (held(kRight)) {
      p.dir = 1;
      any = true;
    } else if (held(kLeft)) {
      p.dir = 2;
      any = true;
    }
    // Up and down are read after left and right and override them: right and up together face up.
    if (held(kUp)) {
      p.dir = 3;
      any = true;
    } else if (held(kDown)) {
      p.dir = 4;
      any = true;
    }
    if (any) {
      p.moving = !held(kTurn);
      // Turning on the spot resets sc too, so checks for sc == 16, such as those for pads and
      // pickups, fail until another step ends.
      p.sc = 0;
    }
  }
  // The phases set these flags afresh. The index fields are cleared afterwards, once it is known
  // that nothing is underfoot.
  p.onArrow = p.onSwitch = p.onPad = false;
  PlayerPhase(true);
  PlayerPhase(false);
  if (!p.onArrow) p.arrowUnder = -1;
  if (!p.onSwitch && !p.onPad) p.tileUnder = -1;
}

// Moves along one axis and resolves contacts on it, so that Snap corrects a single coordinate. An
// early return leaves objects later in the list untouched for this phase.
void Stage::PlayerPhase(bool horizontal) {
  Obj& p = objs_[0];
  float& pos = horizontal ? p.x : p.y;
  float& v = horizontal ? p.vx : p.vy;
  pos += v;
  for (size_t i = 1; i < objs_.size(); ++i) {
    Obj& t = objs_[i];
    if (!t.alive) continue;
    if (t.kind == 19 && Overlap(p, t)) {
      bool blocked = BlockedAhead(static_cast<int>(i));
      if (!t.moving) {
        if (blocked) {
          Stop(p);
          pos -= v;
          v = 0;
          return;
        }
        t.moving = true;
        t.sc = 0;
        (horizontal ? t.vx : t.vy) = v;
        t.dir = p.dir;
        // The block moves at once to make room. Its own ItemMove follows in the same tick, so an
        // unhindered block covers 4 pixels in the first tick and stays ahead of the player.
        if (BlockStep(static_cast<int>(i))) {
          Stop(p);
          Snap(p, t, horizontal);
          return;
        }
      }
    } else if ((t.kind == 9 || t.kind == 20) && Overlap(p, t)) {
      Stop(p);
      Snap(p, t, horizontal);
      return;
    } else if (t.kind == 15 && Overlap(p, t)) {
      p.arrowUnder = static_cast<int>(i);
      p.onArrow = true;
    }
    PlayerTouch(static_cast<int>(i));
  }
}

void Stage::PlayerTouch(int i) {
  Obj& p = objs_[0];
  Obj& t = objs_[i];
  if (t.kind == 16 && Overlap(p, t)) {
    p.tileUnder = i;
    p.onPad = true;
    // A warp needs a finished step, no block on the target tile and a pad that is not cooling
    // down.
    if (p.sc == 16 && FindAt(t.tx, t.ty, 19) < 0 && t.padCooldown == 0) {
      p.wtx = 32 * std::trunc(t.tx);
      p.wty = 32 * std::trunc(t.ty) - p.ht;
      p.warping = p.frozen = true;
      p.warpCounter = 60;
      t.padCooldown = 16;
    }
    return;
  }
  if (t.kind == 17 && Overlap(p, t)) {
    p.tileUnder = i;
    p.onSwitch = true;
    return;
  }
  if (t.isItem && t.pendingEvent && Overlap(p, t) && (p.sc == 16 || p.sc == 0))
    t.pendingEvent = false;  // the hint is read; it does not hold the player here
}

// Collects items and handles breaking, from the highest layer down. Pickups lose hp here, and Tick
// removes them later.
void Stage::PlayerUpdate(const std::vector<int>& keys) {
  Obj& p = objs_[0];
  if (p.freeze > 0 && --p.freeze == 0) p.frozen = false;
  if (p.frozen) return;
  for (int layer = 10; layer >= 0; --layer)
    for (size_t i = 0; i < objs_.size(); ++i) {
      Obj& t = objs_[i];
      if (!t.alive || t.layer != layer) continue;
      if (t.kind == 8 && p.sc == 16) {
        if (t.charge > 0 && Overlap(p, t)) {
          --t.hp;
          ++p.charges;
        }
        if (t.role == 2 && Overlap(p, t)) {
          --t.hp;
          p.special = true;
        }
        if (t.role == 1 && Overlap(p, t)) p.stateFlag = true;
      }
      // Breaking sets freeze to 16, so this check also keeps one press from breaking a second
      // object in the same walk.
      if (p.freeze != 0 || (p.moving && p.sc > 0)) continue;
      if (keys[kBreak] == 2 && p.charges > 0 && BreakAhead(p, static_cast<int>(i), p.dir)) {
        p.freeze = 16;
        p.frozen = true;
      }
    }
}

bool Stage::BreakAhead(Obj& b, int t, int dir) {
  if (Break(b, t, 9, dir) || Break(b, t, 8, dir)) return true;
  if (objs_[t].kind == 19 && !objs_[t].moving && Break(b, t, 19, dir)) return true;
  // The pad or switch that the breaker stands on cannot be broken.
  if (b.tileUnder == t) return false;
  if (Break(b, t, 16, dir)) return true;
  if (!b.onArrow && Break(b, t, 15, dir)) return true;
  if (Break(b, t, 17, dir)) {
    // Breaking a switch also takes out the pad at its target position.
    int pad = FindAt(objs_[t].tx, objs_[t].ty, 16);
    if (pad >= 0) objs_[pad].kind = 12;
    return true;
  }
  return false;
}

bool Stage::Break(Obj& b, int t, int kind, int dir) {
  Obj& o = objs_[t];
  float dx, dy;
  // With the probe box below, 8 to 24, a shift of 17 to the right gives 25 to 41 and so reaches 9
  // pixels into the next tile.
  Offset(dir, 17, dx, dy);
  // stateFlag protects unbreakable walls and also blocks in the middle of a warp.
  if (o.kind != kind || o.stateFlag || !Overlap(b, o, dx, dy)) return false;
  --b.charges;
  // The kind has to change before the chain starts, or the probe could find this object again and
  // recurse without end. Kind 12 matches no movement or breaking check.
  o.kind = 12;
  if (o.explosive == 1) {
    // The chain probe: a 16-pixel square in the middle of the tile, four charges.
    Obj probe;
    probe.kind = 1;
    probe.charges = 4;
    probe.frozen = true;
    probe.x = o.x;
    probe.y = o.y;
    probe.hl = probe.ht = 8;
    probe.hr = probe.hb = 24;
    // BreakAhead leads back to Break, so another explosive object hit here starts a probe with
    // four charges of its own. Probes are locals outside objs_, which keeps the references into
    // the list valid.
    for (int d = 1; d <= 4; ++d) {
      if (probe.charges <= 0) continue;
      for (int layer = 10; layer >= 0; --layer)
        for (size_t i = 0; i < objs_.size(); ++i)
          if (objs_[i].alive && objs_[i].layer == layer) BreakAhead(probe, static_cast<int>(i), d);
    }
  }
  return true;
}

void Stage::ItemMove(int i) {
  Obj& b = objs_[i];
  // Cooling runs for items of every kind, because the counter belongs to the pads and not to the
  // blocks.
  if (b.padCooldown > 0) --b.padCooldown;
  if (b.kind != 19) return;
  if (b.warping && b.warpCounter > 0) {
    if (b.warpCounter == 60) b.stateFlag = true;
    if (b.warpCounter == 30) {
      b.x = b.wtx;
      b.y = b.wty;
    }
    if (--b.warpCounter == 0) b.stateFlag = b.warping = false;
    return;
  }
  b.warping = false;
  BlockStep(i);
}

// Runs one tick of a block, from ItemMove or directly from a player's push. The result is true
// when an obstacle or an opposing arrow stopped it.
bool Stage::BlockStep(int i) {
  Obj& b = objs_[i];
  if (b.onArrow && b.arrowUnder >= 0 && b.sc == 16) {
    // The speed is cleared first because BlockedAhead takes back the last movement; here there is
    // none left to undo. The arrow's direction must be set before that call, which looks along it.
    b.vx = b.vy = 0;
    b.dir = objs_[b.arrowUnder].dir;
    if (!BlockedAhead(i)) {
      b.moving = true;
      b.sc = 0;
      Offset(b.dir, 2, b.vx, b.vy);
    }
  }
  if (b.moving && b.sc < 16) {
    ++b.sc;
  } else {
    b.moving = false;
    b.vx = b.vy = 0;
  }
  b.onArrow = b.onSwitch = false;
  bool hit = BlockPhase(i, true);
  // BlockPhase stands to the left of the || so that the vertical phase runs even after a
  // horizontal hit.
  hit = BlockPhase(i, false) || hit;
  if (!b.onArrow) b.arrowUnder = -1;
  return hit;
}

bool Stage::BlockPhase(int i, bool horizontal) {
  Obj& b = objs_[i];
  float& pos = horizontal ? b.x : b.y;
  float& v = horizontal ? b.vx : b.vy;
  pos += v;
  bool hit = false;
  for (size_t k = 0; k < objs_.size(); ++k) {
    if (static_cast<int>(k) == i || !objs_[k].alive) continue;
    Obj& t = objs_[k];
    // Kind 20 stops explosive blocks; others may move onto it and are handled in BlockTouch.
    bool obstacle =
        t.kind == 9 || t.kind == 19 || t.kind == 8 || (t.kind == 20 && b.explosive == 1);
    if (obstacle && Overlap(b, t)) {
      Stop(b);
      Snap(b, t, horizontal);
      return true;
    }
    float dx, dy;
    // Arrows are sought 8 pixels ahead, so with full 32-pixel boxes a block at x 0 facing right
    // already meets an arrow at x 32.
    Offset(b.dir, 8, dx, dy);
    if (t.kind == 15 && Overlap(b, t, dx, dy)) {
      b.arrowUnder = static_cast<int>(k);
      b.onArrow = true;
      if (Opposite(t.dir, b.dir)) {
        b.arrowUnder = -1;
        b.onArrow = false;
        Stop(b);
        // The move is undone before the speeds are cleared, because v refers to one of them.
        pos -= v;
        b.vx = b.vy = 0;
        hit = true;
      }
    }
    BlockTouch(i, static_cast<int>(k));
  }
  return hit;
}

// Applies to a block at rest on an arrow. Unlike BlockPhase it counts kind 1 as an obstacle, so
// the player can hold the block back. A hit also changes the block: the last movement is reversed
// and its speed cleared.
bool Stage::BlockedAhead(int i) {
  Obj& b = objs_[i];
  if (!b.onArrow || b.sc != 16) return false;
  float dx, dy;
  Offset(b.dir, 8, dx, dy);
  for (size_t k = 0; k < objs_.size(); ++k) {
    const Obj& t = objs_[k];
    if (static_cast<int>(k) == i || !t.alive) continue;
    if ((t.kind == 9 || t.kind == 19 || t.kind == 1) && Overlap(b, t, dx, dy)) {
      b.moving = false;
      b.sc = 16;
      b.x -= b.vx;
      b.y -= b.vy;
      b.vx = b.vy = 0;
      return true;
    }
  }
  return false;
}

void Stage::BlockTouch(int i, int k) {
  Obj& b = objs_[i];
  Obj& t = objs_[k];
  if (t.kind == 16 && b.sc == 16 && Overlap(b, t)) {
    if (FindAt(t.tx, t.ty, 19) < 0 && t.padCooldown == 0) {
      b.wtx = 32 * std::trunc(t.tx);
      b.wty = 32 * std::trunc(t.ty) - b.ht;
      b.warping = true;
      b.warpCounter = 60;
      t.padCooldown = 32;
    }
    return;
  }
  if (t.kind == 17 && Overlap(b, t)) {
    b.onSwitch = true;
    return;
  }
  // A block that comes to rest on kind 20 vanishes together with it: both become kind 12, and the
  // tile is open to walk on.
  if (t.kind == 20 && b.sc == 16 && Overlap(b, t)) {
    b.kind = 12;
    --b.layer;
    t.kind = 12;
  }
}

// Describes a state by the player's position and charges and the kind and position of the other
// objects. The facing direction is left out, so states that differ just in it share a key. The
// cursor at index 1 is skipped.
std::string Stage::Key() const {
  std::ostringstream k;
  const Obj& p = objs_[0];
  k << p.x << ',' << p.y << ',' << (p.sc == 16) << ',' << p.charges << ',' << p.special << ';';
  for (size_t i = 2; i < objs_.size(); ++i) {
    const Obj& o = objs_[i];
    if (o.kind == 9 && o.stateFlag) continue;  // never changes
    k << (o.alive ? o.kind : -1) << ',' << o.x << ',' << o.y << ';';
  }
  return k.str();
}

uint64_t Stage::Signature() const {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (const Obj& o : objs_) {
    mix(static_cast<uint64_t>(o.alive ? o.kind : -1));
    // Scaling by 4 keeps quarter pixels, and the signed cast comes first so that negative
    // positions convert properly.
    mix(static_cast<uint64_t>(static_cast<int64_t>(o.x * 4)));
    mix(static_cast<uint64_t>(static_cast<int64_t>(o.y * 4)));
  }
  mix(static_cast<uint64_t>(objs_[0].dir));
  return h;
}

// Blocks are the only objects besides the player that move. A pad may still be cooling down in a
// settled stage.
bool Stage::Settled() const {
  const Obj& p = objs_[0];
  if (p.warping || p.frozen || p.freeze > 0 || (p.moving && p.sc < 16)) return false;
  for (size_t i = 2; i < objs_.size(); ++i) {
    const Obj& o = objs_[i];
    if (o.alive && o.kind == 19 && (o.warping || (o.moving && o.sc < 16))) return false;
  }
  return true;
}

bool Stage::Apply(const std::string& move, std::string& why) {
  std::vector<int> down;
  auto dirButton = [](char c) {
    // Letters other than R, L and U count as down.
    return c == 'R' ? kRight : c == 'L' ? kLeft : c == 'U' ? kUp : kDown;
  };
  if (move == "B") {
    down = {kBreak};
  } else if (move.size() == 2 && move[0] == 'T') {
    down = {dirButton(move[1]), kTurn};
  } else if (move.size() == 1) {
    down = {dirButton(move[0])};
  } else {
    why = "no move " + move;
    return false;
  }
  // One tick is enough for a whole step: it sets sc to 0, and the following 16 idle ticks carry
  // the player 32 pixels.
  Tick(down);
  // At rest twice running with nothing changed, and no key down for two ticks, so
  // that the next press counts as a new one.
  uint64_t last = 0;
  int quiet = 0;
  // The limit ends moves that would go on forever, such as a ring of arrows. The stage is then
  // left in mid-motion.
  for (int t = 0; t < 3000; ++t) {
    Tick({});
    uint64_t sum = Signature();
    // Signature does not see counters such as a running warp, so Settled is asked as well.
    quiet = Settled() && sum == last ? quiet + 1 : 0;
    last = sum;
    if (quiet >= 2) return true;
  }
  why = "the stage does not come to rest after " + move;
  return false;
}

}  // namespace pzlsim
