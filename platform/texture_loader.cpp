#include "platform/texture_loader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/file.h"
#include "platform/log.h"
#include "platform/png.h"

namespace qm {

bool CreateTextureFromMemory(Device* device, const void* data, size_t size, Pool pool,
                             Texture** out, ImageInfo* info, const std::string& name) {
  if (out) *out = nullptr;
  if (info) *info = ImageInfo{};
  if (!device || !out) return false;
  Image image;
  if (!DecodePng(data, size, image, name)) return false;
  Texture* texture = nullptr;
  if (!device->CreateTextureWithStorage(NextPowerOfTwo(image.width), NextPowerOfTwo(image.height),
                                        image.width, image.height, Format::A8R8G8B8, pool,
                                        &texture)) {
    LogLine((name.empty() ? "" : name + ": ") + "no texture for a picture of " +
            std::to_string(image.width) + "x" + std::to_string(image.height));
    return false;
  }
  LockedRect locked;
  if (texture->LockRect(0, &locked, kLockDiscard)) {
    for (int y = 0; y < image.height; ++y) {
      std::copy_n(&image.pixels[static_cast<size_t>(y) * image.width], image.width,
                  reinterpret_cast<uint32_t*>(static_cast<char*>(locked.bits) + y * locked.pitch));
    }
    texture->UnlockRect(0);
  }
  if (info) *info = ImageInfo{image.width, image.height, Format::A8R8G8B8};
  *out = texture;
  return true;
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
  auto channel = [](float v) {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  uint32_t argb = (channel(color.a) << 24) | (channel(color.r) << 16) | (channel(color.g) << 8) |
                  channel(color.b);
  LockedRect locked;
  if (!texture->LockRect(0, &locked, kLockDiscard)) return false;
  SurfaceDesc d;
  texture->GetLevelDesc(0, d);
  int width = locked.pitch / 4;
  int height = std::max(d.height, texture->StorageHeight());
  std::fill_n(static_cast<uint32_t*>(locked.bits), static_cast<size_t>(width) * height, argb);
  texture->UnlockRect(0);
  return true;
}

}  // namespace qm
