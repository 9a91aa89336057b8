// The game object the benchmarks drive: fake window, clock, device, audio and input,
// message boxes answered, the log kept off the benchmark's output.
#pragma once

#include <sstream>
#include <string>

#include "game/act_game.h"
#include "game/stage.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/fake_gfx.h"
#include "platform/fake_window.h"
#include "platform/glyph.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/message_box.h"

namespace bench {

// A game folder that is not there: the game starts with empty tables.
inline const std::string kNoGameDir = "/nonexistent-quillmere-bench/";

class HeadlessGame {
 public:
  // Without fake glyphs the real faces lay the text out.
  explicit HeadlessGame(bool fakeGlyphs = true) : fakeGlyphs_(fakeGlyphs) {
    glyphs.NoFont = true;
    qm::SetLogStream(&sink);
  }
  ~HeadlessGame() {
    DeleteGame();
    qm::SetLogStream(nullptr);
  }
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  CACTGame& Make(const std::string& exeDir = kNoGameDir) {
    CGameSetup setup;
    setup.exeDir = exeDir;
    setup.windows = &windows;
    setup.clock = &clock;
    setup.graphics = &graphics;
    setup.input = &input;
    setup.audio = &audio;
    setup.glyphs = fakeGlyphs_ ? &glyphs : nullptr;
    game = new CACTGame(setup, "/dev/null");
    return *game;
  }
  void DeleteGame() {
    delete game;
    game = nullptr;
  }
  // A stage that does nothing of its own, entered and running, so that a tick is the
  // walk over the tasks.
  void RunBareStage() {
    game->Stages.push_back(new CStage());
    game->SetStage(0);
    game->StageRunning = 1;
  }

  std::ostringstream sink;
  qm::ScopedMessageBoxHandler boxes{[](qm::Window*, const std::string&, const std::string&,
                                       qm::MessageBoxButtons) { return qm::MessageBoxResult::Ok; }};
  qm::FakeWindowSystem windows;
  qm::FakeClock clock;
  qm::FakeGraphicsSystem graphics;
  qm::FakeAudio audio;
  qm::FakeInput input;
  qm::FakeGlyphs glyphs;
  CACTGame* game = nullptr;

 private:
  bool fakeGlyphs_;
};

}  // namespace bench
