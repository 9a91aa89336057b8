// Windows icon files, as the game's "exe.ico" is stored.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/datagen/canvas.h"

namespace datagen {

// An ICO holding each image as a 32-bit image with alpha and a transparency mask.
std::vector<uint8_t> EncodeIco(const std::vector<Canvas>& images);

}  // namespace datagen
