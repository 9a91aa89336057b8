#include "engine/archiver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/file.h"
#include "platform/log.h"

namespace {

using Bytes = std::vector<unsigned char>;

// mkdtemp overwrites the X's in place, so the template has to be a writable array and not a
// pointer to a literal. The slash at the end lets callers append a file name directly.
std::string MakeTempDir() {
  char templ[] = "/tmp/qm-archiver-XXXXXX";
  return std::string(mkdtemp(templ)) + "/";
}

Bytes ReadBytes(const std::string& path) {
  Bytes data;
  qm::ReadWholeFile(path, data);
  return data;
}

// The stream is a temporary, so it is flushed and closed at the end of the statement. The file is
// complete before the next line of a test opens it.
void WriteBytes(const std::string& path, const Bytes& data) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Reads a little-endian word whatever the host's byte order: 51 6d 37 50 gives 0x50376d51. The
// casts come before the shifts because a byte of 0x80 or more, promoted to int and shifted by 24,
// would reach the sign bit. The caller makes sure that at + 3 lies inside the buffer.
uint32_t Word(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

void PutWord(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// The format written out independently of the code under test: key words chosen by
// hand, checksum over the counted words, keystream over every whole word.
void Seal(Bytes& image, const std::vector<uint32_t>& keyWords) {
  uint32_t sum = 0;
  // The sum starts at byte 4, so it leaves out its own slot, and it wraps at 32 bits. A tail of
  // one to three bytes is not counted: in an image of 45 bytes the last word starts at 40 and byte
  // 44 stays out.
  for (size_t i = 4; i + 4 <= image.size(); i += 4) sum += Word(image, i);
  // The checksum has to be in place before the scrambling, since it is scrambled as well and takes
  // the generator's first output.
  PutWord(image, 0, sum);
  CMersenneTwister mt;
  mt.init_by_array(keyWords.data(), static_cast<int>(keyWords.size()));
  for (size_t i = 0; i + 4 <= image.size(); i += 4)
    PutWord(image, i, Word(image, i) ^ mt.genrand_int32());
}

// "Qm7P" and "key\0" as little-endian words.
const std::vector<uint32_t> kDefaultKeyWords = {0x50376d51u, 0x0079656bu};

// Grows the image by four bytes and then fills them, so PutWord has room to write.
void AppendWord(Bytes& b, uint32_t v) {
  b.resize(b.size() + 4);
  PutWord(b, b.size() - 4, v);
}

void AppendName(Bytes& b, const std::string& name) {
  b.insert(b.end(), name.begin(), name.end());
  b.push_back(0);
}

// The first four bytes are a gap for the checksum that Seal fills in later. The entry count
// follows at offset 4, so the table starts at offset 8.
Bytes Header(uint32_t count) {
  Bytes b(4, 0);
  AppendWord(b, count);
  return b;
}

// One entry "a" whose two data bytes are the last two of the 20-byte file.
Bytes OneEntryToTheEnd() {
  Bytes b = Header(1);
  AppendName(b, "a");
  AppendWord(b, 2);
  AppendWord(b, 18);
  b.push_back('z');
  b.push_back('y');
  return b;
}

TEST(MersenneTwister, MatchesReferenceOutputs) {
  CMersenneTwister seeded;
  seeded.init_genrand(5489);
  for (uint32_t expected : {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u}) {
    EXPECT_EQ(seeded.genrand_int32(), expected);
  }

  CMersenneTwister byArray;
  const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
  byArray.init_by_array(key, 4);
  for (uint32_t expected : {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u}) {
    EXPECT_EQ(byArray.genrand_int32(), expected);
  }

  // An unseeded generator seeds itself with the reference default; 1000 outputs in,
  // both still agree (the state has been regenerated once).
  CMersenneTwister unseeded, reference;
  reference.init_genrand(5489);
  for (int i = 0; i < 1000; i++) ASSERT_EQ(unseeded.genrand_int32(), reference.genrand_int32());

  CMersenneTwister a, b;
  a.init_genrand(7);
  b.init_genrand(7);
  // Two generators with one seed are needed because either call uses up an output. The 31-bit form
  // is the same output without its lowest bit, so it is not negative.
  EXPECT_EQ(a.genrand_int31(), static_cast<int32_t>(b.genrand_int32() >> 1));
  for (int i = 0; i < 100; i++) {
    // The three forms differ at their ends: real1 may reach both 0 and 1, real2 may reach 0 but
    // not 1, and real3 reaches neither.
    double r1 = a.genrand_real1(), r2 = a.genrand_real2(), r3 = a.genrand_real3();
    double r53 = a.genrand_res53();
    EXPECT_TRUE(r1 >= 0.0 && r1 <= 1.0 && r2 >= 0.0 && r2 < 1.0 && r3 > 0.0 && r3 < 1.0 &&
                r53 >= 0.0 && r53 < 1.0);
  }
}

TEST(MersenneTwister, EmptyArraySeedsAsOneZeroWord) {
  CMersenneTwister empty, zero;
  const uint32_t zeroKey[] = {0};
  // With a length of 0 there is no word to read, and the pointer is null. The result has to match
  // a key of one zero word, which is also what the writer test below expects for an empty key.
  empty.init_by_array(nullptr, 0);
  zero.init_by_array(zeroKey, 1);
  for (int i = 0; i < 5; i++) EXPECT_EQ(empty.genrand_int32(), zero.genrand_int32());
}

TEST(PackageKey, ComesFromTheEnvironmentOrTheBuiltInDefault) {
  unsetenv("QUILLMERE_PACKAGE_KEY");
  EXPECT_EQ(PackageKeySetting(), "Qm7Pkey");
  // A variable that is set but empty counts as not set.
  setenv("QUILLMERE_PACKAGE_KEY", "", 1);
  EXPECT_EQ(PackageKeySetting(), "Qm7Pkey");
  setenv("QUILLMERE_PACKAGE_KEY", "another", 1);
  EXPECT_EQ(PackageKeySetting(), "another");
  // The environment belongs to the whole process, so the variable is removed again before other
  // tests run.
  unsetenv("QUILLMERE_PACKAGE_KEY");
}

// The exact bytes Save writes, for keys of every word-count case, checked against
// the layout assembled by hand.
TEST(ArchiveWriter, WritesTheExactFormatForEachKeyLength) {
  std::string dir = MakeTempDir();
  WriteText(dir + "a.txt", "hello");
  WriteText(dir + "b.png", "xy");

  Bytes plain = Header(2);
  AppendName(plain, "a.txt");
  AppendWord(plain, 5);
  // The data starts after the header and both entries: 8 + 2 * (5 + 1 + 4 + 4) = 36. "hello" and
  // its zero byte take 6, which puts the second file at 42. The size fields leave that zero byte
  // out, and the total is 42 + 2 + 1 = 45.
  AppendWord(plain, 36);
  AppendName(plain, "b.png");
  AppendWord(plain, 2);
  AppendWord(plain, 42);
  for (char c : std::string("hello")) plain.push_back(static_cast<unsigned char>(c));
  plain.push_back(0);
  plain.push_back('x');
  plain.push_back('y');
  plain.push_back(0);
  ASSERT_EQ(plain.size(), 45u);

  // A key gives (length + 1) / 4 words, its closing zero byte included, and at least one.
  // "abcdefg" has 7 characters, so 8 / 4 = 2 words, while "abcdef" gets one.
  struct Case {
    std::string key;
    std::vector<uint32_t> words;
  } cases[] = {
      {"Qm7Pkey", kDefaultKeyWords},
      {"", {0}},                  // too short for a word: padded
      {"ab", {0x00006261u}},      // padded
      {"abc", {0x00636261u}},     // the zero byte completes the word
      {"abcdef", {0x64636261u}},  // (6 + 1) / 4 = 1 word; "ef" are not used
      {"abcdefg", {0x64636261u, 0x00676665u}},
  };
  for (const Case& c : cases) {
    // A new writer for each key, since added entries stay in the writer and would make the next
    // package longer.
    CArchiveWriter writer;
    writer.SetKey(c.key);
    ASSERT_TRUE(writer.AddFile("a.txt", dir + "a.txt"));
    ASSERT_TRUE(writer.AddFile("b.png", dir + "b.png"));
    ASSERT_TRUE(writer.Save(dir + "p.bin")) << c.key;
    Bytes expected = plain;
    Seal(expected, c.words);
    EXPECT_EQ(ReadBytes(dir + "p.bin"), expected) << "key \"" << c.key << "\"";

    CArchiveReader reader;
    reader.SetKey(c.key);
    EXPECT_TRUE(reader.Open(dir + "p.bin")) << c.key;
  }
}

TEST(ArchiveReader, RoundTripsEntriesAndFindsTheFirstOfAName) {
  std::string dir = MakeTempDir();
  Bytes binary(300);
  // 7 has no factor in common with 256, so the first 256 bytes run through every byte value once,
  // zero included. Content that was treated as text would be cut short.
  for (size_t i = 0; i < binary.size(); i++) binary[i] = static_cast<unsigned char>(i * 7);
  WriteBytes(dir + "bin", binary);
  WriteText(dir + "one", "first");
  WriteText(dir + "two", "second");
  WriteText(dir + "empty", "");

  CArchiveWriter writer;
  writer.SetKey("Qm7Pkey");
  ASSERT_TRUE(writer.AddFile("player.png", dir + "bin"));
  ASSERT_TRUE(writer.AddFile("same", dir + "one"));
  ASSERT_TRUE(writer.AddFile("same", dir + "two"));
  // A name with bytes above 0x7f together with a file of no bytes: the entry must still be found,
  // with size 0.
  ASSERT_TRUE(writer.AddFile("\x82\xa0.png", dir + "empty"));
  ASSERT_TRUE(writer.Save(dir + "p.bin"));

  CArchiveReader reader;
  reader.SetKey("Qm7Pkey");
  ASSERT_TRUE(reader.Open(dir + "p.bin"));
  ASSERT_EQ(reader.GetEntries().size(), 4u);
  for (size_t i = 0; i < 4; i++) {
    // The writer's entries are read after Save, so its offsets must be the ones it wrote and its
    // data pointers must still be valid.
    const ARCHIVE_ENTRY& w = writer.GetEntries()[i];
    const ARCHIVE_ENTRY& r = reader.GetEntries()[i];
    EXPECT_EQ(r.name, w.name);
    EXPECT_EQ(r.size, w.size);
    EXPECT_EQ(r.offset, w.offset);
    EXPECT_EQ(0, std::memcmp(r.data, w.data, r.size));
  }
  const ARCHIVE_ENTRY* same = reader.Find("same");
  ASSERT_NE(same, nullptr);
  // The string is built from the stored size and does not depend on the zero byte behind the data.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(same->data), same->size), "first");
  EXPECT_EQ(reader.Find("Player.png"), nullptr);  // case matters
  EXPECT_EQ(reader.Find("missing"), nullptr);
  ASSERT_NE(reader.Find("\x82\xa0.png"), nullptr);
  EXPECT_EQ(reader.Find("\x82\xa0.png")->size, 0u);
}

TEST(ArchiveReader, TailBytesAreNeitherScrambledNorCounted) {
  std::string dir = MakeTempDir();
  // Table 8 + (1 + 1 + 8) = 18, data 3 + 1: a file of 22 bytes, 4k + 2.
  WriteText(dir + "d", "abc");
  CArchiveWriter writer;
  writer.SetKey("k3y");
  ASSERT_TRUE(writer.AddFile("x", dir + "d"));
  ASSERT_TRUE(writer.Save(dir + "p.bin"));
  Bytes file = ReadBytes(dir + "p.bin");
  ASSERT_EQ(file.size(), 22u);
  EXPECT_EQ(file[20], 'c');  // stored plain
  EXPECT_EQ(file[21], 0);

  CArchiveReader reader;
  reader.SetKey("k3y");
  // Bytes 20 and 21 are the tail behind the last whole word. Byte 19 is in the last counted word,
  // byte 0 in the checksum and byte 5 in the entry count. The keystream is an XOR, so one flipped
  // bit stays one flipped bit after unscrambling and always shifts the sum.
  struct Case {
    size_t at;
    bool opens;
  } cases[] = {{21, true}, {20, true}, {19, false}, {0, false}, {5, false}};
  for (const Case& c : cases) {
    Bytes damaged = file;
    damaged[c.at] ^= 0x10;
    WriteBytes(dir + "damaged.bin", damaged);
    qm::LogCapture log;
    EXPECT_EQ(reader.Open(dir + "damaged.bin"), c.opens) << "byte " << c.at;
    // The same reader is used throughout, so the entries of the packages that opened must be gone
    // once a later one fails.
    EXPECT_EQ(reader.GetEntries().empty(), !c.opens);
    if (!c.opens) {
      EXPECT_NE(log.Text().find("checksum mismatch"), std::string::npos);
    }
  }
}

TEST(ArchiveReader, AnotherKeyFailsTheChecksum) {
  std::string dir = MakeTempDir();
  WriteText(dir + "d", "data");
  CArchiveWriter writer;
  writer.SetKey("Qm7Pkey");
  ASSERT_TRUE(writer.AddFile("d", dir + "d"));
  ASSERT_TRUE(writer.Save(dir + "p.bin"));

  CArchiveReader reader;
  reader.SetKey("Qm7Pkey");
  ASSERT_TRUE(reader.Open(dir + "p.bin"));
  // The keys differ in their seventh character, which falls in the second key word, so both words
  // must take part in the seeding. The failed Open also has to drop the entries of the one before
  // it.
  reader.SetKey("Qm7Pkez");
  qm::LogCapture log;
  EXPECT_FALSE(reader.Open(dir + "p.bin"));
  EXPECT_TRUE(reader.GetEntries().empty());
  EXPECT_EQ(reader.Find("d"), nullptr);
}

TEST(ArchiveReader, KeepsABufferThatIsBigEnough) {
  std::string dir = MakeTempDir();
  WriteBytes(dir + "big", Bytes(5000, 1));
  WriteBytes(dir + "small", Bytes(10, 2));
  WriteBytes(dir + "bigger", Bytes(9000, 3));
  for (const char* name : {"big", "small", "bigger"}) {
    CArchiveWriter writer;
    ASSERT_TRUE(writer.AddFile(name, dir + name));
    ASSERT_TRUE(writer.Save(dir + name + ".bin"));
  }
  CArchiveReader reader;
  EXPECT_EQ(reader.Capacity(), 0u);
  ASSERT_TRUE(reader.Open(dir + "big.bin"));
  uint32_t big = reader.Capacity();
  // An entry's data points into the reader's buffer at its offset, so taking the offset off gives
  // the start of that buffer.
  const unsigned char* buffer = reader.Find("big")->data - reader.Find("big")->offset;
  ASSERT_TRUE(reader.Open(dir + "small.bin"));
  EXPECT_EQ(reader.Capacity(), big);
  // The same start address shows that the smaller package was loaded into the old buffer and not
  // into a new one.
  EXPECT_EQ(reader.Find("small")->data - reader.Find("small")->offset, buffer);
  EXPECT_EQ(reader.Find("small")->data[0], 2);
  ASSERT_TRUE(reader.Open(dir + "bigger.bin"));
  EXPECT_GT(reader.Capacity(), big);
}

// Packages with a correct checksum whose table or data do not fit the file. Each
// fails as a whole, logs one line, and (under the sanitizers) reads nothing outside.
TEST(ArchiveReader, RejectsMalformedPackages) {
  std::string dir = MakeTempDir();
  struct Case {
    const char* what;
    Bytes plain;
  };
  std::vector<Case> cases;
  {
    Bytes b = Header(1);
    b.push_back('n');  // name never ends
    b.push_back('m');
    cases.push_back({"unterminated name", b});
  }
  {
    Bytes b = Header(1);
    AppendName(b, "abc");
    b.push_back(3);  // size cut short
    cases.push_back({"truncated fields", b});
  }
  {
    Bytes b = Header(1);  // no table at all
    cases.push_back({"count without table", b});
  }
  {
    Bytes b = Header(0xffffffffu);
    AppendName(b, "a");
    AppendWord(b, 1);
    AppendWord(b, 18);
    b.push_back('z');
    b.push_back(0);
    cases.push_back({"huge count", b});
  }
  {
    Bytes b = Header(1);
    AppendName(b, "a");
    AppendWord(b, 1);
    AppendWord(b, 1000);
    b.push_back('z');
    b.push_back(0);
    cases.push_back({"offset past the end", b});
  }
  {
    Bytes b = Header(1);
    AppendName(b, "a");
    AppendWord(b, 1000);
    AppendWord(b, 18);
    b.push_back('z');
    b.push_back(0);
    cases.push_back({"size past the end", b});
  }
  {
    Bytes b = OneEntryToTheEnd();
    PutWord(b, 10, 3);  // one byte more than the file holds
    cases.push_back({"data one byte past the end", b});
  }
  {
    Bytes b = Header(1);
    AppendName(b, "a");
    AppendWord(b, 0x20);
    AppendWord(b, 0xfffffff0u);  // offset + size wraps in 32 bits
    b.push_back('z');
    b.push_back(0);
    cases.push_back({"offset plus size wraps", b});
  }
  {
    Bytes b = Header(2);
    AppendName(b, "good");
    AppendWord(b, 1);
    AppendWord(b, 8 + 13 + 12);
    AppendName(b, "bad");
    AppendWord(b, 50);
    AppendWord(b, 0);
    b.push_back('g');
    b.push_back(0);
    cases.push_back({"second entry bad", b});
  }
  CArchiveReader reader;
  reader.SetKey("Qm7Pkey");
  for (Case& c : cases) {
    Seal(c.plain, kDefaultKeyWords);
    WriteBytes(dir + "bad.bin", c.plain);
    qm::LogCapture log;
    EXPECT_FALSE(reader.Open(dir + "bad.bin")) << c.what;
    EXPECT_TRUE(reader.GetEntries().empty()) << c.what;
    EXPECT_FALSE(reader.LastError().empty()) << c.what;
    std::string text = log.Text();
    EXPECT_NE(text.find("package " + dir + "bad.bin: "), std::string::npos) << c.what;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.what;
    EXPECT_EQ(text.find("checksum"), std::string::npos) << c.what << ": " << text;
  }

  // Files that are no package at all.
  WriteBytes(dir + "short.bin", Bytes(7, 0));
  mkdir((dir + "folder.bin").c_str(), 0755);
  for (const char* name : {"short.bin", "folder.bin", "missing.bin"}) {
    qm::LogCapture log;
    EXPECT_FALSE(reader.Open(dir + name)) << name;
    EXPECT_TRUE(reader.GetEntries().empty());
    EXPECT_NE(log.Text().find(name), std::string::npos);
  }

  // The smallest well-formed package: eight bytes, no entries.
  Bytes empty = Header(0);
  Seal(empty, kDefaultKeyWords);
  WriteBytes(dir + "empty.bin", empty);
  EXPECT_TRUE(reader.Open(dir + "empty.bin"));
  EXPECT_TRUE(reader.GetEntries().empty());

  // Data that ends on the file's last byte, with no zero byte after it, fits.
  Bytes exact = OneEntryToTheEnd();
  Seal(exact, kDefaultKeyWords);
  WriteBytes(dir + "exact.bin", exact);
  ASSERT_TRUE(reader.Open(dir + "exact.bin")) << reader.LastError();
  const ARCHIVE_ENTRY* entry = reader.Find("a");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->size, 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry->data), entry->size), "zy");
}

// A package over the limit is refused by its size, before it is read: a sparse file
// of 1 GiB costs no disk, and would cost a gigabyte of memory if it were read.
TEST(ArchiveReader, RefusesAPackageOverTheLimitUnread) {
  std::string dir = MakeTempDir();
  CArchiveReader reader;
  reader.SetKey("Qm7Pkey");
  for (uint64_t size : {uint64_t{kMaxPackageBytes} + 1, uint64_t{1} << 30}) {
    const std::string path = dir + "huge.bin";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    close(fd);
    qm::LogCapture log;
    EXPECT_FALSE(reader.Open(path));
    EXPECT_TRUE(reader.GetEntries().empty());
    EXPECT_EQ(reader.Capacity(), 0u) << "nothing was read into a buffer";
    EXPECT_EQ(log.Text(), "package " + path + ": " + std::to_string(size) +
                              " bytes is larger than the " + std::to_string(kMaxPackageBytes) +
                              " a package may hold\n");
    unlink(path.c_str());
  }
}

TEST(ArchiveWriter, FailuresAddOrWriteNothing) {
  std::string dir = MakeTempDir();
  WriteText(dir + "d", "data");
  WriteText(dir + "old.bin", "old package");
  qm::LogCapture log;

  CArchiveWriter writer;
  EXPECT_FALSE(writer.Save(dir + "old.bin"));  // no entries yet
  EXPECT_FALSE(writer.AddFile("gone", dir + "missing"));
  // The length is given because the literal would otherwise end at its inner zero byte. Names in
  // the table are closed by a zero, so a reader would see this one as "a" and take the rest for
  // fields.
  EXPECT_FALSE(writer.AddFile(std::string("a\0b", 3), dir + "d"));
  EXPECT_FALSE(writer.AddFile("folder", dir));
  EXPECT_TRUE(writer.GetEntries().empty());
  EXPECT_FALSE(writer.Save(dir + "old.bin"));
  EXPECT_EQ(ReadBytes(dir + "old.bin"),
            Bytes(std::begin("old package"), std::end("old package") - 1));

  ASSERT_TRUE(writer.AddFile("d", dir + "d"));
  mkdir((dir + "taken").c_str(), 0755);
  // The folder holds a file, so it cannot be replaced or removed as an empty one could, and that
  // file must survive the attempt.
  WriteText(dir + "taken/keep", "x");
  EXPECT_FALSE(writer.Save(dir + "taken"));  // a folder stands there
  EXPECT_EQ(ReadBytes(dir + "taken/keep"), Bytes{'x'});
  EXPECT_FALSE(writer.Save(dir + "no/such/folder/p.bin"));
  // The failed saves leave the entry in the writer, and a package may replace a file that already
  // exists.
  EXPECT_TRUE(writer.Save(dir + "old.bin"));
}

}  // namespace
