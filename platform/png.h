// PNG pictures in memory, over libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image.h"

namespace qm {

// False (and out left empty) for data that is not a whole, sane PNG.
bool DecodePng(const void* data, size_t size, Image& out);

// For tests and tools: the picture as a PNG with alpha.
bool EncodePng(const Image& image, std::vector<unsigned char>& out);

}  // namespace qm
