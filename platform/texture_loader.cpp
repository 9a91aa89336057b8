/*
 * Builds textures from encoded pictures in stages: file to bytes, bytes to a decoded Picture,
 * Picture to a device texture. Each entry point does its own stage and hands on to the next, so
 * the later ones also serve callers that already hold bytes or a decoded picture. Outputs are
 * cleared before any work, which leaves them empty on every failure.
 */
#include "platform/texture_loader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/file.h"
#include "platform/log.h"
#include "platform/png.h"

namespace qm {

bool DecodePicture(const void* data, size_t size, Picture& out, const std::string& name) {
  out = Picture{};
  if (!DecodePng(data, size, out.image, name)) return false;
  // Worked out while the texels are still here; CreateTextureFromPicture later moves them into the
  // device and passes this result along.
  out.opacity =
      Opacity(out.image.pixels.data(), out.image.width, out.image.height, out.image.width);
  return true;
}

bool CreateTextureFromPicture(Device* device, Picture&& picture, Pool pool, Texture** out,
                              ImageInfo* info, const std::string& name) {
  if (out) *out = nullptr;
  if (info) *info = ImageInfo{};
  Image& image = picture.image;
  if (!device || !out || image.Empty()) return false;
  // Copied out because the log line and info need the size after the pixels are moved. A 640x480
  // picture asks for a 1024x512 level over 640x480 storage, while info reports 640x480.
  const int width = image.width, height = image.height;
  Texture* texture = nullptr;
  if (!device->CreateTextureWithStorage(NextPowerOfTwo(width), NextPowerOfTwo(height), width,
                                        height, Format::A8R8G8B8, pool, &texture,
                                        std::move(image.pixels), &picture.opacity)) {
    LogLine((name.empty() ? "" : name + ": ") + "no texture for a picture of " +
            std::to_string(width) + "x" + std::to_string(height));
    return false;
  }
  if (info) *info = ImageInfo{width, height, Format::A8R8G8B8};
  *out = texture;
  return true;
}

bool CreateTextureFromMemory(Device* device, const void* data, size_t size, Pool pool,
                             Texture** out, ImageInfo* info, const std::string& name) {
  if (out) *out = nullptr;
  if (info) *info = ImageInfo{};
  if (!device || !out) return false;
  Picture picture;
  if (!DecodePicture(data, size, picture, name)) return false;
  return CreateTextureFromPicture(device, std::move(picture), pool, out, info, name);
}

bool CreateTextureFromFile(Device* device, const std::string& path, Pool pool, Texture** out,
                           ImageInfo* info) {
  if (out) *out = nullptr;
  if (info) *info = ImageInfo{};
  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(path, bytes)) {
    LogLine("cannot read picture " + path);
    return false;
  }
  return CreateTextureFromMemory(device, bytes.data(), bytes.size(), pool, out, info, path);
}

bool FillTexture(Texture* texture, const ColorValue& color) {
  if (!texture) return false;
  // Maps 0..1 to 0..255, clamping first so an out-of-range value cannot spill into a neighbouring
  // channel; 0.5 gives 127.5, rounded to 128.
  auto channel = [](float v) {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  uint32_t argb = (channel(color.a) << 24) | (channel(color.r) << 16) | (channel(color.g) << 8) |
                  channel(color.b);
  LockedRect locked;
  if (!texture->LockRect(0, &locked, kLockDiscard)) return false;
  SurfaceDesc d;
  texture->GetLevelDesc(0, d);
  // The pitch is in bytes at 4 per texel, so this width includes any row padding and one
  // continuous fill runs across the rows.
  int width = locked.pitch / 4;
  int height = std::max(d.height, texture->StorageHeight());
  std::fill_n(static_cast<uint32_t*>(locked.bits), static_cast<size_t>(width) * height, argb);
  texture->UnlockRect(0);
  return true;
}

}  // namespace qm
