// The puzzle stage's record: map size, tiles, chips, objects, placement records and
// backgrounds, from well-formed and from broken records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "puzzle/stage_pzl.h"
#include "puzzle_fixture.h"
#include "ui/background.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The underscore follows each letter, but the number is kept whole: "12_", not "1_2_".
TEST(StagePZL, ConstructorNamesTheStage) {
  const CStagePZL puzzle(12);
  EXPECT_EQ(puzzle.StageNo, 12);
  EXPECT_EQ(puzzle.Name, "S_t_a_g_e_12_");
  EXPECT_EQ(CStagePZL(0).Name, "S_t_a_g_e_0_");
}

// Calls Load directly instead of entering the stage, so the tests see just what the record gives,
// without the player, chips or panels that a real start adds.
class StageLoad : public ::testing::Test {
 protected:
  // One puzzle stage and no event stages are enough here. Must stay declared before stage, whose
  // initialiser looks into it.
  PuzzleGame p{1, 0};
  CStagePZL& stage = p.Stage(0);
};

TEST_F(StageLoad, ReadsEveryLineOfAWholeRecord) {
  stage.Load({"#0", "0", "first_room", "4,3", "2.5,7", "9", "1,2", "3,1", "12",
              "0,0,1,0,4/10,20,2,3,13",
              "5,0,-5,6,99",  // the fifth value lies past the map's width
              "0,2,0,7", "6,6,6,6",
              "1,1,2,1,0/2,2,2,0,1/1,1,2,2,1/9/3",  // (1,1) twice: the second wins
              "warp,0,0,0,12,3,255,128,0$hello/plain,1,0,0,1,2,0,0,0"});

  EXPECT_EQ(stage.MapIndex, 0);
  EXPECT_FLOAT_EQ(stage.MapSize.x, 4.0f);
  EXPECT_FLOAT_EQ(stage.MapSize.y, 3.0f);
  EXPECT_EQ(stage.ChipLayer.GetSize(), std::make_pair(4, 3));
  EXPECT_FLOAT_EQ(stage.ScrollSpeed.x, 2.5f);
  EXPECT_FLOAT_EQ(stage.ScrollSpeed.y, 7.0f);
  // Kept as written, since Load alone does not replace the row; entering a stage puts the mode of
  // its number there.
  EXPECT_EQ(stage.PlayerRow, 9);
  EXPECT_FLOAT_EQ(stage.StartTile.x, 1.0f);
  EXPECT_FLOAT_EQ(stage.StartTile.y, 2.0f);
  EXPECT_FLOAT_EQ(stage.GoalTile.x, 3.0f);
  EXPECT_FLOAT_EQ(stage.GoalTile.y, 1.0f);
  EXPECT_EQ(stage.Charges, 12);

  // Chips above 0 are stored; 0 and below leave the cell empty (it shows chip 0).
  const std::vector<std::vector<int>> grid = {{5, 0, 0, 6}, {0, 2, 0, 7}, {6, 6, 6, 6}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      const std::vector<int> want =
          grid[r][c] > 0 ? std::vector<int>{grid[r][c]} : std::vector<int>{};
      EXPECT_EQ(stage.ChipLayer.GetCell(c, r), want) << c << "," << r;
    }
  // The surplus 99 of the first row is dropped instead of widening the map.
  EXPECT_THAT(stage.ChipLayer.GetCell(4, 0), IsEmpty());

  // An object piece starts with its tile, and the remaining values become the cell: "1,1,2,2,1"
  // stores 2, 2, 1 at (1, 1).
  EXPECT_THAT(stage.ObjectLayer.GetCell(1, 1), ElementsAre(2, 2, 1));
  EXPECT_THAT(stage.ObjectLayer.GetCell(2, 2), ElementsAre(2, 0, 1));

  ASSERT_EQ(stage.ItemRecords.size(), 2u);
  EXPECT_EQ(stage.ItemRecords[0]->RecordName, "warp");
  EXPECT_THAT(stage.ItemRecords[0]->Lines, ElementsAre("hello"));
  EXPECT_EQ(stage.ItemRecords[1]->RecordName, "plain");

  ASSERT_EQ(stage.Backgrounds.size(), 2u);
  // The last value of a background piece is the texture number and the one before it the layer:
  // "10,20,2,3,13" is texture 13 on layer 3.
  EXPECT_EQ(stage.Backgrounds[0]->Texture, p.G().Textures[4]);
  EXPECT_EQ(stage.Backgrounds[1]->Texture, p.G().Textures[13]);
  EXPECT_FLOAT_EQ(stage.Backgrounds[1]->Pos.x, 10.0f);
  EXPECT_EQ(stage.Backgrounds[1]->Layer, 3);
}

// An empty value is skipped, not read as 0; otherwise "3,,4" would give a map of height 0 and no
// grid rows.
TEST_F(StageLoad, EmptyValuesDoNotCountAndLinesMayBeEmpty) {
  // "3,,4" is 3 by 4; an empty object line places nothing; no placement line.
  stage.Load({"#0", "0", "x", "3,,4", "0,0", "0", "0,0", "0,0", "0", "", "1", "1", "1", "1", ""});
  EXPECT_EQ(stage.ChipLayer.GetSize(), std::make_pair(3, 4));
  EXPECT_THAT(stage.ChipLayer.GetCell(0, 3), ElementsAre(1));
  EXPECT_THAT(stage.Backgrounds, IsEmpty());
  EXPECT_THAT(stage.ItemRecords, IsEmpty());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_THAT(stage.ObjectLayer.GetCell(x, y), IsEmpty());
}

TEST_F(StageLoad, BrokenRecordsReadMissingValuesAsZeroAndSayWhat) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* logged;
  };
  // The row count comes from the record itself, so a missing size means 0 rows and "2,5" asks for
  // five where two are left. In the huge case the number of cells, 4 * 10^18, would not fit 32
  // bits: Load has to stop at the lines that exist.
  const std::vector<Case> cases = {
      {"no lines at all", {}, "fewer than its"},
      {"only the # line", {"#0"}, "fewer than its 0 grid rows and object line"},
      {"grid cut short",
       {"#0", "0", "x", "2,5", "0", "0", "1", "1", "3", "", "1,1", "1"},
       "fewer than its 5 grid rows"},
      {"short row",
       {"#0", "0", "x", "3,2", "0", "0", "0", "0", "0", "", "4", "4,4,4", "7,7", ""},
       "holds 1 of its 3 values"},
      {"object without a cell",
       {"#0", "0", "x", "1,1", "0", "0", "0", "0", "0", "", "1", "8/5,5,2,0,0"},
       "names no cell"},
      {"huge grid",
       {"#0", "0", "x", "2000000000,2000000000", "0", "0", "0", "0", "0", "", "1"},
       "fewer than its"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qm::LogCapture log;
    stage.Load(c.lines);
    EXPECT_THAT(log.Text(), HasSubstr(c.logged));
  }
  // What each left: the short grid took its rows as far as the record went.
  stage.Load({"#0", "0", "x", "3,2", "0", "0", "0", "0", "0", "", "4", "4,4,4", "7,7", ""});
  EXPECT_THAT(stage.ChipLayer.GetCell(0, 0), ElementsAre(4));
  EXPECT_THAT(stage.ChipLayer.GetCell(1, 0), IsEmpty());
  // A short row costs just its own cells; the next row still lands at its proper height.
  EXPECT_THAT(stage.ChipLayer.GetCell(2, 1), ElementsAre(4));
  EXPECT_THAT(stage.ObjectLayer.GetCell(7, 7), IsEmpty()) << "a piece of two numbers: empty list";

  stage.Load({"#0", "0", "x", "1,1", "0", "0", "0", "0", "0", "", "1", "8/5,5,2,0,0"});
  // The bad piece "8" does not stop the one after it. The object layer also takes cells beyond the
  // 1 by 1 map, unlike the chip grid.
  EXPECT_THAT(stage.ObjectLayer.GetCell(5, 5), ElementsAre(2, 0, 0));

  // Loading nothing must also wipe what the load before it left behind.
  stage.Load({});
  EXPECT_EQ(stage.MapIndex, 0);
  EXPECT_EQ(stage.ChipLayer.GetSize(), std::make_pair(0, 0));
  EXPECT_EQ(stage.Charges, 0);
  EXPECT_THAT(stage.ItemRecords, IsEmpty());
}

// The same stage object is loaded again on later visits, so any layer, list or number that Load
// did not clear first would leak into the next one.
TEST_F(StageLoad, EveryVisitStartsFromItsRecordAlone) {
  // A wider first record with chips and objects where the second has none.
  const std::vector<std::string> wide = {"#0",
                                         "0",
                                         "x",
                                         "3,2",
                                         "0",
                                         "0",
                                         "0",
                                         "0",
                                         "3",
                                         "0,0,1,0,4",
                                         "1,2,3",
                                         "4,5,6",
                                         "2,1,2,0,0/0,1,2,1,0",
                                         "p,0,0,0,1,0,0,0,0"};
  const std::vector<std::string> narrow = {"#0",
                                           "0",
                                           "x",
                                           "2,1",
                                           "0",
                                           "0",
                                           "0",
                                           "0",
                                           "3",
                                           "0,0,1,0,4",
                                           "1,2",
                                           "0,0,2,1,0",
                                           "p,0,0,0,1,0,0,0,0"};
  stage.Load(wide);
  ASSERT_THAT(stage.ChipLayer.GetCell(2, 1), ElementsAre(6));
  ASSERT_THAT(stage.ObjectLayer.GetCell(2, 1), ElementsAre(2, 0, 0));
  // Backgrounds are tasks, and loading makes new ones. Without this the old one would still be
  // counted at the end of the test.
  p.G().Tasks->DeleteAll();  // the stage change in between
  stage.Load(narrow);
  EXPECT_THAT(stage.ChipLayer.GetCell(0, 0), ElementsAre(1));
  EXPECT_THAT(stage.ChipLayer.GetCell(1, 0), ElementsAre(2));
  // Cells that the 3 by 2 record filled or covered and the 2 by 1 record does not have.
  for (auto [x, y] : {std::pair{2, 0}, {0, 1}, {1, 1}, {2, 1}}) {
    EXPECT_THAT(stage.ChipLayer.GetCell(x, y), IsEmpty()) << x << "," << y;
    EXPECT_THAT(stage.ObjectLayer.GetCell(x, y), IsEmpty()) << x << "," << y;
  }
  EXPECT_THAT(stage.ObjectLayer.GetCell(0, 0), ElementsAre(2, 1, 0));

  // The same record again gives the same stage.
  p.G().Tasks->DeleteAll();
  stage.Load(narrow);
  EXPECT_THAT(stage.ChipLayer.GetCell(1, 0), ElementsAre(2));
  EXPECT_THAT(stage.ObjectLayer.GetCell(0, 0), ElementsAre(2, 1, 0));
  EXPECT_EQ(stage.ItemRecords.size(), 1u);
  EXPECT_EQ(stage.Backgrounds.size(), 1u);
  // The one task is the background; repeated loads must not pile them up.
  EXPECT_EQ(p.G().Tasks->GetNumActiveTask(), 1);
}

}  // namespace
