// quillmere-fuzz-seeds GAME_DIR OUT_DIR: the seed corpus of every harness, made from
// the demo data of the build's game folder and by the game's own writers, one folder
// per harness under OUT_DIR (fuzz_<name> takes OUT_DIR/<name>).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/archiver.h"
#include "engine/input.h"
#include "engine/table.h"
#include "game/config.h"
#include "game/save_data.h"
#include "platform/file.h"
#include "platform/log.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

namespace {

// Root of the corpus. main sets it before any generator runs, since each of them builds its paths
// from it.
fs::path g_out;

// Makes the harness folder on first use and writes in binary, so no byte is translated. A second
// call with the same harness and name replaces the first file.
void Write(const std::string& harness, const std::string& name, const std::string& bytes) {
  fs::create_directories(g_out / harness);
  std::ofstream(g_out / harness / name, std::ios::binary) << bytes;
}

std::string Read(const fs::path& path) {
  std::vector<unsigned char> bytes;
  qm::ReadWholeFile(path.string(), bytes);
  return std::string(bytes.begin(), bytes.end());
}

// Scrambling is its own inverse: it turns a package into its plain layout.
class CPlainer : public CArchiver {
 public:
  // The image comes in by value, so the caller keeps its scrambled copy. The key has to be set
  // before Scramble, and must be the one the package was written with, or the result is not the
  // plain layout.
  std::string Plain(std::string image) {
    SetKey(PackageKeySetting());
    Scramble(reinterpret_cast<unsigned char*>(image.data()), image.size());
    return image;
  }
};

// The smallest pictures of the demo package, and a small package made of three of
// them, scrambled and plain.
void Pictures(const fs::path& game) {
  CArchiveReader reader;
  reader.SetKey(PackageKeySetting());
  // Without a readable package only these package-made seeds are left out; the generators that
  // follow still run.
  if (!reader.Open((game / "data/MainData.bin").string())) return;
  // These point into the reader's own entries, so reader has to stay alive and unchanged until the
  // loop below is done.
  std::vector<const ARCHIVE_ENTRY*> entries;
  for (const ARCHIVE_ENTRY& e : reader.GetEntries()) entries.push_back(&e);
  std::sort(entries.begin(), entries.end(),
            [](const ARCHIVE_ENTRY* a, const ARCHIVE_ENTRY* b) { return a->size < b->size; });
  const fs::path work = g_out / "work";
  fs::create_directories(work);
  CArchiveWriter writer;
  writer.SetKey(PackageKeySetting());
  // After the sort the first twelve entries are the smallest. All of them become png seeds, and
  // the first three also go into the small package.
  for (size_t i = 0; i < entries.size() && i < 12; ++i) {
    const std::string bytes(reinterpret_cast<const char*>(entries[i]->data), entries[i]->size);
    Write("png", entries[i]->name, bytes);
    if (i < 3) {
      // The writer takes its files by path, so the bytes pass through the work folder. That folder
      // goes only after Save, so the files exist whenever the writer reads them.
      std::ofstream(work / entries[i]->name, std::ios::binary) << bytes;
      writer.AddFile(entries[i]->name, (work / entries[i]->name).string());
    }
  }
  const fs::path package = work / "small.bin";
  if (writer.Save(package.string())) {
    const std::string image = Read(package);
    Write("archive", "small.bin", image);
    Write("archive", "small-plain.bin", CPlainer().Plain(image));
  }
  // Left behind, this folder would sit among the harness folders.
  fs::remove_all(work);
}

void TableFiles(const fs::path& game) {
  for (const fs::directory_entry& e : fs::directory_iterator(game / "script")) {
    const std::string name = e.path().filename().string();
    const std::string bytes = Read(e.path());
    Write("table", name, bytes);
    const std::string stem = e.path().stem().string();
    // rfind with position 0 tests for a prefix only, so "EventStagePZL0" does not match here and
    // goes to event_lines instead. Every script file has already gone to the table harness.
    if (stem.rfind("StagePZL", 0) == 0) Write("stage_pzl", name, bytes);
    if (stem.rfind("EventStagePZL", 0) == 0) Write("event_lines", name, bytes);
    if (stem == "Map") Write("map", name, bytes);
    if (stem == "Stage") Write("stage_act", name, bytes);
    if (stem == "Player") Write("player", name, bytes);
    if (stem == "Enemy") Write("enemy", name, bytes);
    if (stem == "Item") Write("item", name, bytes);
  }
}

// The placement line of every puzzle stage that has one.
void PlacementLines(const fs::path& game) {
  CTableSet tables;
  tables.TableFolder = game.string() + "/";
  for (int n = 0; n <= 99; ++n)
    tables.LoadTableFile(tables.StagePZLTable, "\\script\\StagePZL" + std::to_string(n) + ".bin",
                         true);
  for (size_t i = 0; i < tables.StagePZLTable.size(); ++i) {
    const TableRecord& record = tables.StagePZLTable[i];
    if (record.size() < 4) continue;
    const std::vector<std::string> shape = Split(record[3], ",");
    if (shape.size() < 2) continue;
    // Ten lines, then h grid rows, then the object line come before the placement line: with h = 6
    // its index is 11 + 6 = 17. Text that is no number counts as 0, and max keeps a negative h
    // from turning into a huge size_t.
    const size_t line = 11 + static_cast<size_t>(std::max(0, std::atoi(shape[1].c_str())));
    if (line < record.size() && !record[line].empty())
      Write("placement", "stage" + std::to_string(i), record[line] + "\n");
  }
}

void Icon(const fs::path& game) {
  if (fs::exists(game / "exe.ico")) Write("icon", "exe.ico", Read(game / "exe.ico"));
}

// Settings files as the options and key-assignment screens leave them.
void Settings() {
  const fs::path dir = g_out / "settings";
  // ProfileFile saves straight to a path instead of going through Write, so the folder is made
  // here.
  fs::create_directories(dir);
  qm::ProfileFile file;
  file.SetStructInt("Screen", "Full", 0);
  file.SetStructInt("Font", "Use", 0);
  file.SetStructInt("Volume", "Music", 80);
  file.SetStructInt("Volume", "Sound", 100);
  // Counts down from 5, so each key gets a value different from the others.
  for (int k = 0; k < kConfigKeyCount; ++k) file.SetStructInt("Key", kConfigKeyNames[k], 5 - k);
  file.Save((dir / "config.ini").string());
  // The sparse case: a section of its own, a volume below zero, and none of the other values set
  // above.
  qm::ProfileFile other;
  other.SetString("Other", "Name", "value");
  other.SetStructInt("Volume", "Music", -1);
  other.Save((dir / "partial.ini").string());
}

// A fresh save file and one of a game under way with a suspended game.
void SaveFiles() {
  const fs::path dir = g_out / "save";
  fs::create_directories(dir / "data");
  CSaveRecords records(dir.string() + "/");
  records.SaveProgress(0);
  // Both saves go to the same data/SaveData.dat, so each is moved out under its own name before
  // the next one is written.
  fs::rename(dir / "data/SaveData.dat", dir / "fresh.dat");
  // The calls run (1, 0, -1), (1, 1, -1), (1, 2, -1), (2, 3, -1) and (2, 4, 1): three stages of
  // chapter 1, then two of chapter 2, with only the last one passing 1 as its third argument.
  for (int s = 0; s < 5; ++s) records.RecordStageClear(s < 3 ? 1 : 2, s % 5, s == 4 ? 1 : -1);
  records.MarkEventSeen(3);
  // Copied after the clears, so the suspended game carries them too; only the two fields set below
  // differ from the progress.
  records.Suspended = records.Progress;
  records.Suspended.Chapter = 2;
  records.Suspended.ContinuesLeft = 5;
  records.SaveProgress(3);
  fs::rename(dir / "data/SaveData.dat", dir / "underway.dat");
  fs::remove_all(dir / "data");
}

// Key logs as the replay writer writes them: every flag value a tick can hold.
void KeyLogs() {
  const fs::path dir = g_out / "keylog";
  fs::create_directories(dir / "data");
  CInput input;
  std::vector<std::string> lines;
  const char* flags[] = {"0", "1", "128", "129"};
  for (int t = 0; t < 90; ++t) {
    std::string line;
    // Every third column cycles through the four flags and the others stay 0. At t = 1, column 0
    // gets flags[1] = "1", column 3 gets flags[0] = "0" and column 6 gets flags[3] = "129".
    for (int b = 0; b < KEY_COUNT; ++b)
      line += std::string(b ? "," : "") + flags[b % 3 == 0 ? (t + b) % 4 : 0];
    lines.push_back(line);
  }
  // The lines go through the input and out again, so the seed has the exact layout SaveReplay
  // gives a log.
  input.LoadReplay(lines);
  if (input.SaveReplay(dir.string() + "/")) fs::rename(dir / "data/replay.bin", dir / "replay.bin");
  fs::remove_all(dir / "data");
}

// --- pictures of every kind the PNG format has, written by hand ---

void PutBig32(std::string& out, uint32_t v) {
  // Most significant byte first, as PNG and TrueType want it: 0x01020304 is appended as 01 02 03
  // 04.
  for (int i = 3; i >= 0; --i) out += static_cast<char>(v >> (8 * i));
}
// Keeps the low 16 bits only. Signed values arrive as two's complement: -200 is written as FF 38.
void PutBig16(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

// Bitwise CRC-32 as PNG uses it. 0u - (c & 1u) is all ones when the low bit is set and 0
// otherwise, so the polynomial is mixed in without a branch. The four bytes "IEND" give
// 0xAE426082.
uint32_t Crc32(const std::string& bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// The length counts the body alone, while the CRC covers type and body. An empty body is valid:
// IEND has length 0.
void PngChunk(std::string& png, const char* type, const std::string& body) {
  PutBig32(png, static_cast<uint32_t>(body.size()));
  const std::string typed = type + body;
  png += typed;
  PutBig32(png, Crc32(typed));
}

// A zlib stream of stored blocks: every decoder reads it, no compressor needed.
std::string StoredZlib(const std::string& raw) {
  // The two header bytes, read as one big-endian number, must divide by 31: 0x7801 = 30721 = 31 *
  // 991.
  std::string z = "\x78\x01";
  size_t at = 0;
  // The body runs at least once, so empty input still gets its one final block, of length 0.
  do {
    // A stored block keeps its length in 16 bits, hence the cap.
    const size_t n = std::min<size_t>(raw.size() - at, 65535);
    // The lowest bit marks the last block and the two type bits are 0 for stored. Stored data ends
    // on a byte boundary, so each block header can be a whole byte.
    z += static_cast<char>(at + n == raw.size() ? 1 : 0);
    // Length, then its complement, both low byte first, unlike the big-endian numbers around the
    // stream: n = 5 gives 05 00 FA FF.
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  // Adler-32 of the uncompressed bytes, not of the blocks. For the single byte "a" both sums are
  // 98, stored as 00 62 00 62.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(z, b << 16 | a);
  return z;
}

// Rows of arbitrary samples behind every filter type in turn (any bytes unfilter to a
// picture), one pass or the seven of the interlaced layout.
std::string PngPicture(int width, int height, int colorType, int depth, bool interlaced,
                       bool transparency) {
  // Samples per pixel, indexed by PNG color type. Types 1 and 5 do not exist, so their 0 must
  // never be used.
  static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  const int bits = kChannels[colorType] * depth;
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  PutBig32(header, static_cast<uint32_t>(width));
  PutBig32(header, static_cast<uint32_t>(height));
  header += static_cast<char>(depth);
  header += static_cast<char>(colorType);
  // Compression method and filter method; 0 is the only value PNG defines for each.
  header += std::string(2, '\0');
  header += static_cast<char>(interlaced ? 1 : 0);
  PngChunk(png, "IHDR", header);
  // The length is given because the literal starts with NUL bytes, which would otherwise end it.
  // 0xB18F is 45455, a gamma of 1/2.2 times 100000.
  PngChunk(png, "gAMA", std::string("\0\0\xB1\x8F", 4));
  const int entries = 1 << std::min(depth, 8);
  if (colorType == 3) {
    std::string palette;
    for (int i = 0; i < entries; ++i) {
      palette += static_cast<char>(i * 255 / std::max(entries - 1, 1));
      palette += static_cast<char>(255 - i * 7);
      palette += static_cast<char>(i * 37);
    }
    PngChunk(png, "PLTE", palette);
  }
  // tRNS has to stand after PLTE and before IDAT, so the order of these blocks matters. Its body
  // depends on the color type: one 16-bit grey value, three for RGB, or alpha bytes for palette
  // entries.
  if (transparency) {
    std::string trns;
    if (colorType == 0) PutBig16(trns, 1);
    if (colorType == 2) {
      for (int i = 0; i < 3; ++i) PutBig16(trns, 1);
    }
    if (colorType == 3) {
      // Covers just part of a larger palette, which PNG allows: at depth 2, three of the four
      // entries get an alpha and the last one stays opaque.
      for (int i = 0; i < entries / 2 + 1; ++i) trns += static_cast<char>(i * 60);
    }
    PngChunk(png, "tRNS", trns);
  }
  PngChunk(png, "tEXt", std::string("Comment\0seed", 12));
  struct Pass {
    int x0, y0, dx, dy;
  };
  static const Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  static const Pass kWhole[1] = {{0, 0, 1, 1}};
  std::string raw;
  uint32_t sample = 12345;
  int row = 0;
  for (const Pass& pass :
       interlaced ? std::vector<Pass>(kAdam7, kAdam7 + 7) : std::vector<Pass>(kWhole, kWhole + 1)) {
    // Rounds up, counting the columns the pass really touches. For width 13 the second pass has
    // (13 - 4 + 7) / 8 = 2, columns 4 and 12; for width 1 it has none.
    const int w = (width - pass.x0 + pass.dx - 1) / pass.dx;
    const int h = (height - pass.y0 + pass.dy - 1) / pass.dy;
    // A pass without pixels contributes nothing at all, not even filter bytes.
    if (w <= 0 || h <= 0) continue;
    // row runs on across the passes, so the filter types 0 to 4 keep cycling even where a pass has
    // a single row.
    for (int y = 0; y < h; ++y, ++row) {
      raw += static_cast<char>(row % 5);
      // Pixels are packed and each row is filled up to a whole byte: 13 pixels of 1 bit take 2
      // bytes.
      for (int i = 0; i < (w * bits + 7) / 8; ++i) {
        // A fixed start value makes the same picture on every run. The bytes are taken from bit 16
        // up, because the low bits of such a generator repeat quickly.
        sample = sample * 1103515245u + 12345u;
        // Palette indices stay within the palette.
        raw += static_cast<char>(colorType == 3 && depth == 8 ? (sample >> 16) % entries
                                                              : sample >> 16);
      }
    }
  }
  PngChunk(png, "IDAT", StoredZlib(raw));
  PngChunk(png, "IEND", "");
  return png;
}

void PngKinds() {
  struct Kind {
    int colorType;
    std::vector<int> depths;
  } const kinds[] = {
      {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
  for (const Kind& kind : kinds) {
    for (int depth : kind.depths) {
      for (bool interlaced : {false, true}) {
        for (bool transparency : {false, true}) {
          // Types 4 and 6 carry an alpha channel of their own, and PNG forbids tRNS with them.
          if (transparency && (kind.colorType == 4 || kind.colorType == 6)) continue;
          // Interlaced pictures with transparency are made at depth 8 only, which keeps the corpus
          // small.
          if (transparency && interlaced && depth != 8) continue;
          const std::string name = "kind" + std::to_string(kind.colorType) + "-" +
                                   std::to_string(depth) + (interlaced ? "-adam7" : "") +
                                   (transparency ? "-trns" : "") + ".png";
          // Neither 13 nor 7 is a multiple of 8, so low depths end rows in a partly used byte, and
          // all seven passes still have pixels.
          Write("png", name, PngPicture(13, 7, kind.colorType, depth, interlaced, transparency));
        }
      }
    }
  }
  // Interlaced with a single pixel: only the first pass has any data and the other six are empty.
  Write("png", "one-pixel.png", PngPicture(1, 1, 6, 8, true, false));
}

// --- fonts: small TrueType files written by hand ---

struct Glyph {
  uint32_t codepoint;  // 0: .notdef
  uint16_t advance;
  std::vector<std::vector<std::pair<int, int>>> contours;  // points, every other off-curve
  // When false, every point is on the curve. When true, the second, fourth and so on are control
  // points, counted through all contours of the glyph.
  bool curved = false;
};

// Builds the table bodies first, because the directory in front needs their checksums, offsets and
// lengths. The same glyph list feeds glyf, loca, hmtx, maxp and cmap, so their counts agree.
// Without withOs2 the two win values have no effect on the file.
std::string FontFile(uint16_t unitsPerEm, bool withOs2, int winAscent, int winDescent,
                     bool format12) {
  const int e = unitsPerEm;
  auto box = [](int x0, int y0, int x1, int y1) {
    return std::vector<std::pair<int, int>>{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  };
  // A glyph's place in this list is its glyph index. .notdef must stay first, and the code points
  // must rise, because both cmap formats require sorted entries.
  std::vector<Glyph> glyphs = {
      {0, static_cast<uint16_t>(e / 2), {box(e / 20, 0, e * 9 / 20, e * 7 / 10)}},
      {0x20, static_cast<uint16_t>(e / 2), {}},
      {'0',
       static_cast<uint16_t>(e / 2),
       {box(e / 20, 0, e * 9 / 20, e * 7 / 10), box(e / 8, e / 10, e * 3 / 8, e * 6 / 10)}},
      {'A', static_cast<uint16_t>(e / 2), {{{0, 0}, {e / 4, e * 7 / 10}, {e / 2, 0}}}},
      {'g',
       static_cast<uint16_t>(e / 2),
       {{{e / 20, 0}, {e / 4, e / 2}, {e * 9 / 20, 0}, {e / 4, -e / 5}}},
       true},
      {0x3000, static_cast<uint16_t>(e), {}},
      {0x3042,
       static_cast<uint16_t>(e),
       {{{e / 10, -e / 10}, {e / 2, e * 9 / 10}, {e * 9 / 10, -e / 10}, {e / 2, e / 3}}},
       true},
      {0x4E00, static_cast<uint16_t>(e), {box(e / 20, e * 3 / 10, e * 19 / 20, e * 4 / 10)}},
      {0x7B2C, static_cast<uint16_t>(e), {box(0, -e / 8, e, e * 7 / 8)}},
      {0xFF71, static_cast<uint16_t>(e / 2), {box(e / 10, 0, e * 4 / 10, e / 2)}},
  };
  std::string glyf, loca, hmtx;
  int maxPoints = 0, maxContours = 0;
  for (const Glyph& g : glyphs) {
    // The short loca format stores half the offset, so each outline must start at an even byte;
    // the padding at the end of the loop sees to that.
    PutBig16(loca, static_cast<uint32_t>(glyf.size() / 2));
    PutBig16(hmtx, g.advance);
    PutBig16(hmtx, 0);
    // The next loca entry then repeats this offset, which is how TrueType marks a glyph without an
    // outline, such as a space.
    if (g.contours.empty()) continue;
    int xMin = INT16_MAX, yMin = INT16_MAX, xMax = INT16_MIN, yMax = INT16_MIN, points = 0;
    for (const auto& c : g.contours) {
      for (const auto& [x, y] : c) {
        xMin = std::min(xMin, x), yMin = std::min(yMin, y);
        xMax = std::max(xMax, x), yMax = std::max(yMax, y);
      }
      points += static_cast<int>(c.size());
    }
    maxPoints = std::max(maxPoints, points);
    maxContours = std::max(maxContours, static_cast<int>(g.contours.size()));
    PutBig16(glyf, static_cast<uint32_t>(g.contours.size()));
    for (int v : {xMin, yMin, xMax, yMax}) PutBig16(glyf, static_cast<uint16_t>(v));
    int end = -1;
    // Stores the index of each contour's last point, hence the start at -1: two contours of four
    // points give 3 and 7.
    for (const auto& c : g.contours) PutBig16(glyf, static_cast<uint32_t>(end += c.size()));
    PutBig16(glyf, 0);  // no instructions
    std::string xs, ys;
    int px = 0, py = 0, n = 0;
    for (const auto& c : g.contours) {
      for (const auto& [x, y] : c) {
        // Only the on-curve bit is ever set. With the short-vector and repeat bits clear, each
        // coordinate is a full 16-bit difference and each point has its own flag byte.
        glyf += static_cast<char>(g.curved && n++ % 2 == 1 ? 0 : 1);
        // Differences from the previous point, carried on from contour to contour and starting at
        // (0, 0). For 'A' with e = 1000 the x values are 0, 250, 250 and the y values 0, 700,
        // -700.
        PutBig16(xs, static_cast<uint16_t>(x - px));
        PutBig16(ys, static_cast<uint16_t>(y - py));
        px = x, py = y;
      }
    }
    glyf += xs + ys;
    if (glyf.size() % 2) glyf += '\0';
  }
  // loca needs one entry more than there are glyphs, to mark where the last one ends.
  PutBig16(loca, static_cast<uint32_t>(glyf.size() / 2));
  const uint16_t count = static_cast<uint16_t>(glyphs.size());

  std::string head;
  PutBig32(head, 0x00010000);
  PutBig32(head, 0x00010000);
  PutBig32(head, 0);
  PutBig32(head, 0x5F0F3CF5);
  PutBig16(head, 0x000B);
  PutBig16(head, unitsPerEm);
  head += std::string(16, '\0');
  for (int v : {0, -e / 5, e, e * 9 / 10}) PutBig16(head, static_cast<uint16_t>(v));
  // The fourth value selects the short loca format and must stay 0 as long as the offsets are
  // halved above.
  for (int v : {0, 8, 2, 0, 0}) PutBig16(head, static_cast<uint16_t>(v));

  std::string hhea;
  PutBig32(hhea, 0x00010000);
  for (int v : {e * 4 / 5, -e / 5, 0, e, 0, 0, e, 1, 0, 0, 0, 0, 0, 0, 0})
    PutBig16(hhea, static_cast<uint16_t>(v));
  // Equal to the glyph count, since hmtx holds a full advance and bearing pair for each glyph.
  PutBig16(hhea, count);

  std::string maxp;
  PutBig32(maxp, 0x00010000);
  for (int v : {static_cast<int>(count), maxPoints, maxContours, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0})
    PutBig16(maxp, static_cast<uint16_t>(v));

  std::string cmap;
  PutBig16(cmap, 0);
  PutBig16(cmap, 1);
  PutBig16(cmap, 3);
  PutBig16(cmap, format12 ? 10 : 1);
  PutBig32(cmap, 12);
  if (format12) {
    PutBig16(cmap, 12);
    PutBig16(cmap, 0);
    // Header plus one 12-byte group per mapped glyph. .notdef has none, so ten glyphs give 16 + 12
    // * 9 = 124.
    PutBig32(cmap, 16 + 12 * (count - 1));
    PutBig32(cmap, 0);
    PutBig32(cmap, count - 1u);
    for (uint16_t i = 1; i < count; ++i) {
      PutBig32(cmap, glyphs[i].codepoint);
      PutBig32(cmap, glyphs[i].codepoint);
      PutBig32(cmap, i);
    }
  } else {
    const uint16_t segments = count;  // one per character and the closing one
    std::string ends, starts, deltas, offsets;
    for (uint16_t i = 1; i < count; ++i) {
      PutBig16(ends, glyphs[i].codepoint);
      PutBig16(starts, glyphs[i].codepoint);
      // The character plus this delta, modulo 65536, is the glyph index. 'A' is glyph 3, so the
      // delta is 3 - 65 = 0xFFC2, and 0x41 + 0xFFC2 wraps to 3.
      PutBig16(deltas, static_cast<uint16_t>(i - glyphs[i].codepoint));
      PutBig16(offsets, 0);
    }
    // Format 4 must end with a segment for 0xFFFF; the delta of 1 wraps it to glyph 0.
    PutBig16(ends, 0xFFFF);
    PutBig16(starts, 0xFFFF);
    PutBig16(deltas, 1);
    PutBig16(offsets, 0);
    // Finds the largest power of two not above the segment count, for the binary search fields:
    // ten segments give search 8 and selector 3, written as 16, 3 and (10 - 8) * 2 = 4.
    uint16_t search = 1, selector = 0;
    while (search * 2 <= segments) search *= 2, ++selector;
    PutBig16(cmap, 4);
    PutBig16(cmap, 16 + 8 * segments);
    PutBig16(cmap, 0);
    PutBig16(cmap, segments * 2);
    PutBig16(cmap, search * 2);
    PutBig16(cmap, selector);
    PutBig16(cmap, (segments - search) * 2);
    cmap += ends;
    // The padding word the format places between the end codes and the start codes.
    PutBig16(cmap, 0);
    cmap += starts + deltas + offsets;
  }

  std::string os2;
  for (int v :
       {4, e / 2, 400, 5, 0, e / 2, e / 2, 0, e / 10, e / 2, e / 2, 0, e / 3, e / 20, e / 4, 0})
    PutBig16(os2, static_cast<uint16_t>(v));
  os2 += std::string(10, '\0');  // panose
  PutBig32(os2, 1);
  PutBig32(os2, 0x28000000);
  PutBig32(os2, 0);
  PutBig32(os2, 0);
  os2 += "QMSD";
  // 0x20 and 0xFF71 are the first and last mapped characters, so they have to follow changes to
  // the ends of the glyph list.
  for (int v : {0x40, 0x20, 0xFF71, e * 4 / 5, -e / 5, 0, winAscent, winDescent})
    PutBig16(os2, static_cast<uint16_t>(v));
  PutBig32(os2, 0x00020001);
  PutBig32(os2, 0);
  for (int v : {e / 2, e * 7 / 10, 0, 0x20, 2}) PutBig16(os2, static_cast<uint16_t>(v));

  std::string name;
  for (int v : {0, 0, 6}) PutBig16(name, static_cast<uint16_t>(v));
  std::string post;
  // Version 3 means that the font stores no glyph names.
  PutBig32(post, 0x00030000);
  PutBig32(post, 0);
  PutBig16(post, static_cast<uint16_t>(-e / 10));
  PutBig16(post, static_cast<uint16_t>(e / 20));
  post += std::string(20, '\0');

  std::vector<std::pair<std::string, std::string>> tables = {
      {"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx},
      {"loca", loca}, {"maxp", maxp}, {"name", name}, {"post", post}};
  // The directory is sorted by tag, and capitals sort before small letters, so OS/2 goes to the
  // front.
  if (withOs2) tables.insert(tables.begin(), {"OS/2", os2});
  std::string font;
  PutBig32(font, 0x00010000);
  const uint16_t n = static_cast<uint16_t>(tables.size());
  uint16_t search = 1, selector = 0;
  while (search * 2 <= n) search *= 2, ++selector;
  for (uint32_t v : {uint32_t{n}, search * 16u, uint32_t{selector}, (n - search) * 16u})
    PutBig16(font, v);
  // Table data starts behind the 12-byte header and a 16-byte record per table: 156 for nine
  // tables.
  size_t offset = 12 + 16 * tables.size();
  std::string bodies;
  for (auto& [tag, body] : tables) {
    while (body.size() % 4) body += '\0';
    // The sum adds the body as big-endian 32-bit words. The padding just before lets the loop read
    // four bytes at a time without passing the end, and also keeps the next table aligned.
    uint32_t sum = 0;
    for (size_t i = 0; i < body.size(); i += 4)
      sum += static_cast<uint32_t>(static_cast<unsigned char>(body[i])) << 24 |
             static_cast<uint32_t>(static_cast<unsigned char>(body[i + 1])) << 16 |
             static_cast<uint32_t>(static_cast<unsigned char>(body[i + 2])) << 8 |
             static_cast<unsigned char>(body[i + 3]);
    font += tag;
    PutBig32(font, sum);
    // Must be taken before the body is appended, while bodies.size() is still this table's start.
    PutBig32(font, static_cast<uint32_t>(offset + bodies.size()));
    PutBig32(font, static_cast<uint32_t>(body.size()));
    bodies += body;
  }
  return font + bodies;
}

void Fonts() {
  Write("font", "plain.ttf", FontFile(1000, true, 880, 120, false));
  Write("font", "cmap12-no-os2.ttf", FontFile(2048, false, 0, 0, true));
  // Ascent 1 and descent 0 make a cell one font unit high, an extreme for any scaling by cell
  // height.
  Write("font", "one-unit-cell.ttf", FontFile(1000, true, 1, 0, false));
  // With so small an em the integer divisions collapse: e / 20 is 0 and e / 10 is 1.
  Write("font", "small-em.ttf", FontFile(16, true, 14, 4, true));
}

// --- sounds and music: the demo's, cut short ---

// The start of a track up to a frame boundary near limit bytes: a short track.
std::string Mp3Start(const std::string& mp3, size_t limit) {
  if (mp3.size() <= limit) return mp3;
  // Looks forward from limit for the eleven set bits that open an MPEG audio frame, so the result
  // is never shorter than limit. If none follows, the cut falls at limit itself.
  for (size_t at = limit; at + 1 < mp3.size(); ++at) {
    if (static_cast<unsigned char>(mp3[at]) == 0xFF &&
        (static_cast<unsigned char>(mp3[at + 1]) & 0xE0) == 0xE0)
      return mp3.substr(0, at);
  }
  return mp3.substr(0, limit);
}

void Sounds(const fs::path& game) {
  for (const char* name : {"SE7.wav", "SE8.wav"}) {
    if (fs::exists(game / "sound" / name)) Write("sound", name, Read(game / "sound" / name));
  }
  if (fs::exists(game / "music/BGM0.mp3")) {
    const std::string track = Read(game / "music/BGM0.mp3");
    Write("music", "bgm0-start.mp3", Mp3Start(track, 6000));
    // A cut in the middle of a frame, and an ID3 tag in front (its size is below 128 in
    // every byte, as the tag's own size must be).
    const std::string start = Mp3Start(track, 3000);
    Write("music", "bgm0-cut.mp3", start.substr(0, start.size() - 100));
    std::string tag = std::string("ID3\x03\0\0", 6);
    PutBig32(tag, 20);  // the frame's header and its ten bytes
    tag += "TIT2";
    PutBig32(tag, 10);
    // Two flag bytes and the text encoding, all zero, then nine letters: with the encoding byte
    // that makes the ten bytes announced above.
    tag += std::string(3, '\0') + "Quillmere";
    Write("music", "bgm0-id3.mp3", tag + start);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: quillmere-fuzz-seeds GAME_DIR OUT_DIR\n", stderr);
    return 2;
  }
  const fs::path game = argv[1];
  g_out = argv[2];
  // The table reader echoes every line it reads.
  std::ostringstream log;
  // Has to come before the generators that read tables, so that their echo collects in log.
  qm::SetLogStream(&log);
  // Empties OUT_DIR completely, so seeds of an earlier run do not linger. The folder must hold
  // nothing else of value, and GAME_DIR must not lie inside it.
  fs::remove_all(g_out);
  fs::create_directories(g_out);
  Pictures(game);
  TableFiles(game);
  PlacementLines(game);
  Icon(game);
  Settings();
  SaveFiles();
  KeyLogs();
  PngKinds();
  Fonts();
  Sounds(game);
  return 0;
}
