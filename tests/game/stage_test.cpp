/*
 * Checks the parts of a stage that need no running game: the sparse cells of a map layer, and the
 * fields a map stage resets when a visit begins. BeginVisit drops pointers to the previous visit's
 * tasks and restores the counters, but keeps the records, which ClearRecords empties.
 */
#include "game/stage.h"

#include <gtest/gtest.h>

#include "game/map_layer.h"

namespace {

// A map stage of no kind in particular.
class CPlainMapStage : public CStageMap {
 public:
  explicit CPlainMapStage(int stageNo) : CStageMap(stageNo) {}
  void Load(std::vector<std::string>) override {}
  bool Play(const SKeyState&) override { return false; }
};

TEST(MapLayer, CellsAreSparseAndReplacedWhole) {
  CMapLayer layer;
  EXPECT_EQ(layer.GetSize(), std::make_pair(0, 0));
  layer.SetSize(20, 15);
  EXPECT_EQ(layer.GetSize(), std::make_pair(20, 15));

  EXPECT_TRUE(layer.GetCell(3, 5).empty());
  layer.SetCell(3, 5, std::vector<int>{2, 1, 0});
  EXPECT_EQ(layer.GetCell(3, 5), (std::vector<int>{2, 1, 0}));
  EXPECT_TRUE(layer.GetCell(5, 3).empty()) << "(3, 5) and (5, 3) are different cells";
  // A single number replaces the whole list in the cell; it is not added to the 2, 1, 0 from
  // before.
  layer.SetCell(3, 5, 7);
  EXPECT_EQ(layer.GetCell(3, 5), std::vector<int>{7});
  // Any cell is valid, whatever the size.
  layer.SetCell(-4, 100, std::vector<int>{1, 2});
  EXPECT_EQ(layer.GetCell(-4, 100), (std::vector<int>{1, 2}));

  // Changing the returned list must not reach the layer; a new value goes in through SetCell.
  std::vector<int> copy = layer.GetCell(3, 5);
  copy.push_back(1);
  EXPECT_EQ(layer.GetCell(3, 5), std::vector<int>{7}) << "GetCell hands out a copy";
}

TEST(Stage, AMapStageKeepsItsNumberAndStartsEmpty) {
  const CPlainMapStage stage(3);
  EXPECT_EQ(stage.StageNo, 3);
  EXPECT_EQ(stage.Paused, 0);
  EXPECT_EQ(stage.Time, 10000);
  EXPECT_TRUE(stage.ItemRecords.empty());
  EXPECT_TRUE(stage.EnemyRecords.empty());
}

TEST(Stage, BeginVisitForgetsThePreviousVisitsMovers) {
  CPlainMapStage stage(1);
  // Stand-ins for tasks of the last visit; a new visit must not touch them, only drop them.
  alignas(16) char gone[64];
  // The buffer holds no real object, so these pointers may be compared and overwritten but not
  // followed or deleted.
  stage.Player = reinterpret_cast<CPlayer*>(gone);
  stage.Shadow2[1][4] = reinterpret_cast<CShadow*>(gone);
  stage.Boss = reinterpret_cast<CMover*>(gone);
  stage.Menu = stage.SubMenu = reinterpret_cast<CMenu*>(gone);
  stage.Fade = reinterpret_cast<CScreen*>(gone);
  stage.Backgrounds.push_back(reinterpret_cast<CBackGround*>(gone));
  stage.Ready = reinterpret_cast<CText*>(gone);
  stage.TimeDigits = reinterpret_cast<COrgScore*>(gone);
  stage.ItemRecords.push_back(std::make_unique<CEvent>("keep,1"));
  stage.Frame = 99;
  // This and the values around it differ from the starting ones, so a field that BeginVisit
  // skipped would show.
  stage.Time = 5;
  stage.Clearing = 1;
  stage.Paused = 1;

  stage.BeginVisit();
  EXPECT_EQ(stage.Player, nullptr);
  EXPECT_EQ(stage.Shadow2[1][4], nullptr);
  EXPECT_EQ(stage.Boss, nullptr);
  EXPECT_EQ(stage.Menu, nullptr);
  EXPECT_EQ(stage.SubMenu, nullptr);
  EXPECT_EQ(stage.Fade, nullptr);
  EXPECT_TRUE(stage.Backgrounds.empty());
  EXPECT_EQ(stage.Ready, nullptr);
  EXPECT_EQ(stage.TimeDigits, nullptr);
  EXPECT_EQ(stage.Frame, 0);
  EXPECT_EQ(stage.Time, 10000);
  EXPECT_EQ(stage.Clearing, 0);
  EXPECT_EQ(stage.Paused, 0);
  EXPECT_EQ(stage.ItemRecords.size(), 1u) << "records are the stage's own; Load replaces them";
  // Dropping the records is a separate step, so a stage can be visited again without loading them
  // anew.
  stage.ClearRecords();
  EXPECT_TRUE(stage.ItemRecords.empty());
}

}  // namespace
