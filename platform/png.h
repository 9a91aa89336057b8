// PNG pictures in memory, over libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image.h"

namespace qm {

// False (out left empty, one log line) for data that is not a whole, sane PNG, for a
// picture over 4096 pixels on a side, and for one that needs more decoder memory
// than any picture of ours would.
bool DecodePng(const void* data, size_t size, Image& out);

// For tests and tools: the picture as a PNG with alpha.
bool EncodePng(const Image& image, std::vector<unsigned char>& out);

}  // namespace qm
