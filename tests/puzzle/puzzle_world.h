// A puzzle map drawn in characters, built the way the puzzle stage builds its own
// (the player first, then the chips column by column, each followed by its item, then
// the goal), inside a headless game driven tick by tick with the fake keyboard.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/input.h"
#include "game/act_game.h"
#include "game/effect.h"
#include "game/map_data.h"
#include "game/map_layer.h"
#include "puzzle/goal.h"
#include "puzzle/item.h"
#include "puzzle/light.h"
#include "puzzle/map_chip.h"
#include "puzzle/player_pzl.h"
#include "tests/game/game_fixture.h"

namespace puzzle_test {

// Item.bin rows the map characters place.
enum ItemRow {
  kBlock = 0,
  kBombBlock,
  kHole,
  kArrowRight,
  kArrowLeft,
  kArrowUp,
  kArrowDown,
  kPad,
  kSwitch,
  kCharge,
  kSpecial,
  kBarrel,
  kPot,
};

inline std::string ItemRecord(int n, const std::string& name, int charge, int explosive, int role,
                              const std::string& size, const std::string& hit, int texture,
                              int cell, int kind, int dir) {
  return "#" + std::to_string(n) + "\n" + name + "\n0\n" + std::to_string(charge) + "\n" +
         std::to_string(explosive) + "\n" + std::to_string(role) + "\n" + size + "\n" + hit +
         "\n16\n" + std::to_string(texture) + "\n" + std::to_string(cell) + "\n" +
         std::to_string(kind) + "\n" + std::to_string(dir) + "\n";
}

inline std::string ItemTableText() {
  const std::string tile = "32,32", full = "0,0,32,32", tall = "32,48", foot = "0,16,32,48";
  std::string t;
  t += ItemRecord(0, "Block", 0, 0, 0, tile, full, 13, 24, 19, 0);
  t += ItemRecord(1, "BombBlock", 0, 1, 0, tile, full, 13, 25, 19, 0);
  t += ItemRecord(2, "Hole", 0, 0, 0, tile, full, 13, 26, 20, 0);
  t += ItemRecord(3, "ArrowR", 0, 0, 0, tile, full, 13, 27, 15, 1);
  t += ItemRecord(4, "ArrowL", 0, 0, 0, tile, full, 13, 28, 15, 2);
  t += ItemRecord(5, "ArrowU", 0, 0, 0, tile, full, 13, 29, 15, 3);
  t += ItemRecord(6, "ArrowD", 0, 0, 0, tile, full, 13, 30, 15, 4);
  t += ItemRecord(7, "Warp", 0, 0, 0, tall, full, 0, 48, 16, 0);
  t += ItemRecord(8, "Switch", 0, 0, 0, tall, full, 0, 52, 17, 0);
  t += ItemRecord(9, "Charge", 1, 0, 0, tall, foot, 0, 64, 8, 0);
  t += ItemRecord(10, "Special", 0, 0, 2, tall, foot, 0, 38, 8, 0);
  t += ItemRecord(11, "Barrel", 0, 1, 0, tile, full, 13, 40, 8, 0);
  t += ItemRecord(12, "Pot", 0, 0, 0, tile, full, 13, 41, 8, 0);
  return t;
}

// Sheet chips: 2 floor, 5 breakable wall, 6 unbreakable wall, 17 floor on row 1.
inline std::string MapTableText() {
  std::string t = "#0\nPuzzle\n13\n16,4\n";
  t += "0,0,0,0,0,1,2,1,2,0,0,0,0,0,0,0\n";
  for (int r = 1; r < 4; ++r) t += "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
  for (int r = 0; r < 4; ++r) t += "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
  return t;
}

// A character of the puzzle data: 32 x 48 sprite standing on its tile.
inline std::string PlayerTableText(const std::string& hit = "0,16,32,48") {
  return "#0\nHero\n3\n32,48\n0\n" + hit + "\n4\nx\n0\nx\n0\n";
}

struct Tile {
  int x = 0;
  int y = 0;
};

class PuzzleWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    h.WriteEffects();
    h.Write("script/Item.bin", ItemTableText());
    h.Write("script/Map.bin", MapTableText());
    h.Write("script/Player.bin", PlayerTableText(playerHitBox));
    CACTGame& g = h.Make();
    stage = h.RunScriptedStage("puzzle");
    ASSERT_FALSE(g.MapDefs.empty());
    ASSERT_EQ(g.ItemTable.size(), 13u);
  }
  void TearDown() override { h.game.reset(); }
  CACTGame& G() { return *h.game; }

  // Rows of the map. Chips: '.' floor, '#' breakable wall, '%' unbreakable wall.
  // Objects on a floor: 'B' block, 'E' explosive block, 'O' hole, '>' '<' '^' 'v'
  // arrows, 'W' 'V' warp pads, 'S' switch, 'c' charge pickup, '*' special item,
  // 'X' explosive barrel, 'p' pot, '@' the player, 'G' the goal. targets gives the
  // tile a pad sends to or a switch shuts; lines the conversation of an object.
  void Build(const std::vector<std::string>& rows, std::map<char, Tile> targets = {},
             std::map<char, std::string> lines = {}) {
    const int h_ = static_cast<int>(rows.size());
    const int w = h_ ? static_cast<int>(rows[0].size()) : 0;
    chips.SetSize(w, h_);
    objects.SetSize(w, h_);
    static const std::map<char, int> kObjects = {
        {'B', kBlock},   {'E', kBombBlock}, {'O', kHole},   {'>', kArrowRight}, {'<', kArrowLeft},
        {'^', kArrowUp}, {'v', kArrowDown}, {'W', kPad},    {'V', kPad},        {'S', kSwitch},
        {'c', kCharge},  {'*', kSpecial},   {'X', kBarrel}, {'p', kPot}};
    Tile start, goal;
    bool hasGoal = false;
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w; ++x) {
        const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
        chips.SetCell(x, y, c == '#' ? 5 : c == '%' ? 6 : 2);
        if (c == '@') start = {x, y};
        if (c == 'G') {
          goal = {x, y};
          hasGoal = true;
        }
        auto it = kObjects.find(c);
        if (it == kObjects.end()) continue;
        const Tile t = targets.count(c) ? targets[c] : Tile{};
        std::string line = std::string(1, c) + "," + std::to_string(it->second) + ",0,0," +
                           std::to_string(t.x) + "," + std::to_string(t.y) + ",255,255,255";
        if (lines.count(c)) line += "$" + lines[c];
        objects.SetCell(x, y, {2, it->second, static_cast<int>(placements.size())});
        placements.push_back(std::make_unique<CEvent>(line));
      }
    }
    player = new CPlayerPZL(G().PlayerTable.at(0));
    player->SetPos(static_cast<float>(start.x * 32),
                   static_cast<float>(start.y * 32 - player->HitRect.top));
    player->BreakCharges = charges;
    for (int x = 0; x < w; ++x) {
      for (int y = 0; y < h_; ++y) {
        new CMapChipPZL(G().MapDefs[0], &chips, &objects, &enemies, &placements, x, y,
                        &player->ScrollOffset, w, h_);
      }
    }
    if (hasGoal) this->goal = new CGoal(goal.x * 32, goal.y * 32);
  }

  // One tick of the game with these keys down.
  void Tick(std::initializer_list<uint8_t> keys = {}) {
    for (uint8_t& k : h.input.Keys) k = 0;
    for (uint8_t k : keys) h.input.Press(k);
    G().Move();
  }
  void Ticks(int n, std::initializer_list<uint8_t> keys = {}) {
    for (int i = 0; i < n; ++i) Tick(keys);
  }

  // The player's tile, from the foot of its hit box.
  Tile PlayerTile() const {
    return {static_cast<int>(player->Pos.x) / 32,
            static_cast<int>(player->Pos.y + player->HitRect.top) / 32};
  }
  // The task of kind at exactly tile (x, y) (items stand 16 pixels high when tall).
  template <class T = CMover>
  T* At(int x, int y, int kind, float raise = 0.0f) {
    T* found = nullptr;
    WalkMovers([&](CMover* m) {
      if (m->Kind == kind && m->Pos.x == x * 32.0f && m->Pos.y == y * 32.0f - raise) {
        found = dynamic_cast<T*>(m);
        return found == nullptr;
      }
      return true;
    });
    return found;
  }
  // Every item of a row of Item.bin by name, in list order.
  std::vector<CItem*> Items(const std::string& name) {
    std::vector<CItem*> found;
    WalkMovers([&](CMover* m) {
      auto* item = dynamic_cast<CItem*>(m);
      if (item && item->Name == name) found.push_back(item);
      return true;
    });
    return found;
  }
  // Sounds played since the last call, by effect number.
  std::vector<int> Sounds() {
    std::vector<int> numbers;
    for (const std::string& path : h.audio.Played()) {
      const size_t at = path.rfind("SE");
      numbers.push_back(std::atoi(path.c_str() + at + 2));
    }
    h.audio.Events.clear();
    return numbers;
  }
  int Count(int n, const std::vector<int>& sounds) const {
    return static_cast<int>(std::count(sounds.begin(), sounds.end(), n));
  }

  HeadlessGame h;
  std::string playerHitBox = "0,16,32,48";
  int charges = 3;
  CScriptedStage* stage = nullptr;
  CMapLayer chips;
  CMapLayer objects;
  CEventList enemies;
  CEventList placements;
  CPlayerPZL* player = nullptr;
  CGoal* goal = nullptr;
};

}  // namespace puzzle_test
