/*
 * Checks PNG decoding to 32-bit ARGB and the limits that keep a hostile or broken picture from
 * using too much memory. Sample files are made in memory, by libpng directly where a test needs a
 * certain colour type or comment, and by the project's own encoder where size is what matters.
 * Some are then cut short, padded or wrapped in an icon before decoding. Refusals are checked
 * through the result, the empty image and the captured log.
 */
#include "platform/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/icon.h"
#include "platform/log.h"

namespace {

// libpng calls this many times per file, so it appends; the io pointer is the vector given to
// png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// The defaults describe a 1x1 grey picture of 8 bits, so a test names just the fields it changes.
// Rows must all have the same packed length, and 16-bit samples are stored high byte first.
struct PngSpec {
  int width = 1;
  int height = 1;
  int colourType = PNG_COLOR_TYPE_GRAY;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<unsigned char> rows = {};  // packed rows, top first
  std::vector<png_color> palette = {};
  // May be shorter than the palette; entries past its end are opaque.
  std::vector<unsigned char> paletteAlpha = {};
  // -1 means no transparent value, as 0 is a valid grey.
  int transparentGrey = -1;
  std::vector<std::string> texts = {};
};

// Any PNG libpng can write, built here so that no picture is kept in the repository.
std::vector<unsigned char> WritePng(const PngSpec& spec) {
  std::vector<unsigned char> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, AppendBytes, nullptr);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty())
    png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
  if (!spec.paletteAlpha.empty())
    png_set_tRNS(png, info, spec.paletteAlpha.data(), static_cast<int>(spec.paletteAlpha.size()),
                 nullptr);
  if (spec.transparentGrey >= 0) {
    png_color_16 grey{};
    grey.gray = static_cast<png_uint_16>(spec.transparentGrey);
    png_set_tRNS(png, info, nullptr, 0, &grey);
  }
  // The entries start zeroed, so the fields not set below are zero, and their text pointers refer
  // to strings owned by spec.
  std::vector<png_text> texts(spec.texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    texts[i].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[i].key = const_cast<char*>("Comment");
    texts[i].text = const_cast<char*>(spec.texts[i].c_str());
  }
  if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
  png_write_info(png, info);
  // Bytes per packed row: the 3x3 RGB case has 27 bytes, so 9 for each row.
  const size_t rowBytes = spec.rows.size() / spec.height;
  // Interlacing takes seven passes, otherwise there is one. Each pass is given all the full rows,
  // and libpng picks the pixels that belong to it.
  for (int pass = png_set_interlace_handling(png); pass > 0; --pass)
    for (int y = 0; y < spec.height; ++y)
      png_write_row(png, const_cast<png_bytep>(&spec.rows[rowBytes * y]));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Pixels are 0xAARRGGBB. Palette entry {10, 20, 30} with alpha 0 gives 0x000A141E: a transparent
// pixel keeps its colour. In one-bit grey the byte 0x80 starts with bits 1 and 0, so white then
// black. The 16-bit samples repeat one byte (0x8080), so dropping the low byte and scaling both
// give 0x80.
TEST(PngDecode, EveryColourTypeBecomesArgb) {
  // All 27 values differ, so a pixel or channel put in the wrong place by the interlacing shows.
  const std::vector<unsigned char> rgb3x3 = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                             15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
  struct Case {
    const char* name;
    PngSpec spec;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"grey",
       {.width = 2,
        .height = 1,
        .colourType = PNG_COLOR_TYPE_GRAY,
        .bitDepth = 8,
        .rows = {0x00, 0x80}},
       {0xFF000000, 0xFF808080}},
      {"grey of one bit",
       {.width = 2, .height = 1, .colourType = PNG_COLOR_TYPE_GRAY, .bitDepth = 1, .rows = {0x80}},
       {0xFFFFFFFF, 0xFF000000}},
      {"grey with a transparent value",
       {.width = 2,
        .height = 1,
        .colourType = PNG_COLOR_TYPE_GRAY,
        .bitDepth = 8,
        .rows = {0x80, 0x10},
        .transparentGrey = 0x80},
       {0x00808080, 0xFF101010}},
      {"grey and alpha",
       {.width = 1,
        .height = 1,
        .colourType = PNG_COLOR_TYPE_GRAY_ALPHA,
        .bitDepth = 8,
        .rows = {0x40, 0x80}},
       {0x80404040}},
      {"palette with alpha",
       {.width = 2,
        .height = 1,
        .colourType = PNG_COLOR_TYPE_PALETTE,
        .bitDepth = 8,
        .rows = {0, 1},
        .palette = {{10, 20, 30}, {200, 100, 50}},
        .paletteAlpha = {0x00}},
       {0x000A141E, 0xFFC86432}},
      {"16-bit colour",
       {.width = 1,
        .height = 1,
        .colourType = PNG_COLOR_TYPE_RGB,
        .bitDepth = 16,
        .rows = {0xFF, 0xFF, 0x80, 0x80, 0x00, 0x00}},
       {0xFFFF8000}},
      {"16-bit colour and alpha",
       {.width = 1,
        .height = 1,
        .colourType = PNG_COLOR_TYPE_RGBA,
        .bitDepth = 16,
        .rows = {0x12, 0x12, 0x34, 0x34, 0x56, 0x56, 0x78, 0x78}},
       {0x78123456}},
      {"interlaced colour",
       {.width = 3,
        .height = 3,
        .colourType = PNG_COLOR_TYPE_RGB,
        .bitDepth = 8,
        .interlaced = true,
        .rows = rgb3x3},
       {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112, 0xFF131415,
        0xFF161718, 0xFF191A1B}},
  };
  for (const Case& c : cases) {
    // The file ends with an IEND chunk of exactly 12 bytes: length, type and checksum of four
    // each, and no data. Cutting off 12 bytes therefore leaves the pixel data whole.
    const std::vector<unsigned char> file = WritePng(c.spec);
    qm::Image image;
    ASSERT_TRUE(qm::DecodePng(file.data(), file.size(), image)) << c.name;
    EXPECT_EQ(image.width, c.spec.width) << c.name;
    EXPECT_EQ(image.height, c.spec.height) << c.name;
    EXPECT_EQ(image.pixels, c.expected) << c.name;
    // Without its end chunk it is still the same picture.
    ASSERT_TRUE(qm::DecodePng(file.data(), file.size() - 12, image)) << c.name;
    EXPECT_EQ(image.pixels, c.expected) << c.name;
  }
}

qm::Image Blank(int width, int height) {
  qm::Image image;
  image.width = width;
  image.height = height;
  // The cast comes before the multiplication so that the product is a size_t.
  image.pixels.assign(static_cast<size_t>(width) * height, 0xFF336699);
  return image;
}

int CountLines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The limit applies to each side, not to the area: 4096 passes and 4097 fails even in a picture
// one pixel high.
TEST(PngDecode, PicturesOver4096OnASideAreRefusedWithOneLine) {
  struct Case {
    int width;
    int height;
    bool accepted;
  } cases[] = {{4096, 2, true}, {2, 4096, true}, {4097, 1, false}, {1, 4097, false}};
  for (const Case& c : cases) {
    std::vector<unsigned char> file;
    // The encoder accepts 4097, so the refusal below comes from the decoder.
    ASSERT_TRUE(qm::EncodePng(Blank(c.width, c.height), file));
    qm::LogCapture log;
    qm::Image image;
    EXPECT_EQ(qm::DecodePng(file.data(), file.size(), image), c.accepted)
        << c.width << "x" << c.height;
    if (c.accepted) {
      EXPECT_EQ(image.width, c.width);
      // The last pixel shows that the picture was decoded to its end.
      EXPECT_EQ(image.pixels.back(), 0xFF336699u);
      EXPECT_EQ(log.Text(), "");
    } else {
      EXPECT_TRUE(image.Empty());
      EXPECT_EQ(CountLines(log.Text()), 1) << log.Text();
      EXPECT_NE(log.Text().find("too large"), std::string::npos) << log.Text();
    }
  }
}

// A whole 1x1 picture with extra bytes put right after its header chunk.
std::vector<unsigned char> WithAfterHeader(const std::vector<unsigned char>& extra) {
  std::vector<unsigned char> file;
  EXPECT_TRUE(qm::EncodePng(Blank(1, 1), file));
  // Signature 8, then the header chunk: length 4, type 4, data 13 and checksum 4, which makes 33.
  const size_t afterHeader = 8 + 4 + 4 + 13 + 4;
  file.insert(file.begin() + afterHeader, extra.begin(), extra.end());
  return file;
}

TEST(PngDecode, TextChunksCannotMakeTheDecoderTakeGigabytes) {
  // 44 bytes: signature, header, and a text chunk that says it holds 2 GB.
  for (const char* type : {"tEXt", "zTXt", "iTXt"}) {
    // The length field reads 0x7FFFFFFF, the largest a PNG chunk may state, while just three bytes
    // of text follow.
    const std::string chunk = std::string("\x7F\xFF\xFF\xFF") + type + "abc";
    std::vector<unsigned char> file = WithAfterHeader({chunk.begin(), chunk.end()});
    // Header end at 33, plus length 4, type 4 and "abc" 3, is 44; the rest of the 1x1 picture is
    // dropped.
    file.resize(44);
    qm::LogCapture log;
    qm::Image image;
    EXPECT_FALSE(qm::DecodePng(file.data(), file.size(), image)) << type;
    EXPECT_EQ(CountLines(log.Text()), 1) << log.Text();
    EXPECT_NE(log.Text().find("more memory than a picture may use"), std::string::npos)
        << type << ": " << log.Text();
  }

  // A large comment is still only a comment.
  PngSpec spec{.rows = {0x40}};
  // Four million characters are really present here, so the memory limit must leave room for them.
  spec.texts.assign(1, std::string(4000000, 'x'));
  qm::Image image;
  const std::vector<unsigned char> one = WritePng(spec);
  EXPECT_TRUE(qm::DecodePng(one.data(), one.size(), image));
  EXPECT_EQ(image.pixels, std::vector<uint32_t>{0xFF404040});
}

// The limit has to come from the PNG's own header, because the directory entry claims an allowed
// size: a width byte of 0 stands for 256.
TEST(Icon, APngEntryOverTheSideLimitIsRefused) {
  std::vector<unsigned char> png;
  ASSERT_TRUE(qm::EncodePng(Blank(4097, 1), png));
  // One directory entry (its own size bytes say 256 x 1) pointing at the PNG.
  std::vector<unsigned char> ico = {0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 32, 0};
  // The PNG starts after the 6-byte icon header and one 16-byte entry, at 22. The 14 bytes above
  // plus size and offset, four bytes each and low byte first, add up to that.
  const uint32_t size = static_cast<uint32_t>(png.size()), offset = 22;
  for (int i = 0; i < 4; ++i) ico.push_back((size >> (8 * i)) & 0xFF);
  for (int i = 0; i < 4; ++i) ico.push_back((offset >> (8 * i)) & 0xFF);
  ico.insert(ico.end(), png.begin(), png.end());
  const std::string path = std::string(QM_BINARY_DIR) + "/icon-too-large.ico";
  ASSERT_TRUE(qm::WriteFileAtomic(path, ico.data(), ico.size()));
  qm::LogCapture log;
  qm::Image image;
  EXPECT_FALSE(qm::LoadIconFile(path, image));
  EXPECT_TRUE(image.Empty());
  EXPECT_NE(log.Text().find("too large"), std::string::npos) << log.Text();
}

}  // namespace
