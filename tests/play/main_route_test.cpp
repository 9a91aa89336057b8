// The game played from the logo screen to the congratulation screen and back, over the
// demo data, on the real OpenGL device under the offscreen driver and the real glyph
// rasteriser, fed only through the keyboard: the title's new game, every event of the
// main route, every chapter select between them and every puzzle stage by its
// solution (by its bonus run where it opens a story route).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/play_driver.h"

namespace {

// The stages of the main route in order, by the story's routing: each chapter's
// select between its stages, the events that lead from one chapter to the next, the
// bonus events that the special items open, and the ending.
std::vector<int> MainRoute(const CACTGame& g) {
  const int E = g.FirstEvent, S = g.FirstSelect, P = g.FirstPlay;
  // The events from the end of chapter c to the select of chapter c + 1.
  const std::vector<std::vector<int>> between = {
      {1, 2}, {3, 4}, {5, 7}, {8, 9}, {10, 12}, {13, 14}, {17, 18, 19, 22, 23}, {24, 25}};
  auto bonusEvent = [](int stage) {
    return stage == 14 ? 6 : stage == 24 ? 11 : stage == 34 ? 16 : -1;
  };
  std::vector<int> route = {g.FirstCredit, g.FirstTitle, E + 0};
  for (int c = 0; c < 9; ++c) {
    route.push_back(S + c);
    for (int k = 0; k < 5; ++k) {
      const int n = c * 5 + k;
      route.push_back(P + n);
      if (n == 44) break;
      if (bonusEvent(n) >= 0) route.push_back(E + bonusEvent(n));
      route.push_back(S + c);
    }
    if (c < 8)
      for (int e : between[static_cast<size_t>(c)]) route.push_back(E + e);
  }
  for (int s : {E + 26, E + 27, g.FirstResult, g.FirstCredit}) route.push_back(s);
  return route;
}

std::string Describe(const CACTGame& g, int stage) {
  if (stage == g.FirstCredit) return "logo";
  if (stage == g.FirstTitle) return "title";
  if (stage == g.FirstResult) return "congratulation";
  if (stage >= g.FirstPlay) return "stage " + std::to_string(stage - g.FirstPlay);
  if (stage >= g.FirstSelect) return "select " + std::to_string(stage - g.FirstSelect);
  return "event " + std::to_string(stage - g.FirstEvent);
}

TEST(MainRoute, FromTheLogoThroughTheWholeStoryToTheCongratulationAndBack) {
  play::Rig rig({QM_PLAY_GAME_DIR, /*realGraphics=*/true, /*drawEvery=*/30, /*realGlyphs=*/true});
  ASSERT_TRUE(rig.Ok()) << rig.Error();
  CACTGame& g = rig.Game();
  ASSERT_NE(g.Graphics, nullptr) << "the OpenGL device under the offscreen driver";
  play::Driver driver(rig);

  std::string why;
  ASSERT_TRUE(driver.PlayMainRoute(QM_SCRIPT_SOURCE, why)) << why;

  // The story's routing, each stage left by its own exit.
  const std::vector<play::Visit>& visits = driver.Visits();
  std::vector<int> taken;
  for (const play::Visit& v : visits) taken.push_back(v.stage);
  const std::vector<int> route = MainRoute(g);
  ASSERT_EQ(taken.size(), route.size());
  for (size_t i = 0; i < route.size(); ++i) {
    ASSERT_EQ(Describe(g, taken[i]), Describe(g, route[i])) << "visit " << i;
    if (i + 1 < route.size()) {
      EXPECT_FALSE(visits[i].exit.empty())
          << Describe(g, taken[i]) << " (visit " << i << ") was left by no exit of its own";
    }
    // Every slot taken from the pool is a task of the stage just entered.
    EXPECT_EQ(visits[i].tasksAtEntry, visits[i].slotsAtEntry) << "visit " << i;
  }
  EXPECT_EQ(visits.back().tasksAtEntry, visits.front().tasksAtEntry)
      << "back on the logo screen, the pool holds what it held the first time";

  // Every stage cleared and every route opened; the file holds what the last save
  // wrote, at the last chapter's select before its last stage, whose clear leads
  // straight into the ending.
  for (int n = 0; n < 45; ++n) EXPECT_EQ(g.Progress.Cleared[n], 1) << "stage " << n;
  std::vector<unsigned char> bytes;
  {
    std::ifstream in(rig.SaveFilePath(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_EQ(bytes.size(), 2u * kSaveDataSize);
  SSaveData saved{};
  DecodeSaveData(bytes.data(), saved);
  EXPECT_EQ(saved.Chapter, 8);
  for (int n = 0; n < 44; ++n) EXPECT_EQ(saved.Cleared[n], 1) << "stage " << n;
  EXPECT_EQ(saved.Cleared[44], 0);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(saved.Route[r], 1) << "route " << r;
  for (int e : {0, 1, 2, 5, 6, 17, 22, 23, 24, 25}) EXPECT_EQ(saved.EventSeen[e], 1) << e;
  EXPECT_TRUE(rig.h.boxes.empty()) << "no message box, the font's included";
  std::printf("main route: %zu stages, %lld ticks\n", visits.size(),
              static_cast<long long>(rig.Ticks()));
}

}  // namespace
