// The game's data package: a table of named entries followed by their data,
// scrambled with an MT19937 keystream and guarded by a 32-bit sum.
//
// Plain layout (all numbers unsigned 32-bit little-endian):
//   0  checksum: sum of the words at 4, 8, ... over every complete word of the file
//   4  count
//   8  count records: name bytes, one zero byte, size, offset (no alignment)
//   then each entry's data followed by one zero byte; offset is from the file's start
// Every complete word from offset 0 is XORed with the keystream of a generator seeded
// from the key; the last 1 to 3 bytes of a file whose size is not a multiple of 4 stay
// plain and are not summed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One file of the package. In a reader, data points into the reader's buffer and
// is not owned; in a writer it is the entry's own copy of the file.
struct ARCHIVE_ENTRY {
  std::string name;
  uint32_t size = 0;
  uint32_t offset = 0;
  unsigned char* data = nullptr;
};

// MT19937 in its reference form; outputs match the reference code for any seed.
class CMersenneTwister {
 public:
  static constexpr int N = 624;

  void init_genrand(uint32_t s);
  // A length below 1 seeds as the one-word key {0}.
  void init_by_array(const uint32_t init_key[], int key_length);
  uint32_t genrand_int32();
  int32_t genrand_int31();
  double genrand_real1();  // [0, 1]
  double genrand_real2();  // [0, 1)
  double genrand_real3();  // (0, 1)
  double genrand_res53();  // [0, 1) with 53-bit resolution

 private:
  uint32_t mt_[N] = {};
  int mti_ = N + 1;  // never seeded: the first output seeds with 5489
};

// The key both the game and the package tool use: QUILLMERE_PACKAGE_KEY when it is set
// and not empty, else the built-in key.
std::string PackageKeySetting();

// What reader and writer share: the key, the entries in package order, the keystream.
class CArchiver {
 public:
  CArchiver() = default;
  CArchiver(const CArchiver&) = delete;
  CArchiver& operator=(const CArchiver&) = delete;
  virtual ~CArchiver() = default;

  void SetKey(const std::string& key);
  const std::vector<ARCHIVE_ENTRY>& GetEntries() const { return entries_; }
  // Why the last Open, AddFile or Save failed; empty after a success.
  const std::string& LastError() const { return error_; }

 protected:
  // Seeds from the key's bytes and terminating zero as little-endian words,
  // (length + 1) / 4 of them; a key too short for one whole word is padded with zeros.
  void SeedFromKey();
  void Scramble(unsigned char* data, size_t size);
  static uint32_t Checksum(const unsigned char* data, size_t size);

  std::string key_;
  std::vector<ARCHIVE_ENTRY> entries_;
  CMersenneTwister generator_;
  std::string error_;
};

// The largest package read or written: far over what the game's 54 pictures need
// (the demo's take 4 MiB), and within 32-bit offsets.
constexpr uint32_t kMaxPackageBytes = 256u << 20;

class CArchiveReader : public CArchiver {
 public:
  // Reads the whole file at path (a file-system path; callers resolve game paths),
  // unscrambles and checks it. A package whose table or data runs outside the file
  // fails as a whole, and one larger than kMaxPackageBytes is not read at all. After a
  // failure the reader holds no entries.
  bool Open(const std::string& path);
  // The first entry of that exact name, or null. Valid until the next Open.
  const ARCHIVE_ENTRY* Find(const std::string& name) const;

  uint32_t Capacity() const { return capacity_; }

 private:
  bool Fail(const std::string& path, const std::string& reason);
  bool ReadFile(const std::string& path, uint32_t& size);
  bool ParseTable(uint32_t size);

  std::unique_ptr<unsigned char[]> buffer_;
  uint32_t capacity_ = 0;
};

// The tool side: builds a package from files on disk.
class CArchiveWriter : public CArchiver {
 public:
  ~CArchiveWriter() override;

  // Adds an entry holding the file's content; false (nothing added) when the file
  // cannot be read, the name holds a zero byte, or the package would pass
  // kMaxPackageBytes.
  bool AddFile(const std::string& entryName, const std::string& diskPath);
  // Writes the package through a temporary file; false when there are no entries or
  // the file cannot be written, and an old package at path is then left whole.
  bool Save(const std::string& path);

 private:
  void Layout();
};
