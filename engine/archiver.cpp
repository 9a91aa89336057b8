/*
 * Reads and writes packages with one set of primitives: XOR with a keystream is its own inverse,
 * so the same pass scrambles an image on saving and restores it on opening. The reader loads the
 * whole file, unscrambles it, compares the sum and only then parses the table into entries that
 * point into its buffer. The writer keeps copies of the files, lays out all offsets again after
 * each addition, and on saving builds the plain image, sums it and scrambles it last. Both sides
 * must hold the same key before they start, since the keystream is seeded from it on each pass.
 */
#include "engine/archiver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/assertion.h"
#include "platform/file.h"
#include "platform/log.h"

namespace {

// M is the distance to the state word mixed into each renewed one. The two masks split a word into
// its top bit and its lower 31 bits, which the recurrence takes from neighbouring words.
constexpr int M = 397;
constexpr uint32_t kMatrixA = 0x9908b0dfu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;

// Seven ASCII characters, so the key and its zero byte make exactly two words.
constexpr const char* kDefaultPackageKey = "Qm7Pkey";

// Built from single bytes, so the result does not depend on the host's byte order and p needs no
// alignment; table fields start at any offset because names have any length.
uint32_t GetWord(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutWord(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace

// The loop leaves mti_ at N, which marks the block as used up, so the next draw renews the whole
// state before it returns a number.
void CMersenneTwister::init_genrand(uint32_t s) {
  mt_[0] = s;
  for (mti_ = 1; mti_ < N; mti_++) {
    mt_[mti_] = 1812433253u * (mt_[mti_ - 1] ^ (mt_[mti_ - 1] >> 30)) + uint32_t(mti_);
  }
}

void CMersenneTwister::init_by_array(const uint32_t init_key[], int key_length) {
  static const uint32_t kZeroKey[1] = {0};
  if (key_length < 1) {
    init_key = kZeroKey;
    key_length = 1;
  }
  init_genrand(19650218u);
  int i = 1;
  int j = 0;
  // Enough rounds to reach every state word and every key word, whichever are more: a key of 2
  // words is repeated across 624 rounds.
  for (int k = N > key_length ? N : key_length; k; k--) {
    mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1664525u)) + init_key[j] + uint32_t(j);
    i++;
    j++;
    // Slot 0 takes a copy of the last word and i goes back to 1, so that mt_[i - 1] carries the
    // chain on across the wrap.
    if (i >= N) {
      mt_[0] = mt_[N - 1];
      i = 1;
    }
    if (j >= key_length) j = 0;
  }
  for (int k = N - 1; k; k--) {
    mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1566083941u)) - uint32_t(i);
    i++;
    if (i >= N) {
      mt_[0] = mt_[N - 1];
      i = 1;
    }
  }
  // A set top bit guarantees a state that is not all zero; from an all-zero state the recurrence
  // would give nothing but zeros.
  mt_[0] = 0x80000000u;
}

uint32_t CMersenneTwister::genrand_int32() {
  static const uint32_t mag01[2] = {0u, kMatrixA};
  uint32_t y;
  if (mti_ >= N) {
    // N + 1 means never seeded and N means seeded but used up; both renew the block, and only the
    // first seeds it.
    if (mti_ == N + 1) init_genrand(5489u);
    int kk = 0;
    // The block is renewed in place, in three stretches that avoid a modulo. For the first 624 -
    // 397 = 227 words the partner lies ahead and still holds its old value.
    for (; kk < N - M; kk++) {
      y = (mt_[kk] & kUpperMask) | (mt_[kk + 1] & kLowerMask);
      mt_[kk] = mt_[kk + M] ^ (y >> 1) ^ mag01[y & 1u];
    }
    // From here M - N = -227 points back at words already renewed: kk = 227 uses the new mt_[0].
    // The last word is done separately because its neighbour is mt_[0].
    for (; kk < N - 1; kk++) {
      y = (mt_[kk] & kUpperMask) | (mt_[kk + 1] & kLowerMask);
      mt_[kk] = mt_[kk + (M - N)] ^ (y >> 1) ^ mag01[y & 1u];
    }
    y = (mt_[N - 1] & kUpperMask) | (mt_[0] & kLowerMask);
    mt_[N - 1] = mt_[M - 1] ^ (y >> 1) ^ mag01[y & 1u];
    mti_ = 0;
  }
  y = mt_[mti_++];
  // These shifts temper only the returned copy; the stored state stays as the recurrence left it.
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

int32_t CMersenneTwister::genrand_int31() { return static_cast<int32_t>(genrand_int32() >> 1); }

double CMersenneTwister::genrand_real1() { return genrand_int32() * (1.0 / 4294967295.0); }

double CMersenneTwister::genrand_real2() { return genrand_int32() * (1.0 / 4294967296.0); }

// The added half keeps the result off both ends: a draw of 0 gives 0.5 / 2^32, and the largest
// draw stays half a step below 1.
double CMersenneTwister::genrand_real3() {
  return (double(genrand_int32()) + 0.5) * (1.0 / 4294967296.0);
}

// Joins 27 bits of the first draw and 26 of the second into a 53-bit integer (67108864 is 2^26)
// and divides by 2^53. The draws are separate statements because their order decides the result.
double CMersenneTwister::genrand_res53() {
  uint32_t a = genrand_int32() >> 5;
  uint32_t b = genrand_int32() >> 6;
  return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

std::string PackageKeySetting() {
  const char* value = std::getenv("QUILLMERE_PACKAGE_KEY");
  return value && *value ? std::string(value) : std::string(kDefaultPackageKey);
}

void CArchiver::SetKey(const std::string& key) { key_ = key; }

void CArchiver::SeedFromKey() {
  // A 7-character key gives (7 + 1) / 4 = 2 words. A 9-character key also gives 2, so the copy
  // below stops at 8 bytes; a 2-character key gives 0, raised to 1.
  size_t words = (key_.size() + 1) / 4;
  if (words == 0) words = 1;
  std::vector<unsigned char> bytes(words * 4, 0);
  std::memcpy(bytes.data(), key_.data(), std::min(key_.size(), bytes.size()));
  std::vector<uint32_t> init(words);
  for (size_t i = 0; i < words; i++) init[i] = GetWord(&bytes[i * 4]);
  generator_.init_by_array(init.data(), static_cast<int>(words));
}

// Seeds afresh on each call, so a second pass meets the same keystream from its start and undoes
// the first. Of 10 bytes, the words at 0 and 4 change and bytes 8 and 9 do not.
void CArchiver::Scramble(unsigned char* data, size_t size) {
  SeedFromKey();
  for (size_t i = 0; i + 4 <= size; i += 4) {
    PutWord(data + i, GetWord(data + i) ^ generator_.genrand_int32());
  }
}

// Skips word 0, where the sum itself is stored, and wraps modulo 2^32. Call it on plain bytes
// only.
uint32_t CArchiver::Checksum(const unsigned char* data, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 4; i + 4 <= size; i += 4) sum += GetWord(data + i);
  return sum;
}

// Drops entries that ParseTable may have added before it gave up, and returns false so that
// callers can fail in one statement.
bool CArchiveReader::Fail(const std::string& path, const std::string& reason) {
  entries_.clear();
  error_ = reason;
  qm::LogLine("package " + path + ": " + reason);
  return false;
}

bool CArchiveReader::ReadFile(const std::string& path, uint32_t& size) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(path, std::string("cannot open: ") + std::strerror(errno));
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Fail(path, "not a regular file");
  }
  // Eight bytes hold the checksum and the count, so Open and ParseTable can read both words
  // without a further check.
  if (st.st_size < 8) {
    close(fd);
    return Fail(path, "too short to be a package (" + std::to_string(st.st_size) + " bytes)");
  }
  // Refused before a byte is read: a false file of gigabytes would otherwise be read
  // whole, only to fail its checksum.
  if (static_cast<uint64_t>(st.st_size) > kMaxPackageBytes) {
    close(fd);
    return Fail(path, std::to_string(st.st_size) + " bytes is larger than the " +
                          std::to_string(kMaxPackageBytes) + " a package may hold");
  }
  size = static_cast<uint32_t>(st.st_size);
  // The buffer only grows. After a smaller package it still holds older bytes past size, so the
  // later steps work from size and not from capacity_.
  if (capacity_ < size) {
    // The old block goes first, so the two never exist together; capacity_ drops to 0 with it, so
    // that after a failed allocation the next Open allocates again.
    buffer_.reset();
    capacity_ = 0;
    buffer_.reset(new (std::nothrow) unsigned char[size]);
    if (!buffer_) {
      close(fd);
      return Fail(path, "out of memory");
    }
    capacity_ = size;
  }
  size_t done = 0;
  // One read may deliver less than asked, so the loop goes on until size is reached. An
  // interrupted call is repeated, and 0 bytes before that point means the file ended early.
  while (done < size) {
    ssize_t n = read(fd, buffer_.get() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first, because close may overwrite errno.
      int err = errno;
      close(fd);
      return Fail(path, n < 0 ? std::string("read failed: ") + std::strerror(err)
                              : std::string("file shrank while it was read"));
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
  return true;
}

// Every bound is checked against the file size before it is read, and nothing is
// sized from the count: each entry takes at least nine bytes of the table, so a
// false count runs out of file long before it runs out of memory.
bool CArchiveReader::ParseTable(uint32_t size) {
  const unsigned char* base = buffer_.get();
  uint32_t count = GetWord(base + 4);
  size_t p = 8;
  for (uint32_t i = 0; i < count; i++) {
    const void* end = p < size ? std::memchr(base + p, 0, size - p) : nullptr;
    if (!end) return false;
    size_t nameLength = static_cast<const unsigned char*>(end) - (base + p);
    ARCHIVE_ENTRY entry;
    entry.name.assign(reinterpret_cast<const char*>(base + p), nameLength);
    p += nameLength + 1;
    // The zero byte was found inside the file, so p is at most size here and the unsigned
    // subtraction cannot wrap.
    if (size - p < 8) return false;
    entry.size = GetWord(base + p);
    entry.offset = GetWord(base + p + 4);
    p += 8;
    // Added in 64 bits, since offset 0xFFFFFFFF with size 2 would wrap to 1 in 32 bits and pass.
    // Data ending exactly at the file's end is accepted.
    if (uint64_t(entry.offset) + entry.size > size) {
      error_ = "entry " + std::to_string(i) + " data lies outside the file";
      return false;
    }
    entry.data = buffer_.get() + entry.offset;
    entries_.push_back(std::move(entry));
  }
  return true;
}

bool CArchiveReader::Open(const std::string& path) {
  // Old entries point into buffer_, which ReadFile may overwrite or free, so they are dropped
  // first.
  entries_.clear();
  error_.clear();
  uint32_t size = 0;
  if (!ReadFile(path, size)) return false;
  Scramble(buffer_.get(), size);
  if (Checksum(buffer_.get(), size) != GetWord(buffer_.get())) {
    return Fail(path, "checksum mismatch (damaged, or made with another key)");
  }
  // ParseTable sets error_ only for data outside the file; an empty error_ therefore means the
  // table itself was cut short.
  if (!ParseTable(size)) {
    return Fail(path, error_.empty() ? "entry table runs past the end of the file" : error_);
  }
  return true;
}

const ARCHIVE_ENTRY* CArchiveReader::Find(const std::string& name) const {
  for (const ARCHIVE_ENTRY& entry : entries_) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// The entries hold plain pointers that the vector would not free.
CArchiveWriter::~CArchiveWriter() {
  for (ARCHIVE_ENTRY& entry : entries_) delete[] entry.data;
}

// Two entries named "a" and "bc" with 3 and 0 bytes take 8 + 10 + 11 = 29 bytes of table, so their
// data start at 29 and 29 + 3 + 1 = 33. Each new record lengthens the table and moves all data,
// which is why every offset is computed again.
void CArchiveWriter::Layout() {
  uint32_t offset = 8;
  for (const ARCHIVE_ENTRY& entry : entries_) {
    offset += static_cast<uint32_t>(entry.name.size()) + 1 + 8;
  }
  for (ARCHIVE_ENTRY& entry : entries_) {
    entry.offset = offset;
    offset += entry.size + 1;
  }
}

bool CArchiveWriter::AddFile(const std::string& entryName, const std::string& diskPath) {
  error_.clear();
  if (entryName.find('\0') != std::string::npos) {
    error_ = "entry name holds a zero byte";
    qm::LogLine("package entry from " + diskPath + ": " + error_);
    return false;
  }
  std::vector<unsigned char> content;
  if (!qm::ReadWholeFile(diskPath, content)) {
    error_ = "cannot read " + diskPath;
    qm::LogLine("package entry: " + error_);
    return false;
  }
  // The whole image, with this entry, must stay addressable by 32-bit offsets.
  uint64_t total = 8;
  // The 9 is the name's zero byte plus size and offset, the 1 the zero byte after the data.
  // Passing this limit is what keeps the 32-bit sums in Layout from wrapping.
  for (const ARCHIVE_ENTRY& entry : entries_) total += entry.name.size() + 9 + entry.size + 1;
  total += entryName.size() + 9 + content.size() + 1;
  if (total > kMaxPackageBytes) {
    error_ = "package would be larger than the " + std::to_string(kMaxPackageBytes) +
             " bytes the game reads";
    qm::LogLine("package entry from " + diskPath + ": " + error_);
    return false;
  }
  ARCHIVE_ENTRY entry;
  entry.name = entryName;
  entry.size = static_cast<uint32_t>(content.size());
  entry.data = new unsigned char[content.size()];
  if (!content.empty()) std::memcpy(entry.data, content.data(), content.size());
  entries_.push_back(std::move(entry));
  Layout();
  return true;
}

bool CArchiveWriter::Save(const std::string& path) {
  error_.clear();
  if (entries_.empty()) {
    error_ = "no entries";
    return false;
  }
  const ARCHIVE_ENTRY& last = entries_.back();
  // The last entry ends the image, which relies on the Layout call at the end of AddFile.
  size_t work_size = size_t(last.offset) + last.size + 1;
  std::vector<unsigned char> image(work_size, 0);
  unsigned char* work = image.data();
  unsigned char* p = work + 4;
  PutWord(p, static_cast<uint32_t>(entries_.size()));
  p += 4;
  for (const ARCHIVE_ENTRY& entry : entries_) {
    std::memcpy(p, entry.name.data(), entry.name.size());
    p += entry.name.size();
    *p++ = 0;
    PutWord(p, entry.size);
    PutWord(p + 4, entry.offset);
    p += 8;
  }
  // Data is placed by the running pointer, not by entry.offset, so this order and spacing must
  // stay the same as in Layout; the assertion below checks the total.
  for (const ARCHIVE_ENTRY& entry : entries_) {
    if (entry.size) std::memcpy(p, entry.data, entry.size);
    p += entry.size;
    *p++ = 0;
  }
  QM_ASSERT(size_t(p - work) == work_size, "p-work==work_size", "archiver");
  // The sum must be stored before scrambling, because it covers plain words and is itself
  // scrambled as word 0.
  PutWord(work, Checksum(work, work_size));
  Scramble(work, work_size);
  if (!qm::WriteFileAtomic(path, work, work_size)) {
    error_ = "cannot write " + path;
    return false;
  }
  return true;
}
