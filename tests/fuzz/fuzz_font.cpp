// The game's font file: added as the game adds it at start-up, then glyphs of the
// game's kinds of characters made through the glyph textures at the sizes the text
// system asks for, and a line of text laid out and drawn in that face.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/font_tex.h"
#include "engine/graphics_device.h"
#include "game/act_game.h"
#include "platform/glyph.h"
#include "tests/fuzz/fuzz_game.h"
#include "ui/text.h"

namespace {

// Half-width letters and digits, a half-width katakana, the full-width space, kana,
// kanji, a full-width letter, a character no font has, a lone lead byte.
const char* const kCharacters[] = {"A",        "g",        "0",        "_",        "\xB1",
                                   "\x81\x40", "\x82\xA0", "\x83\x41", "\x88\xEA", "\x91\xE6",
                                   "\x82\x6D", "\x87\x90", "\xFC\xFC", "\x82"};
const int kSizes[] = {12, 16, 24, 32, 48, 96};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CACTGame& game = fuzz::Game();
  fuzz::WriteGameFile("font/fuzz.ttf", data, size);
  const std::string path = fuzz::GameDir() + "font/fuzz.ttf";
  if (qm::AddGameFontFile(path)) {
    const uint32_t seed = fuzz::InputSeed(data, size);
    qm::Device* device = game.Graphics ? game.Graphics->GetDevice() : nullptr;
    for (int n = 0; n < 3; ++n) {
      const int glyphSize = kSizes[(seed >> (4 * n)) % std::size(kSizes)];
      for (const char* character : kCharacters) {
        CFontTex glyph(device, glyphSize, character, 2);
        // A glyph texture is as wide as the glyph's advance and as high as the font.
        if (glyph.GetTexture() && glyph.GetTextMetrics().Height != glyphSize) __builtin_trap();
      }
    }
    CText* text = new CText(32, 32, kSizes[seed % std::size(kSizes)],
                            "A_g_\x82\xA0\x88\xEA\x81\x40\xB1@n0_\x91\xE6", 0, 10, 2);
    if (text) text->Recenter();
    fuzz::PlayTicks(4, seed);
    fuzz::Finish();
  }
  // The next input is a new file under the same name.
  qm::ReleaseFontFile(path);
  return 0;
}
