// The game on its real OpenGL device and the demo data, brought to the screens a
// player sees and held there: the title, the first chapter select, an event with a
// conversation line showing, the busiest puzzle stage and the action stage. Audio and
// input are fakes; the glyphs are the real faces. The screen benchmarks and the pixel
// tests of the real screens share it.
#pragma once

#include <stdlib.h>

#include <sstream>
#include <string>

#include "action/stage_act.h"
#include "engine/graphics_device.h"
#include "engine/task.h"
#include "game/act_game.h"
#include "game/frame.h"
#include "game/mover.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "story/stage_list.h"

namespace bench {

enum class EScreen { Title, Select, Event, Puzzle, Action };

class CScreenGame {
 public:
  // gameDir: the demo game folder, ending in "/".
  explicit CScreenGame(const std::string& gameDir) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    qm::SetLogStream(&log_);
    CGameSetup setup;
    setup.exeDir = gameDir;
    setup.clock = &clock_;
    setup.input = &input_;
    setup.audio = &audio_;
    g_game = game = new CACTGame(setup, "/dev/null");
    game->StageFactory = MakeStageFactory();
    game->CreateStages();
    // No entry of the stage list is an action stage.
    game->Stages.push_back(new CStageACT(0));
    actionStage_ = game->StageCount() - 1;
    // As the main loop does before its first tick.
    game->OnResetDevice();
  }
  ~CScreenGame() {
    delete game;
    g_game = nullptr;
    qm::SetLogStream(nullptr);
  }
  CScreenGame(const CScreenGame&) = delete;
  CScreenGame& operator=(const CScreenGame&) = delete;

  qm::Device* Device() const { return game->Graphics ? game->Graphics->GetDevice() : nullptr; }

  // One tick and one render, present included.
  void Frame() {
    game->Move();
    game->Render();
  }

  // Enters the screen and lets it settle: fades done, the conversation line shown.
  // False, with the reason in error, when the screen did not come about.
  bool Enter(EScreen screen, std::string& error) {
    error.clear();
    switch (screen) {
      case EScreen::Title:
        EnterStage(game->FirstTitle, 60);
        break;
      case EScreen::Select:
        EnterStage(game->FirstSelect, 60);
        break;
      case EScreen::Event:
        // Event 1 opens on a conversation, with no chapter card; its first line is
        // out once no glyph has come for a second.
        EnterStage(game->FirstEvent + 1, 1);
        for (int i = 0, still = 0, shown = 0; i < 900 && still < 60; ++i, ++still) {
          Frame();
          if (GlyphsShown() != shown) shown = GlyphsShown(), still = 0;
          if (shown == 0) still = 0;
        }
        if (GlyphsShown() == 0) error = "no conversation line showed";
        break;
      case EScreen::Puzzle:
        EnterStage(BusiestPuzzleStage(), 60);
        break;
      case EScreen::Action:
        EnterStage(actionStage_, 30);
        break;
    }
    if (error.empty() && !StillThere()) error = "the screen left by itself";
    return error.empty();
  }
  // Whether the stage entered last is still the current one.
  bool StillThere() const { return game->CurrentStage == entered_; }

  int GlyphsShown() const {
    int glyphs = 0;
    CTaskIterator it(game->Tasks);
    while (it.HasNext()) {
      auto* mover = static_cast<CMover*>(it.Next());
      if (!mover) break;
      glyphs += mover->Kind == kKindGlyph;
    }
    return glyphs;
  }

  CACTGame* game = nullptr;

 private:
  void EnterStage(int stage, int ticks) {
    game->ChangeStage(stage);
    entered_ = stage;
    for (int i = 0; i < ticks; ++i) Frame();
  }
  // The puzzle stage with the most tasks once it has started.
  int BusiestPuzzleStage() {
    int best = game->FirstPlay, most = -1;
    for (int n = 0; n < kNeededPuzzleStages; ++n) {
      game->ChangeStage(game->FirstPlay + n);
      game->Move();
      if (game->Tasks->GetNumActiveTask() > most) {
        most = game->Tasks->GetNumActiveTask();
        best = game->FirstPlay + n;
      }
    }
    return best;
  }

  std::ostringstream log_;
  qm::ScopedMessageBoxHandler boxes_{
      [](qm::Window*, const std::string&, const std::string&, qm::MessageBoxButtons) {
        return qm::MessageBoxResult::Ok;
      }};
  qm::FakeClock clock_;
  qm::FakeAudio audio_;
  qm::FakeInput input_;
  int actionStage_ = 0;
  int entered_ = 0;
};

// What a frame changes of the game's own counters, so that it can be drawn again.
struct SFrameCounters {
  int32_t wavePhase, shakeSeed, shakeFrames, trailTarget, fadeCounter;
  explicit SFrameCounters(const CACTGame& g)
      : wavePhase(g_wavePhase),
        shakeSeed(g_shakeSeed),
        shakeFrames(g.ShakeFrames),
        trailTarget(g.TrailTarget),
        fadeCounter(g.WhiteFadeCounter) {}
  void Restore(CACTGame& g) const {
    g_wavePhase = wavePhase;
    g_shakeSeed = shakeSeed;
    g.ShakeFrames = shakeFrames;
    g.TrailTarget = trailTarget;
    g.WhiteFadeCounter = fadeCounter;
  }
};

}  // namespace bench
