// Textures from pictures, with the loader's default settings: the level reports the
// picture's size rounded up to powers of two, the texels keep the picture at its own
// size and texture coordinates 0 to 1 cover the whole picture.
#pragma once

#include <cstddef>
#include <string>

#include "platform/gfx.h"
#include "platform/image.h"

namespace qm {

struct ImageInfo {
  int width = 0;
  int height = 0;
  Format format = Format::Unknown;
};

// A picture decoded for a texture. Decoding needs no device, so it may run on any
// thread; only making the texture must be done on the device's.
struct Picture {
  Image image;
  Opacity opacity;
};
// False, with out empty and one log line, for data that is not a usable picture; the
// line begins with name (the package entry) when one is given.
bool DecodePicture(const void* data, size_t size, Picture& out, const std::string& name = {});
// The texture of a decoded picture, made once from its texels, which it takes over;
// false (one log line, named as above) when the device cannot make it or the picture
// is empty.
bool CreateTextureFromPicture(Device* device, Picture&& picture, Pool pool, Texture** out,
                              ImageInfo* info, const std::string& name = {});

// Both of the above. False, with *out null and one log line, for data that is not a
// usable picture; the line begins with name (the package entry) when one is given.
bool CreateTextureFromMemory(Device* device, const void* data, size_t size, Pool pool,
                             Texture** out, ImageInfo* info, const std::string& name = {});
bool CreateTextureFromFile(Device* device, const std::string& path, Pool pool, Texture** out,
                           ImageInfo* info);

// Sets every texel of level 0 to one colour.
bool FillTexture(Texture* texture, const ColorValue& color);

}  // namespace qm
