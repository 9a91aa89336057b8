// The demo data kit's table files, compiled from gamedata/script and read back with
// the game's own table reader: every file is there with the records the game
// addresses, every puzzle stage is well formed and clears by the solution its source
// keeps, the story routes as the game's stages expect, and an action stage can be
// built from Stage.bin.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/table.h"
#include "game/event.h"
#include "game/map_data.h"
#include "platform/log.h"
#include "tests/support/stage_sources.h"
#include "tests/tools/puzzle_sim.h"
#include "tools/datagen/script.h"
#include "tools/datagen/sheets.h"

namespace fs = std::filesystem;

namespace {

constexpr int kStages = 45;
constexpr int kEvents = 28;  // the routing of the stages names events 0 to 27

int Int(const std::string& s) { return std::atoi(s.c_str()); }
std::vector<int> Ints(const std::string& s) {
  std::vector<int> v;
  for (const std::string& p : Split(s, ",")) v.push_back(Int(p));
  return v;
}
const std::string& At(const TableRecord& r, size_t i) {
  static const std::string kEmpty;
  return i < r.size() ? r[i] : kEmpty;
}

// The stage mode, and so the Player.bin row, that a puzzle stage's start gives stage n.
int StageMode(int n) {
  if (n <= 34) return (n / 5) % 2 == 0 ? 1 : 0;
  return n <= 39 ? 2 : 0;
}

// The words after a directive of a stage source ("solution R R U"), comments gone.
std::vector<std::string> Directive(int stage, const std::string& name) {
  return play::SourceMoves(QM_SCRIPT_SOURCE, stage, name);
}

struct EventLine {
  std::vector<std::string> cells;  // text and the 13 numbers
  int texture = -1;
  int Cell(size_t i) const { return i < cells.size() ? Int(cells[i]) : 0; }
};
EventLine ParseEvent(const std::string& line) {
  EventLine e;
  size_t semi = line.find(';');
  e.cells = Split(line.substr(0, semi), ",");
  if (semi != std::string::npos) {
    std::vector<int> p = Ints(line.substr(semi + 1));
    if (!p.empty()) e.texture = p[0];
  }
  return e;
}

// The pixel width of a text's widest line and its number of lines, as the layout
// sets them out: a unit is the character size wide, half when its second byte is "_".
void Measure(const std::string& text, int size, int& width, int& lines) {
  width = 0;
  lines = 1;
  int line = 0;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    if (text[i] == '@' && (text[i + 1] == 'n' || text[i + 1] == 'c')) {
      if (text[i + 1] == 'n') {
        width = std::max(width, line);
        line = 0;
        ++lines;
      }
      continue;
    }
    line += text[i + 1] == '_' ? size / 2 : size;
  }
  width = std::max(width, line);
}

class ScriptKit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("qm_script_kit_" + std::to_string(getpid()));
    fs::remove_all(root_);
    errors_.clear();
    datagen::WriteScripts(QM_SCRIPT_SOURCE, (root_ / "script").string(), errors_);
    tables_.TableFolder = root_.string() + "/";
    qm::LogCapture quiet;  // the reader echoes every line
    tables_.LoadTables();
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }
  void SetUp() override {
    std::string all;
    for (const std::string& e : errors_) all += e + "\n";
    ASSERT_TRUE(errors_.empty()) << all;
  }

  static fs::path root_;
  static std::vector<std::string> errors_;
  static CTableSet tables_;
};
fs::path ScriptKit::root_;
std::vector<std::string> ScriptKit::errors_;
CTableSet ScriptKit::tables_;

TEST_F(ScriptKit, TheScriptFolderHoldsEveryTableFile) {
  std::vector<std::string> names = {"Player", "Enemy", "Map", "Stage", "Item"};
  for (int n = 0; n < kStages; ++n) names.push_back("StagePZL" + std::to_string(n));
  for (int n = 0; n < kEvents; ++n) names.push_back("EventStagePZL" + std::to_string(n));
  for (const std::string& n : names)
    EXPECT_TRUE(fs::is_regular_file(root_ / "script" / (n + ".bin"))) << n;
  // One more of either would take a place in the game's stage list.
  EXPECT_FALSE(fs::exists(root_ / "script" / ("StagePZL" + std::to_string(kStages) + ".bin")));
  EXPECT_FALSE(fs::exists(root_ / "script" / ("EventStagePZL" + std::to_string(kEvents) + ".bin")));
}

// The game folder the build lays out holds the same files, and no stage or event
// beyond them.
TEST_F(ScriptKit, TheBuildsScriptFolderHoldsTheseFiles) {
#ifndef QM_BUILT_SCRIPT_DIR
  GTEST_SKIP() << "built without the game data";
#else
  const fs::path built = QM_BUILT_SCRIPT_DIR;
  std::set<std::string> mine, theirs;
  for (const auto& f : fs::directory_iterator(root_ / "script")) mine.insert(f.path().filename());
  for (const auto& f : fs::directory_iterator(built)) theirs.insert(f.path().filename());
  EXPECT_EQ(mine, theirs);
  auto slurp = [](const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  for (const std::string& name : mine)
    EXPECT_EQ(slurp(root_ / "script" / name), slurp(built / name)) << name;
#endif
}

TEST_F(ScriptKit, EveryTableReadsBackWithTheRecordsTheGameAddresses) {
  struct Expect {
    const char* name;
    const Table& table;
    size_t records;
  } const expect[] = {
      {"Player", tables_.PlayerTable, 4},
      {"Enemy", tables_.EnemyTable, 3},
      {"Map", tables_.MapTable, 2},
      {"Stage", tables_.StageTable, 1},
      {"Item", tables_.ItemTable, 14},
      {"StagePZL", tables_.StagePZLTable, kStages},
      {"EventStagePZL", tables_.EventStagePZLTable, kEvents},
  };
  for (const Expect& e : expect) {
    ASSERT_EQ(e.table.size(), e.records) << e.name;
    for (size_t i = 0; i < e.table.size(); ++i) {
      const TableRecord& r = e.table[i];
      ASSERT_FALSE(r.empty()) << e.name << " " << i;
      // Records are headed #0, #1, ... ; a file that ended in white space would give
      // its last record an empty last line.
      bool single = std::string(e.name).find("PZL") != std::string::npos;
      EXPECT_EQ(r[0], single ? "#0" : "#" + std::to_string(i)) << e.name << " " << i;
      EXPECT_FALSE(r.back().empty()) << e.name << " " << i;
    }
  }
  // Puzzle rows 0 to 2 for the three stage modes, then the action runner.
  for (int row = 0; row < 3; ++row) EXPECT_GE(tables_.PlayerTable[row].size(), 11u) << row;
  EXPECT_GE(tables_.PlayerTable[3].size(), 13u);
  for (const TableRecord& r : tables_.ItemTable) EXPECT_EQ(r.size(), 13u) << At(r, 1);
}

TEST_F(ScriptKit, TheSheetsOfMapAndItemAgreeWithTheImages) {
  CMapData puzzle(tables_.MapTable[0]);
  EXPECT_EQ(puzzle.TextureIndex, 13);
  ASSERT_EQ(puzzle.Attribute.size(), 4u);
  for (const datagen::StageChip& c : datagen::kStageChips)
    EXPECT_EQ(puzzle.Attribute[c.chip / 16][c.chip % 16], c.attribute) << c.what;
  EXPECT_TRUE(puzzle.Slopes.empty());
  CMapData action(tables_.MapTable[1]);
  EXPECT_EQ(action.TextureIndex, 7);
  ASSERT_EQ(action.Attribute.size(), 16u);
  ASSERT_EQ(action.Slopes.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(action.Attribute[1][i], i + 2) << "slope cell " << 16 + i;
  // Every item draws a cell that lies inside its texture.
  for (const TableRecord& r : tables_.ItemTable) {
    std::vector<int> size = Ints(At(r, 6));
    int texture = Int(At(r, 9)), cell = Int(At(r, 10));
    ASSERT_EQ(size.size(), 2u);
    ASSERT_GE(texture, 0);
    ASSERT_LT(texture, 54);
    const datagen::TextureInfo& t = datagen::kTextures[texture];
    datagen::Cell c = datagen::SheetCell(texture, t.width, size[0], size[1], cell, "");
    EXPECT_LE(c.x + c.w, t.width) << At(r, 1);
    EXPECT_LE(c.y + c.h, t.height) << At(r, 1);
  }
}

// The checker of the stage records: everything Load and the stage start index or
// place lies inside what the tables hold.
TEST_F(ScriptKit, EveryStageIsWellFormed) {
  ASSERT_EQ(tables_.StagePZLTable.size(), static_cast<size_t>(kStages));
  CMapData sheet(tables_.MapTable[0]);
  std::set<int> chips;
  for (const datagen::StageChip& c : datagen::kStageChips) chips.insert(c.chip);
  auto attribute = [&](int chip) { return sheet.Attribute[chip / 16][chip % 16]; };
  for (int n = 0; n < kStages; ++n) {
    SCOPED_TRACE("stage " + std::to_string(n));
    const TableRecord& r = tables_.StagePZLTable[n];
    int map = Int(At(r, 1));
    ASSERT_GE(map, 0);
    ASSERT_LT(map, static_cast<int>(tables_.MapTable.size()));
    EXPECT_EQ(CMapData(tables_.MapTable[map]).TextureIndex, 13) << "a puzzle sheet";
    std::vector<int> size = Ints(At(r, 3)), start = Ints(At(r, 6)), goal = Ints(At(r, 7));
    ASSERT_EQ(size.size(), 2u);
    const int w = size[0], h = size[1];
    // The world canvas is 1024 pixels square: 32 tiles each way.
    ASSERT_TRUE(w >= 3 && w <= 32 && h >= 3 && h <= 32) << w << "x" << h;
    ASSERT_EQ(r.size(), static_cast<size_t>(12 + h)) << "grid, object and placement lines";
    int mode = StageMode(n);
    ASSERT_LT(mode, 3);
    EXPECT_GE(tables_.PlayerTable[mode].size(), 11u);
    EXPECT_GE(Int(At(r, 8)), 0) << "charges";
    for (const std::string& def : Split(At(r, 9), "/")) {
      std::vector<std::string> v = Split(def, ",");
      ASSERT_EQ(v.size(), 5u) << def;
      EXPECT_TRUE(Int(v[4]) >= 0 && Int(v[4]) < 54) << def;
    }
    std::vector<std::vector<int>> grid;
    for (int y = 0; y < h; ++y) {
      grid.push_back(Ints(At(r, 10 + y)));
      ASSERT_EQ(grid.back().size(), static_cast<size_t>(w)) << "row " << y;
      for (int c : grid.back()) EXPECT_TRUE(chips.count(c)) << "chip " << c << " in row " << y;
    }
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h; };
    ASSERT_EQ(start.size(), 2u);
    ASSERT_EQ(goal.size(), 2u);
    ASSERT_TRUE(inside(start[0], start[1]));
    ASSERT_TRUE(inside(goal[0], goal[1]));
    EXPECT_NE(start, goal);
    EXPECT_EQ(attribute(grid[start[1]][start[0]]), 0) << "the start is floor";
    EXPECT_EQ(attribute(grid[goal[1]][goal[0]]), 0) << "the goal is floor";

    std::vector<CEvent> records;
    for (const std::string& p : Split(At(r, 11 + h), "/")) records.emplace_back(p);
    std::map<std::pair<int, int>, int> items;  // tile -> item row
    std::vector<std::pair<std::vector<int>, const CEvent*>> aiming;
    for (const std::string& piece : Split(At(r, 10 + h), "/")) {
      std::vector<int> v = Ints(piece);
      ASSERT_GE(v.size(), 3u) << piece;
      if (v[2] != 2) continue;
      ASSERT_EQ(v.size(), 5u) << piece;
      ASSERT_TRUE(inside(v[0], v[1])) << piece;
      ASSERT_TRUE(v[3] >= 0 && v[3] < static_cast<int>(tables_.ItemTable.size())) << piece;
      ASSERT_TRUE(v[4] >= 0 && v[4] < static_cast<int>(records.size())) << piece;
      EXPECT_FALSE(items.count({v[0], v[1]})) << "two objects on one tile: " << piece;
      items[{v[0], v[1]}] = v[3];
      EXPECT_EQ(attribute(grid[v[1]][v[0]]), 0) << "objects stand on floor: " << piece;
      EXPECT_NE((std::vector<int>{v[0], v[1]}), start) << piece;
      EXPECT_NE((std::vector<int>{v[0], v[1]}), goal) << piece;
      int kind = Int(At(tables_.ItemTable[v[3]], 11));
      if (kind == 16 || kind == 17) aiming.push_back({v, &records[v[4]]});
    }
    for (const auto& [v, rec] : aiming) {
      int tx = static_cast<int>(rec->Target.x), ty = static_cast<int>(rec->Target.y);
      EXPECT_TRUE(inside(tx, ty)) << "target of " << v[0] << "," << v[1];
      int kind = Int(At(tables_.ItemTable[v[3]], 11));
      if (kind == 17) {
        auto pad = items.find({tx, ty});
        ASSERT_NE(pad, items.end()) << "a switch names a tile without a pad";
        EXPECT_EQ(Int(At(tables_.ItemTable[pad->second], 11)), 16);
      } else {
        EXPECT_EQ(attribute(grid[ty][tx]), 0) << "a pad sends to floor";
      }
    }
  }
}

pzlsim::Stage Start(int n, const CTableSet& tables) {
  return pzlsim::Stage(tables.StagePZLTable[n], tables, StageMode(n));
}

TEST_F(ScriptKit, EveryStageClearsByTheSolutionItsSourceKeeps) {
  ASSERT_EQ(tables_.StagePZLTable.size(), static_cast<size_t>(kStages));
  for (int n = 0; n < kStages; ++n) {
    SCOPED_TRACE("stage " + std::to_string(n));
    for (const char* which : {"solution", "bonus"}) {
      std::vector<std::string> moves = Directive(n, which);
      if (std::string(which) == "solution") {
        ASSERT_FALSE(moves.empty());
      }
      if (moves.empty()) continue;
      pzlsim::Stage s = Start(n, tables_);
      ASSERT_TRUE(s.Ok()) << s.Error();
      for (size_t i = 0; i < moves.size(); ++i) {
        ASSERT_FALSE(s.GoalReached()) << which << " clears before move " << i + 1;
        const std::string key = s.Key();
        const int charges = s.Player().charges;
        std::string why;
        ASSERT_TRUE(s.Apply(moves[i], why)) << which << " move " << i + 1 << ": " << why;
        if (moves[i] == "B") {
          EXPECT_EQ(s.Player().charges, charges - 1)
              << which << " move " << i + 1 << " breaks nothing";
        } else if (moves[i][0] != 'T') {
          EXPECT_NE(s.Key(), key) << which << " move " << i + 1 << " changes nothing";
        }
      }
      EXPECT_TRUE(s.GoalReached()) << which << " does not reach the goal";
      // The bonus takes the special item; the special item opens a route only on
      // stages 14, 24 and 34.
      if (std::string(which) == "bonus") {
        EXPECT_TRUE(s.Player().special);
      }
    }
  }
}

TEST_F(ScriptKit, NoStageClearsInOneMove) {
  ASSERT_EQ(tables_.StagePZLTable.size(), static_cast<size_t>(kStages));
  for (int n = 0; n < kStages; ++n)
    for (const char* move : {"R", "L", "U", "D", "B"}) {
      pzlsim::Stage s = Start(n, tables_);
      std::string why;
      s.Apply(move, why);
      EXPECT_FALSE(s.GoalReached()) << "stage " << n << " clears with " << move;
    }
}

TEST_F(ScriptKit, SpecialItemsLieOnTheBonusStagesOnly) {
  ASSERT_EQ(tables_.StagePZLTable.size(), static_cast<size_t>(kStages));
  int special = -1;
  for (size_t i = 0; i < tables_.ItemTable.size(); ++i)
    if (Int(At(tables_.ItemTable[i], 5)) == 2) special = static_cast<int>(i);
  ASSERT_GE(special, 0);
  for (int n = 0; n < kStages; ++n) {
    const TableRecord& r = tables_.StagePZLTable[n];
    int h = Ints(At(r, 3)).at(1), count = 0;
    for (const std::string& piece : Split(At(r, 10 + h), "/")) {
      std::vector<int> v = Ints(piece);
      count += v.size() == 5 && v[2] == 2 && v[3] == special;
    }
    bool bonus = n == 14 || n == 24 || n == 34;
    EXPECT_EQ(count, bonus ? 1 : 0) << "stage " << n;
    EXPECT_EQ(!Directive(n, "bonus").empty(), bonus) << "stage " << n;
  }
}

TEST_F(ScriptKit, TheStoryRunsAsTheEventStagesExpect) {
  ASSERT_EQ(tables_.StagePZLTable.size(), static_cast<size_t>(kStages));
  ASSERT_EQ(tables_.EventStagePZLTable.size(), static_cast<size_t>(kEvents));
  // Pictures: the event pictures and the three character frames, or none.
  std::set<int> pictures = {-1, 14, 15, 46};
  for (int t = 18; t <= 45; ++t) pictures.insert(t);
  int hints = 0;
  for (int n = 0; n < kStages; ++n) {
    const TableRecord& r = tables_.StagePZLTable[n];
    int h = Ints(At(r, 3)).at(1);
    for (const std::string& p : Split(At(r, 11 + h), "/"))
      for (const std::string& line : CEvent(p).Lines) {
        EXPECT_TRUE(pictures.count(ParseEvent(line).texture)) << "stage " << n << ": " << line;
        hints += n < 15;
      }
  }
  EXPECT_GE(hints, 5) << "the early stages explain their new objects";

  for (int n = 0; n < kEvents; ++n) {
    const TableRecord& r = tables_.EventStagePZLTable[n];
    ASSERT_GE(r.size(), 2u) << "event " << n;
    for (size_t i = 1; i < r.size(); ++i) {
      EventLine e = ParseEvent(r[i]);
      ASSERT_EQ(e.cells.size(), 14u) << "event " << n << ": " << r[i];
      EXPECT_TRUE(pictures.count(e.texture)) << "event " << n << ": " << r[i];
      // A line without a picture shows the bare screen colour behind the text.
      if (n != 27) {
        EXPECT_NE(e.texture, -1) << "event " << n << ": " << r[i];
      }
    }
    // Events 17 to 19 ask; their answer picks the next event (17: 2nd item, 18: 1st,
    // 19: 1st or 4th).
    EventLine last = ParseEvent(r.back());
    bool asks = n >= 17 && n <= 19;
    EXPECT_EQ(last.Cell(13) != 0, asks) << "event " << n;
    if (asks) {
      EXPECT_GE(Split(last.cells[0], "@").size(), n == 19 ? 4u : 2u) << "event " << n;
    }
  }

  // The staff roll shows its cards from frame 180 to 1800 while its conversation
  // runs; lines that advance by themselves keep it running until the last card is
  // up, and it ends before that card has drifted off the screen.
  const TableRecord& roll = tables_.EventStagePZLTable[27];
  int frames = 0;
  for (size_t i = 1; i < roll.size(); ++i) {
    EventLine e = ParseEvent(roll[i]);
    ASSERT_GT(e.Cell(10), 0) << "the staff roll advances by itself: " << roll[i];
    frames += e.Cell(10) - e.Cell(7) + 1;
  }
  EXPECT_GT(frames, 1830);
  EXPECT_LT(frames, 2100);
}

// Every line stays on the screen with the margin of its window: story lines within
// 640 x 480, a puzzle stage's hints within its 480-pixel play field, choices within
// the screen from the menu's x of 120.
TEST_F(ScriptKit, EveryLineFitsItsScreen) {
  auto check = [](const std::string& line, int right, const std::string& where) {
    EventLine e = ParseEvent(line);
    ASSERT_EQ(e.cells.size(), 14u) << where;
    int size = e.Cell(3), width = 0, lines = 0;
    if (e.Cell(13)) {
      for (const std::string& item : Split(e.cells[0], "@")) {
        Measure(item, 24, width, lines);
        EXPECT_LE(120 + width, 640) << where << ": " << item;
      }
      return;
    }
    Measure(e.cells[0], size, width, lines);
    int left = e.Cell(12) ? 320 - width / 2 : e.Cell(1);
    EXPECT_GE(left, 0) << where << ": " << line;
    EXPECT_LE(left + width + 10, right) << where << ": " << line;
    EXPECT_LE(e.Cell(2) + lines * size + (lines - 1) * e.Cell(7) + 10, 480)
        << where << ": " << line;
  };
  for (int n = 0; n < kEvents; ++n)
    for (size_t i = 1; i < tables_.EventStagePZLTable[n].size(); ++i)
      check(tables_.EventStagePZLTable[n][i], 640, "event " + std::to_string(n));
  for (int n = 0; n < kStages; ++n) {
    const TableRecord& r = tables_.StagePZLTable[n];
    int h = Ints(At(r, 3)).at(1);
    for (const std::string& p : Split(At(r, 11 + h), "/"))
      for (const std::string& line : CEvent(p).Lines)
        check(line, 480, "stage " + std::to_string(n));
  }
}

TEST_F(ScriptKit, AnActionStageBuildsFromStageRecordZero) {
  const TableRecord& r = tables_.StageTable[0];
  int map = Int(At(r, 1));
  ASSERT_TRUE(map >= 0 && map < static_cast<int>(tables_.MapTable.size()));
  CMapData sheet(tables_.MapTable[map]);
  ASSERT_EQ(sheet.Attribute.size(), 16u) << "the action chips number cells by the table's rows";
  std::vector<int> size = Ints(At(r, 3)), start = Ints(At(r, 6));
  ASSERT_EQ(size.size(), 2u);
  const int w = size[0], h = size[1];
  ASSERT_GT(w, 0);
  ASSERT_LE(w, 26) << "chips are made for the first 26 columns only";
  int row = Int(At(r, 5));
  ASSERT_TRUE(row >= 0 && row < static_cast<int>(tables_.PlayerTable.size()));
  EXPECT_EQ(tables_.PlayerTable[row].size(), 13u) << "an action player record";
  ASSERT_EQ(start.size(), 2u);
  EXPECT_TRUE(start[0] >= 0 && start[0] < w && start[1] >= 0 && start[1] < h);
  for (const std::string& def : Split(At(r, 7), "/")) {
    std::vector<std::string> v = Split(def, ",");
    ASSERT_EQ(v.size(), 5u) << def;
    EXPECT_TRUE(Int(v[4]) >= 0 && Int(v[4]) < 54) << def;
  }
  ASSERT_EQ(r.size(), static_cast<size_t>(10 + 2 * h)) << "chips, objects, two placement lines";
  for (int y = 0; y < h; ++y) {
    std::vector<int> chips = Ints(At(r, 8 + y));
    ASSERT_EQ(chips.size(), static_cast<size_t>(w)) << "chip row " << y;
    for (int c : chips) {
      ASSERT_TRUE(c >= 0 && c < 256) << c;
      int a = sheet.Attribute[c / 16][c % 16];
      EXPECT_TRUE(a < 2 || a - 2 < static_cast<int>(sheet.Slopes.size())) << "chip " << c;
    }
  }
  std::vector<CEvent> enemies, items;
  for (const std::string& p : Split(At(r, 8 + 2 * h), "/")) enemies.emplace_back(p);
  for (const std::string& p : Split(At(r, 9 + 2 * h), "/")) items.emplace_back(p);
  int placed = 0;
  for (int y = 0; y < h; ++y) {
    std::vector<int> pairs = Ints(At(r, 8 + h + y));
    ASSERT_EQ(pairs.size(), static_cast<size_t>(2 * w)) << "object row " << y;
    for (int x = 0; x < w; ++x) {
      int a = pairs[2 * x], k = pairs[2 * x + 1];
      if (a == 0) continue;
      ++placed;
      ASSERT_TRUE(a == 1 || a == 2) << x << "," << y;
      const std::vector<CEvent>& list = a == 1 ? enemies : items;
      ASSERT_TRUE(k >= 1 && k <= static_cast<int>(list.size())) << x << "," << y;
      const Table& table = a == 1 ? tables_.EnemyTable : tables_.ItemTable;
      int type = list[k - 1].TableRow;
      EXPECT_TRUE(type >= 0 && type < static_cast<int>(table.size())) << x << "," << y;
    }
  }
  EXPECT_GT(placed, 0);
  // Enemies: the lines their reader needs, a sprite inside its texture, action lines
  // of their type's length with an interval the timer can divide by.
  for (const TableRecord& e : tables_.EnemyTable) {
    SCOPED_TRACE(At(e, 1));
    ASSERT_GE(e.size(), 11u);
    std::vector<int> sz = Ints(At(e, 4));
    int texture = Int(At(e, 8));
    ASSERT_TRUE(texture >= 0 && texture < 54);
    ASSERT_EQ(sz.size(), 2u);
    EXPECT_LE(sz[0], datagen::kTextures[texture].width);
    EXPECT_LE(sz[1], datagen::kTextures[texture].height);
    for (size_t i = 10; i < e.size(); ++i) {
      std::vector<std::string> v = Split(e[i], ",");
      ASSERT_GE(v.size(), 5u) << e[i];
      EXPECT_GE(Int(v[2]), 1) << e[i];
      int type = Int(v[4]);
      EXPECT_EQ(v.size(), type == 0 ? 16u : 12u) << e[i];
    }
  }
}

}  // namespace
