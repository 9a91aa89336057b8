// The entry point run headless to its end: the main loop stops on Escape.
#include "story/game_main.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/glyph.h"
#include "story/stage_list.h"
#include "tests/game/game_fixture.h"

namespace {

TEST(EntryPoint, EntersTheLogoScreenRunsAndEndsOnEscape) {
  HeadlessGame h;
  // Every counter reading lies a tick after the last, so every pass is due.
  for (int i = 1; i < 100000; ++i) h.clock.scriptedCounter.push_back(i * 20000);

  int inits = 0, moves = 0;
  float timeScaleAtFirstMove = 0;
  int32_t stageAtFirstMove = -1;
  SStageFactory factory = MakeStageFactory();
  factory.Credit = [&] {
    auto* stage = new CScriptedStage("logo");
    stage->onInit = [&] { ++inits; };
    stage->onMove = [&](const SKeyState&) {
      if (++moves == 1) {
        timeScaleAtFirstMove = g_game->TimeScale;
        stageAtFirstMove = g_game->CurrentStage;
      }
      if (moves == 3)
        g_game->Windows().PostMessage(g_game->Window, qm::kMsgKeyDown, qm::kKeyEscape);
      return true;
    };
    return stage;
  };
  h.Write("script/EventStagePZL0.bin", "#0\nE");

  EXPECT_EQ(RunGame(h.Setup(), factory, h.ReportPath()), 0);
  EXPECT_EQ(g_game, nullptr);
  EXPECT_EQ(inits, 1);
  EXPECT_EQ(moves, 3);
  EXPECT_EQ(stageAtFirstMove, 0);
  EXPECT_EQ(timeScaleAtFirstMove, 1.0f);
  EXPECT_EQ(h.windows.QuitCode(), 0);

  const std::string report = ReadFileText(h.ReportPath());
  EXPECT_TRUE(StartsWithBuildStamp(report)) << report;
}

// The game folder has no font: the game says so once, then goes on with the gothic
// face, on the real window system. A termination request while the box is up (SIGTERM,
// through SDL's own handler) is not lost: the game ends as soon as the box is gone.
TEST(EntryPoint, WithoutItsFontSaysSoOnceThenGoesOnOrEndsWhenAskedToQuit) {
  for (const bool terminate : {false, true}) {
    SCOPED_TRACE(terminate ? "terminated during the box" : "box answered");
    HeadlessGame h;
    CGameSetup setup = h.Setup();
    setup.windows = nullptr;
    setup.clock = nullptr;
    std::string faceAfterBox;
    qm::ScopedMessageBoxHandler box([&](qm::Window*, const std::string& text,
                                        const std::string& caption, qm::MessageBoxButtons) {
      h.boxes.push_back({text, caption});
      if (terminate) std::raise(SIGTERM);
      return qm::MessageBoxResult::Ok;
    });

    int moves = 0;
    SStageFactory factory = MakeStageFactory();
    factory.Credit = [&] {
      auto* stage = new CScriptedStage("logo");
      stage->onMove = [&](const SKeyState&) {
        if (++moves == 1) faceAfterBox = qm::FontFilePath(qm::FontFace::Game);
        if (moves == 3)
          g_game->Windows().PostMessage(g_game->Window, qm::kMsgKeyDown, qm::kKeyEscape);
        return true;
      };
      return stage;
    };

    EXPECT_EQ(RunGame(setup, factory, h.ReportPath()), 0);
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxes[0].text.rfind("フォント読込失敗", 0), 0u) << h.boxes[0].text;
    if (terminate) {
      EXPECT_LT(moves, 3);
    } else {
      EXPECT_EQ(moves, 3);
      EXPECT_EQ(faceAfterBox, qm::FontFilePath(qm::FontFace::Gothic));
    }
  }
}

}  // namespace
