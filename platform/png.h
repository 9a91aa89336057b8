// PNG pictures in memory, over libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image.h"

namespace qm {

// False (out left empty, one log line) for data that is not a whole, sane PNG, for a
// picture over 4096 pixels on a side, and for one that needs more decoder memory
// than any picture of ours would. name (a package entry, a file) begins the log line,
// so the player can tell which picture it was.
bool DecodePng(const void* data, size_t size, Image& out, const std::string& name = {});

// The size a PNG's header gives, read without decoding; false when the data does not
// begin with a PNG signature and its header chunk.
bool PngHeaderSize(const void* data, size_t size, int& width, int& height);

// For tests and tools: the picture as a PNG with alpha.
bool EncodePng(const Image& image, std::vector<unsigned char>& out);

}  // namespace qm
