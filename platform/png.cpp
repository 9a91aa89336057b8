#include "platform/png.h"

#include <png.h>

#include <cstring>

#include "platform/log.h"

namespace qm {

// Far above anything the game draws; guards against headers that ask for gigabytes.
constexpr png_uint_32 kMaxSide = 16384;

bool DecodePng(const void* data, size_t size, Image& out) {
  out = Image{};
  if (!data || size == 0) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    LogLine(std::string("not a PNG picture: ") + image.message);
    return false;
  }
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    LogLine("PNG picture of unusable size " + std::to_string(image.width) + "x" +
            std::to_string(image.height));
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_BGRA;  // little-endian ARGB words
  std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    LogLine(std::string("damaged PNG picture: ") + image.message);
    png_image_free(&image);
    return false;
  }
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels = std::move(pixels);
  return true;
}

bool EncodePng(const Image& source, std::vector<unsigned char>& out) {
  out.clear();
  if (source.Empty() || source.pixels.size() < static_cast<size_t>(source.width) * source.height)
    return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(source.width);
  image.height = static_cast<png_uint_32>(source.height);
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, source.pixels.data(), 0, nullptr))
    return false;
  out.resize(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, source.pixels.data(), 0, nullptr)) {
    out.clear();
    return false;
  }
  out.resize(size);
  return true;
}

}  // namespace qm
