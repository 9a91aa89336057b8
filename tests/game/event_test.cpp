/*
 * Parses placement records, text lines holding a name, comma-separated numbers and then text parts
 * set off by dollar signs, and compares the fields of the resulting CEvent. Complete records come
 * first, then ones with gaps, surplus values or too few.
 */
#include "game/event.h"

#include <gtest/gtest.h>

#include "platform/log.h"

namespace {

TEST(PlacementRecord, ReadsValuesColourAndLines) {
  const CEvent warp("warp,0,0,0,12,3,255,128,0$hello");
  EXPECT_EQ(warp.RecordName, "warp");
  EXPECT_FLOAT_EQ(warp.Target.x, 12.0f);
  EXPECT_FLOAT_EQ(warp.Target.y, 3.0f);
  EXPECT_EQ(warp.Color, 0xFFFF8000u);
  EXPECT_EQ(warp.Lines, std::vector<std::string>{"hello"});

  const CEvent talk("pad,4,7,8,1,2,300,-1,0$こんにちは$@n二行目$$end,x");
  EXPECT_EQ(talk.TableRow, 4);
  EXPECT_EQ(talk.Value1, 7);
  EXPECT_EQ(talk.Value2, 8);
  // 300 is 0x12C and keeps 0x2C; -1 keeps 0xFF.
  EXPECT_EQ(talk.Color, 0xFF2CFF00u) << "each component keeps its low 8 bits";
  // The doubled dollar sign adds no empty line, and a comma after the first dollar sign is plain
  // text.
  EXPECT_EQ(talk.Lines, (std::vector<std::string>{"こんにちは", "@n二行目", "end,x"}));
  EXPECT_EQ(talk.Lines[0], "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd") << "Shift-JIS bytes";
}

TEST(PlacementRecord, EmptyValuesShiftAndMissingOnesReadAsZero) {
  const CEvent noLines("a,1,,2,3,4,5,6,7,8,99");
  EXPECT_TRUE(noLines.Lines.empty());
  EXPECT_EQ(noLines.TableRow, 1);
  // The gap is skipped, so 2 moves up into Value1 and 99 is left over.
  EXPECT_EQ(noLines.Value1, 2);
  EXPECT_FLOAT_EQ(noLines.Target.x, 4.0f);
  EXPECT_EQ(noLines.Color, 0xFF060708u);

  qm::LogCapture log;
  const struct {
    const char* line;
    int tableRow;
  } cases[] = {{"short,5", 5}, {"", 0}, {"$only a line", 0}, {"x,9999999999", 2147483647}};
  for (const auto& c : cases) {
    const CEvent e(c.line);
    EXPECT_EQ(e.TableRow, c.tableRow) << c.line;
    EXPECT_EQ(e.Value1, 0) << c.line;
    EXPECT_FLOAT_EQ(e.Target.y, 0.0f) << c.line;
    EXPECT_EQ(e.Color, 0xFF000000u) << c.line;
  }
  EXPECT_NE(log.Text().find("the rest read as 0"), std::string::npos);
}

}  // namespace
