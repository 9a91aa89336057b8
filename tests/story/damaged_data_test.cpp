// The game started on damaged table files: values that used to crash, hang or run
// into undefined behaviour are refused or held to what the game can use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/task.h"
#include "game/map_data.h"
#include "game/mover.h"
#include "platform/log.h"
#include "puzzle/player_pzl.h"
#include "puzzle/stage_pzl.h"
#include "story/stage_event.h"
#include "tests/story/story_fixture.h"
#include "ui/chat.h"

namespace {

std::string Lines(const TableRecord& record) {
  std::string text;
  for (const std::string& line : record) text += line + "\n";
  return text;
}

// Every size line of a table made 3e9 pixels wide.
std::string HugeSizes(std::string table, const std::vector<std::string>& sizes) {
  for (const std::string& size : sizes) {
    for (size_t at = table.find("\n" + size + "\n"); at != std::string::npos;
         at = table.find("\n" + size + "\n", at + 1))
      table.replace(at + 1, size.size(), "3000000000" + size.substr(size.find(',')));
  }
  return table;
}

TEST(DamagedData, HugeSheetsAndSizesStartAndPlay) {
  StoryGame s;
  std::string maps = MapTableText();
  maps.erase(maps.rfind("#1\n"));
  s.h.Write("script/Map.bin",
            maps + "#1\nendless\n13\n0,2147483647\n#2\nlong\n13\n0,20000000\n#3\n");
  s.h.Write("script/Player.bin", HugeSizes(PlayerTableText(), {"32,48"}));
  s.h.Write("script/Item.bin", HugeSizes(ItemTableText(), {"32,32", "32,48"}));
  // Stage 0: a block, and a pickup whose animation takes a sheet width.
  s.h.Write("script/StagePZL0.bin", Lines(CorridorRecord(6, 4, "2,1,2,1,0/3,1,2,0,0")));
  qm::LogCapture log;
  CACTGame& g = s.Make();
  ASSERT_GE(g.MapDefs.size(), 3u);
  for (size_t m = 1; m < 3; ++m) EXPECT_TRUE(g.MapDefs[m]->Attribute.empty()) << m;
  EXPECT_NE(log.Text().find("cells refused"), std::string::npos);

  s.Enter(g.FirstPlay);
  CStagePZL* stage = s.Current<CStagePZL>();
  ASSERT_NE(stage, nullptr);
  ASSERT_NE(stage->PuzzlePlayer, nullptr);
  EXPECT_EQ(stage->PuzzlePlayer->Size.x, 3e9f);
  int hugeItems = 0;  // the block: the animated pickup has a size of its own
  CTaskIterator it(g.Tasks);
  while (it.HasNext()) {
    auto* m = static_cast<CMover*>(it.Next());
    hugeItems += m != stage->PuzzlePlayer && m->Size.x == 3e9f;
  }
  EXPECT_EQ(hugeItems, 1);
  const int frame = stage->Frame;
  s.Ticks(60);
  EXPECT_GT(stage->Frame, frame) << "the stage plays on";
}

TEST(DamagedData, EventLineGlyphsAreHeldToTheScreen) {
  StoryGame s;
  const std::string rest = ",9,2,1,0,1,1,0,1,0,0;-1,0";
  s.WriteEvent(0, {"あい,32,352,8000" + rest, "う,32,352,40000" + rest, "え,32,352,480" + rest});
  s.Make();
  qm::LogCapture log;
  s.Enter(s.G().FirstEvent);
  CStageEvent& event = *s.Current<CStageEvent>();
  std::vector<int> sizes;
  for (int tick = 0; tick < 600 && sizes.size() < 3; ++tick) {
    CPlayerPZL* actor = event.Actor();
    CChat* chat = actor ? actor->Chat : nullptr;
    if (chat && chat->Finished) {
      sizes.push_back(chat->CharSize);
      s.Tick({KEY_Z});
      s.Ticks(2);
    } else {
      s.Tick();
    }
  }
  EXPECT_EQ(sizes, (std::vector<int>{480, 480, 480}));
  EXPECT_NE(log.Text().find("glyphs of 8000 pixels shown at 480"), std::string::npos);
  EXPECT_NE(log.Text().find("glyphs of 40000 pixels"), std::string::npos);
  EXPECT_EQ(log.Text().find("glyphs of 480 pixels"), std::string::npos);
}

}  // namespace
