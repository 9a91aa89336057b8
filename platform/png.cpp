/*
 * Decodes PNG data into 32-bit pixels and encodes them back, with libpng working on memory only.
 * Decoding runs in two passes over one libpng reader: the first reads the header, the caller then
 * checks the size and allocates the pixels, and the second fills them. A PngReader on the caller's
 * stack serves libpng's read, memory and error callbacks, so it must outlive the libpng
 * structures. Errors jump back into the pass that is running, which reports them as false.
 */
#include "platform/png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/log.h"

namespace qm {

namespace {

// The game's largest picture is 1024 on a side; a header asking for more than this
// is refused before any pixel memory is taken.
constexpr png_uint_32 kMaxSide = 4096;
// libpng's own memory (rows, zlib, text and profile chunks), apart from the pixels.
constexpr size_t kMaxDecoderBytes = size_t{16} << 20;
// Limits what a single chunk may make libpng allocate; the limit below is on how many ancillary
// chunks it keeps.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{4} << 20;
constexpr png_uint_32 kMaxStoredChunks = 64;

struct PngReader {
  const unsigned char* data = nullptr;
  size_t size = 0;
  size_t at = 0;
  size_t held = 0;          // bytes libpng holds now
  bool overBudget = false;  // an allocation was refused
  std::string message;
};

// Each block carries its size in front, so that freeing can return it to the budget.
struct alignas(std::max_align_t) BlockHeader {
  // The struct's alignment pads it to a multiple of the strictest alignment, so the memory just
  // after it suits whatever libpng stores there.
  size_t size;
};

png_voidp Allocate(png_structp png, png_alloc_size_t size) {
  auto* reader = static_cast<PngReader*>(png_get_mem_ptr(png));
  // held never exceeds the budget, so this subtraction cannot wrap, whereas adding size to held
  // could.
  if (size > kMaxDecoderBytes - reader->held) {
    reader->overBudget = true;
    return nullptr;
  }
  auto* block = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (!block) return nullptr;
  block->size = size;
  reader->held += size;
  return block + 1;
}

void Free(png_structp png, png_voidp pointer) {
  if (!pointer) return;
  auto* block = static_cast<BlockHeader*>(pointer) - 1;
  static_cast<PngReader*>(png_get_mem_ptr(png))->held -= block->size;
  std::free(block);
}

void ReadData(png_structp png, png_bytep out, size_t length) {
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  // Compared with what remains rather than by adding to at, so a huge length cannot overflow.
  // png_error does not return, so the copy is reached only when the bytes are there.
  if (length > reader->size - reader->at) png_error(png, "the data ends early");
  std::memcpy(out, reader->data + reader->at, length);
  reader->at += length;
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  static_cast<PngReader*>(png_get_error_ptr(png))->message = message ? message : "";
  // libpng requires that its error handler never return; this lands in the setjmp of the ReadPng
  // call now running.
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

enum class Stage { Header, Pixels, Done };

// Only plain data lives between setjmp and a longjmp into it, so no destructor is
// skipped. Called twice: for the header, then, with pixels sized from it, for the rows.
bool ReadPng(png_structp png, png_infop info, Stage& stage, png_uint_32& width, png_uint_32& height,
             uint32_t* pixels, png_bytep* rows) {
  // Set anew on each call, because the jump target of the header pass died when that call
  // returned.
  if (setjmp(png_jmpbuf(png))) return false;
  if (stage == Stage::Header) {
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxStoredChunks);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    // Moved on only after the header is read, so that a later failure is told as a damaged picture
    // and not as something that is no PNG.
    stage = Stage::Pixels;
    return true;
  }
  const int colour = png_get_color_type(png, info);
  // From here the transformations bring every PNG kind to four bytes a pixel: palettes and small
  // greys are expanded, a tRNS chunk becomes alpha, 16-bit samples are scaled to 8, and grey
  // becomes RGB.
  png_set_expand(png);
  png_set_scale_16(png);
  if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  // Pictures without any transparency get a fourth byte of 0xFF, which is full opacity.
  if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);  // little-endian ARGB words
  png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
  // Lets png_read_image run all passes of an interlaced picture; it must come before the update
  // below, which fixes the row layout.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The rows point into a buffer of width words each, so a wider layout would make libpng write
  // past it.
  if (png_get_rowbytes(png, info) != size_t{width} * 4) png_error(png, "unexpected pixel layout");
  for (png_uint_32 y = 0; y < height; ++y)
    rows[y] = reinterpret_cast<png_bytep>(pixels + size_t{y} * width);
  // What follows the pixels is not read: a file cut after them is still a picture.
  png_read_image(png, rows);
  stage = Stage::Done;
  return true;
}

}  // namespace

bool DecodePng(const void* data, size_t size, Image& out, const std::string& name) {
  out = Image{};
  auto tell = [&name](const std::string& what) {
    LogLine(name.empty() ? what : name + ": " + what);
  };
  if (!data || size == 0) {
    tell("no picture: no data");
    return false;
  }
  if (size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0) {
    tell("not a PNG picture: no PNG signature");
    return false;
  }
  PngReader reader;
  reader.data = static_cast<const unsigned char*>(data);
  reader.size = size;
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &reader, OnError, OnWarning,
                                             &reader, Allocate, Free);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    tell("not a PNG picture: no memory for the decoder");
    return false;
  }
  png_set_read_fn(png, &reader, ReadData);
  Stage stage = Stage::Header;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool ok = ReadPng(png, info, stage, width, height, nullptr, nullptr);
  // Checked before the pixels are allocated: at the limit, 4096 x 4096 pixels of 4 bytes already
  // take 64 MiB.
  if (ok && (width > kMaxSide || height > kMaxSide)) {
    tell("PNG picture too large: " + std::to_string(width) + "x" + std::to_string(height) +
         " (at most " + std::to_string(kMaxSide) + " on a side)");
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // These vectors live here and not in ReadPng, so an error jump passes over no destructor and
  // they are freed normally.
  std::vector<uint32_t> pixels;
  std::vector<png_bytep> rows;
  if (ok) {
    pixels.resize(size_t{width} * height);
    rows.resize(height);
    ok = ReadPng(png, info, stage, width, height, pixels.data(), rows.data());
  }
  // Must run while reader is alive, since Free returns each block to its budget.
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) {
    const std::string why =
        reader.overBudget ? "it asks for more memory than a picture may use" : reader.message;
    tell((stage == Stage::Header ? "not a PNG picture: " : "damaged PNG picture: ") + why);
    return false;
  }
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.pixels = std::move(pixels);
  return true;
}

bool PngHeaderSize(const void* data, size_t size, int& width, int& height) {
  width = height = 0;
  const auto* p = static_cast<const unsigned char*>(data);
  // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type, then
  // 4 each for width and height.
  if (!p || size < 24 || png_sig_cmp(p, 0, 8) != 0 || std::memcmp(p + 12, "IHDR", 4) != 0)
    return false;
  auto side = [](const unsigned char* b) {
    // PNG stores numbers high byte first: 00 00 02 80 is 2 * 256 + 128 = 640.
    const uint32_t v = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
    return static_cast<int>(std::min<uint32_t>(v, INT32_MAX));
  };
  width = side(p + 16);
  height = side(p + 20);
  return true;
}

bool EncodePng(const Image& source, std::vector<unsigned char>& out) {
  out.clear();
  // libpng reads width * height pixels from the buffer without knowing its length, so a short one
  // is refused here.
  if (source.Empty() || source.pixels.size() < static_cast<size_t>(source.width) * source.height)
    return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(source.width);
  image.height = static_cast<png_uint_32>(source.height);
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // A first run without a buffer only works out the size; the second run below writes the bytes.
  if (!png_image_write_get_memory_size(image, size, 0, source.pixels.data(), 0, nullptr))
    return false;
  out.resize(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, source.pixels.data(), 0, nullptr)) {
    out.clear();
    return false;
  }
  // size now holds the number of bytes really written.
  out.resize(size);
  return true;
}

}  // namespace qm
