// Textures from pictures, with the loader's default settings: the level reports the
// picture's size rounded up to powers of two, the texels keep the picture at its own
// size and texture coordinates 0 to 1 cover the whole picture.
#pragma once

#include <cstddef>
#include <string>

#include "platform/gfx.h"

namespace qm {

struct ImageInfo {
  int width = 0;
  int height = 0;
  Format format = Format::Unknown;
};

// False, with *out null and one log line, for data that is not a usable picture; the
// line begins with name (the package entry) when one is given.
bool CreateTextureFromMemory(Device* device, const void* data, size_t size, Pool pool,
                             Texture** out, ImageInfo* info, const std::string& name = {});
bool CreateTextureFromFile(Device* device, const std::string& path, Pool pool, Texture** out,
                           ImageInfo* info);

// Sets every texel of level 0 to one colour.
bool FillTexture(Texture* texture, const ColorValue& color);

}  // namespace qm
