/*
 * Builds CMapData from lists of text lines and checks the grids and slope pieces that come out.
 * The lines run "#0", name, texture index, "columns,rows", the rows of Attribute, the rows of
 * Attribute2, then one line of slopes parted by '#'. Slopes are cut into pieces 32 pixels wide,
 * and a kept piece's cell in Attribute gets its index in Slopes plus 2. Broken records follow,
 * then direct AddSlope calls with values beyond what text supplies.
 */
#include "game/map_data.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/log.h"

namespace {

using Grid = std::vector<std::vector<int>>;

// Points go upper left, lower left, lower right, upper right, measured from the corner of the
// piece's own cell. The list must not be longer than Point.
void ExpectPiece(const CTrapezo& piece, std::initializer_list<SVector2> points) {
  int i = 0;
  for (const SVector2& p : points) {
    EXPECT_FLOAT_EQ(piece.Point[i].x, p.x) << "point " << i;
    EXPECT_FLOAT_EQ(piece.Point[i].y, p.y) << "point " << i;
    ++i;
  }
}

TEST(MapData, ReadsTheRecordLineByLine) {
  const CMapData map({"#0", "forest", "7", "3,2", "0,1,2", "1,abc,5x", "9,9,9", "8,8,8", ""});
  EXPECT_EQ(map.MapName, "forest");
  EXPECT_EQ(map.TextureIndex, 7);
  // "abc" has no leading number and reads as 0, while "5x" keeps its 5.
  EXPECT_EQ(map.Attribute, (Grid{{0, 1, 2}, {1, 0, 5}}));
  EXPECT_EQ(map.Attribute2, (Grid{{9, 9, 9}, {8, 8, 8}}));
  EXPECT_TRUE(map.Slopes.empty());
}

TEST(MapData, CutsASlopeIntoOnePiecePerCell) {
  const CMapData map(
      {"#0", "hill", "1", "2,2", "0,0", "0,0", "0,0", "0,0", "0,40,0,64,64,64,64,32"});
  ASSERT_EQ(map.Slopes.size(), 2u);
  // The top edge rises from y 40 to 32 over 64 pixels, so it is at 36 where the cells meet. Less
  // the 32 of row 1, that gives 8, 4 and 0.
  ExpectPiece(*map.Slopes[0], {{0, 8}, {0, 32}, {32, 32}, {32, 4}});
  ExpectPiece(*map.Slopes[1], {{0, 4}, {0, 32}, {32, 32}, {32, 0}});
  EXPECT_EQ(map.Attribute, (Grid{{0, 0}, {2, 3}}));
}

TEST(MapData, SlopesShareOneNumberingAndCutWholeCellsOnly) {
  // The second slope is 95 pixels wide: two pieces, not three; the third is too
  // narrow for any.
  const CMapData map({"#0", "hill", "1", "4,2", "1,1,1,1", "0,0,0,0", "0,0,0,0", "0,0,0,0",
                      "0,40,0,64,64,64,64,32#64,0,64,32,159,32,159,19#0,0,0,32,31,32,31,0"});
  ASSERT_EQ(map.Slopes.size(), 4u);
  EXPECT_EQ(map.Attribute, (Grid{{1, 1, 4, 5}, {2, 3, 0, 0}}));
  // The edge drops 19 pixels over 95, or 0.2 a pixel: 6.4 after one cell, 12.8 after two.
  ExpectPiece(*map.Slopes[2], {{0, 0}, {0, 32}, {32, 32}, {32, 6.4f}});
  ExpectPiece(*map.Slopes[3], {{0, 6.4f}, {0, 32}, {32, 32}, {32, 12.8f}});
}

TEST(MapData, MalformedRecordsAreCompletedWithZerosAndStayInsideTheGrid) {
  qm::LogCapture log;
  const struct {
    const char* what;
    std::vector<std::string> record;
    Grid attribute;
    size_t slopes;
  } cases[] = {
      {"no lines", {}, {}, 0},
      {"rows missing", {"#0", "m", "0", "2,3", "4"}, {{4, 0}, {0, 0}, {0, 0}}, 0},
      {"shape missing", {"#0", "m", "0"}, {}, 0},
      {"negative shape", {"#0", "m", "0", "-2,3", "1,1"}, {}, 0},
      {"huge shape", {"#0", "m", "0", "100000,100000"}, {}, 0},
      {"no columns and endless rows", {"#0", "m", "0", "0,2147483647"}, {}, 0},
      {"no columns and twenty million rows", {"#0", "m", "0", "0,20000000"}, {}, 0},
      {"a strip longer than any sheet", {"#0", "m", "0", "1025,1", "1"}, {}, 0},
      {"short slope entry", {"#0", "m", "0", "1,1", "0", "0", "0,0,0,32,32,32,32"}, {{2}}, 1},
      {"slope past the last column",
       {"#0", "m", "0", "2,1", "0,0", "0,0", "32,0,32,32,128,32,128,0"},
       {{0, 2}},
       1},
      {"slope left of the sheet",
       {"#0", "m", "0", "2,1", "0,0", "0,0", "-64,0,-64,32,64,32,64,0"},
       {{2, 3}},
       2},
      {"slope below the sheet",
       {"#0", "m", "0", "2,1", "0,0", "0,0", "0,64,0,96,64,96,64,64"},
       {{0, 0}},
       0},
      {"slope of huge width",
       {"#0", "m", "0", "2,1", "0,0", "0,0", "0,0,0,32,2147483647,32,2147483647,0"},
       {{2, 3}},
       2},
      {"narrow or reversed slopes",
       {"#0", "m", "0", "1,1", "0", "0", "0,0,0,0,31,0,31,0#32,0,0,0,0,0,0,0"},
       {{0}},
       0},
  };
  for (const auto& c : cases) {
    const CMapData map(c.record);
    EXPECT_EQ(map.Attribute, c.attribute) << c.what;
    // Attribute2 must match Attribute in rows even when the record ends before it.
    EXPECT_EQ(map.Attribute2.size(), c.attribute.size()) << c.what;
    EXPECT_EQ(map.Slopes.size(), c.slopes) << c.what;
  }
  EXPECT_NE(log.Text().find("refused"), std::string::npos);
  EXPECT_NE(log.Text().find("outside"), std::string::npos);

  // Corners no record can spell, from a caller: nothing overflows, and only cells of
  // the grid get pieces.
  CMapData map({"#0", "m", "0", "2,1", "0,0"});
  map.AddSlope(NAN, 0, 0, 32, 64, 32, 64, 0);
  EXPECT_NE(log.Text().find("unusable corners"), std::string::npos);
  EXPECT_TRUE(map.Slopes.empty());
  // 3e9 is above the largest 32-bit int, so a bare cast to int would be undefined.
  map.AddSlope(0, 3e9f, 0, 32, 64, 32, 64, 0);  // far below the sheet
  EXPECT_TRUE(map.Slopes.empty());
  map.AddSlope(-1e30f, 0, 0, 32, 1e30f, 32, 1e30f, 0);  // across the whole sheet
  EXPECT_EQ(map.Slopes.size(), 2u);
  // The calls that added nothing used up no numbers, so the first piece here still gets 2.
  EXPECT_EQ(map.Attribute, (Grid{{2, 3}}));
}

}  // namespace
