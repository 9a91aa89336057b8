// A text drawn by the game's own frame on the OpenGL device under the offscreen video
// driver, with the real gothic face: its glyph sprites reach the screen tinted and
// faded by their colour.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/font_tex.h"
#include "engine/graphics_device.h"
#include "game/act_game.h"
#include "game/stage.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/glyph.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "tests/game/temp_files.h"
#include "ui/text.h"

namespace {

// True only when the variable CI is exactly "true"; unset or any other value, such as "1", lets
// the test skip where it would otherwise fail.
bool CiRequiresEverything() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

TEST(TextGl, GlyphSpritesReachTheScreenInTheirColour) {
  if (access(qm::FontFilePath(qm::FontFace::Gothic).c_str(), R_OK) != 0) {
    if (CiRequiresEverything()) FAIL() << "the gothic font is missing";
    GTEST_SKIP() << "the gothic font is missing";
  }
  TempGameDir dir;
  // The setup takes the addresses of these fakes, so they are declared before the game and are
  // destroyed after it, on an early return too.
  qm::FakeClock clock;
  qm::FakeAudio audio;
  qm::FakeInput input;
  qm::ScopedMessageBoxHandler boxes([](qm::Window*, const std::string&, const std::string&,
                                       qm::MessageBoxButtons) { return qm::MessageBoxResult::Ok; });
  CGameSetup setup;
  setup.exeDir = dir.path;
  setup.clock = &clock;
  setup.input = &input;
  setup.audio = &audio;
  auto game = std::make_unique<CACTGame>(setup, dir.path + "report.txt");
  qm::Device* device = game->Graphics ? game->Graphics->GetDevice() : nullptr;
  // FAIL and GTEST_SKIP both return from the test, so the skip is reached only outside CI.
  if (!device) {
    game.reset();
    if (CiRequiresEverything()) FAIL() << "no GL device";
    GTEST_SKIP() << "no GL device";
  }
  game->OnResetDevice();
  CStage stage;
  game->Stages.push_back(&stage);

  // Two glyphs 32 wide from (100, 100): the first red, the second faded out.
  auto* text = new CText(100, 100, 32, "あい", 0, 1, 0);
  ASSERT_NE(text->Glyphs[0]->FontTex, nullptr);
  ASSERT_NE(text->Glyphs[0]->FontTex->GetTexture(), nullptr);
  text->SetColor(0xFFFF0000);
  // Comes after SetColor, which gives every glyph the opaque alpha again.
  text->Glyphs[1]->SetAlpha(0);
  game->Render();

  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(device->ReadSurfacePixels(game->BackBuffer, pixels, w, h));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  int red = 0, stray = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Drops the top byte so that only the colour counts, and black is passed over as background.
      const uint32_t p = pixels[static_cast<size_t>(y * w + x)] & 0x00FFFFFF;
      if (p == 0) continue;
      const bool inFirst = x >= 100 && x < 132 && y >= 100 && y < 132;
      // The cell covers 100 to 131 both ways, so a second glyph that failed to fade would start at
      // x 132 and count as stray. Inside it, 0x00C00000 counts as red, 0x00400000 is a dim edge
      // counted as neither, and 0x00C00010 is stray for its blue.
      if (inFirst && (p & 0xFFFF) == 0) {
        red += (p >> 16) > 0x80;
      } else {
        ++stray;
      }
    }
  }
  EXPECT_GT(red, 30) << "the covered texels of the first glyph, in red";
  EXPECT_EQ(stray, 0) << "nothing outside the first glyph's cell, nothing but red";

  text->Release();
  EXPECT_TRUE(game->FontTexGroups.empty());
  // The list holds the address of a local stage, so it is emptied before the game is destroyed.
  game->Stages.clear();
  game.reset();
}

}  // namespace
