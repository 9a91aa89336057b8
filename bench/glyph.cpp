// Making one glyph texture's texels: what a text costs per character at layout.
#include "platform/glyph.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/font_tex.h"

namespace {

// A font made per character, as every glyph texture makes its own.
void BM_GlyphWithItsOwnFont(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  std::vector<uint32_t> texels;
  for (auto _ : state) {
    SFontRecord record = MakeFontRecord(0, size);
    std::unique_ptr<qm::Font> font = qm::CreateFont({record.Face, record.Height, record.Weight});
    qm::GlyphOutline glyph;
    font->GetGlyphOutline(GlyphCode("あ"), glyph);
    qm::TextMetrics tm = font->GetTextMetrics();
    texels.resize(static_cast<size_t>(glyph.Metrics.CellIncX) * tm.Height);
    WriteGlyphTexels(glyph, tm.Ascent, texels.data(), glyph.Metrics.CellIncX,
                     glyph.Metrics.CellIncX, tm.Height);
    benchmark::DoNotOptimize(texels.data());
  }
}
BENCHMARK(BM_GlyphWithItsOwnFont)->Arg(16)->Arg(24)->Arg(48);

// A line of mixed characters from one font.
void BM_GlyphOutlines(benchmark::State& state) {
  std::unique_ptr<qm::Font> font = qm::CreateFont({qm::FontFace::Gothic, 24, 500});
  const char* text = "第一章～偽りの底～S_T_A_G_E_";
  for (auto _ : state) {
    for (const char* p = text; *p; p += 2) {
      qm::GlyphOutline glyph;
      font->GetGlyphOutline(GlyphCode(p), glyph);
      benchmark::DoNotOptimize(glyph.Bits.data());
    }
  }
}
BENCHMARK(BM_GlyphOutlines);

}  // namespace

BENCHMARK_MAIN();
