// Laying out a conversation line and releasing it: the glyph textures made with the
// real faces on a device without pixels, and the sprites taken from the task pool.
// This is the work that lands on the one tick a new line is shown.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/headless_game.h"
#include "ui/chat.h"

namespace {

// The real faces lay the line out.
struct Headless : bench::HeadlessGame {
  Headless() : HeadlessGame(false) { Make(); }
};

// A two-line conversation line of 38 glyphs, or a three-line one of 64, at the given
// size, in the gothic face.
void BM_ConversationLine(benchmark::State& state) {
  static Headless headless;
  const std::string size = std::to_string(state.range(0));
  const std::string text =
      state.range(1) == 64
          ? "あのね、この底には何かがあるのかな@nそれとも何もないのかな、ね。ねえ聞いてる？@n"
            "ねえってば、ここは底じゃないんだって。ほんとだよね。"
          : "あのね、この底には何かがあるのかな@nそれとも何もないのかな、ね。ねえ聞いてる？";
  const std::string line = text + ",40,360," + size + ",8,0,10,2,1,0,0,1,0,0;-1,0";
  int glyphs = 0;
  for (auto _ : state) {
    auto* chat = new CChat(line);
    glyphs = chat->GlyphCount();
    benchmark::DoNotOptimize(chat->Glyphs[0]);
    chat->Release();
  }
  state.SetItemsProcessed(state.iterations() * glyphs);
  state.counters["glyphs"] = glyphs;
}
BENCHMARK(BM_ConversationLine)
    ->Args({24, 38})
    ->Args({64, 38})
    ->Args({24, 64})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
