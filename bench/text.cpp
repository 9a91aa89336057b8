// Laying out a conversation line and releasing it: the glyph textures made with the
// real faces on a device without pixels, and the sprites taken from the task pool.
// This is the work that lands on the one tick a new line is shown.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "game/act_game.h"
#include "game/stage.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/fake_gfx.h"
#include "platform/fake_window.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "puzzle/chat.h"

namespace {

struct Headless {
  Headless() {
    qm::UseFakeAudio(&audio);
    qm::UseFakeInput(&input);
    qm::SetLogStream(&sink);
    CGameSetup setup;
    setup.exeDir = "/nonexistent-quillmere-bench/";
    setup.windows = &windows;
    setup.clock = &clock;
    setup.graphics = &graphics;
    game = new CACTGame(setup, "/dev/null");
  }
  ~Headless() {
    delete game;
    qm::SetLogStream(nullptr);
    qm::UseFakeInput(nullptr);
    qm::UseFakeAudio(nullptr);
  }
  std::ostringstream sink;
  qm::FakeWindowSystem windows;
  qm::FakeClock clock;
  qm::FakeGraphicsSystem graphics;
  qm::FakeAudio audio;
  qm::FakeInput input;
  qm::ScopedMessageBoxHandler boxes{[](qm::Window*, const std::string&, const std::string&,
                                       qm::MessageBoxButtons) { return qm::MessageBoxResult::Ok; }};
  CACTGame* game = nullptr;
};

// A two-line conversation line of 38 glyphs at the given size, in the gothic face.
void BM_ConversationLine(benchmark::State& state) {
  static Headless headless;
  const std::string size = std::to_string(state.range(0));
  const std::string line =
      "あのね、この底には何かがあるのかな@nそれとも何もないのかな、ね。ねえ聞いてる？,40,"
      "360," +
      size + ",8,0,10,2,1,0,0,1,0,0;-1,0";
  int glyphs = 0;
  for (auto _ : state) {
    auto* chat = new CChat(line);
    glyphs = chat->GlyphCount();
    benchmark::DoNotOptimize(chat->Glyphs[0]);
    chat->Release();
  }
  state.SetItemsProcessed(state.iterations() * glyphs);
}
BENCHMARK(BM_ConversationLine)->Arg(24)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
