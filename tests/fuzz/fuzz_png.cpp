// PNG pictures: a package entry made into a texture, as the game loads its images.
#include <cstdint>

#include "engine/archiver.h"
#include "engine/graphics_device.h"
#include "engine/texture.h"
#include "game/act_game.h"
#include "tests/fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CACTGame& game = fuzz::Game();
  ARCHIVE_ENTRY entry;
  entry.name = "fuzz.png";
  entry.size = static_cast<uint32_t>(size);
  entry.data = const_cast<unsigned char*>(data);
  CTexture texture(game.Graphics ? game.Graphics->GetDevice() : nullptr, &entry);
  // A texture that was made reports its picture and a surface that holds it.
  if (texture.GetImageWidth() > texture.GetWidth() ||
      texture.GetImageHeight() > texture.GetHeight())
    __builtin_trap();
  return 0;
}
