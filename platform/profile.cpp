/*
 * Reads and writes INI-style settings files whose integers are stored as hex text with a checksum.
 * Load splits the file into lines, the getters and setters search and edit those lines in place,
 * and Save writes them all back, so comments, blank lines and unknown keys survive a change.
 * Section and key names match without regard to ASCII case. The free functions at the end load the
 * file afresh on every call.
 */
#include "platform/profile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/file.h"
#include "platform/log.h"

namespace qm {

namespace {

const char kHex[] = "0123456789ABCDEF";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

bool SectionName(std::string_view line, std::string_view& name) {
  std::string_view t = Trim(line);
  if (t.empty() || t[0] != '[') return false;
  t.remove_prefix(1);
  size_t close = t.find(']');
  // Without a closing bracket find gives npos, and substr then takes the rest of the line as the
  // name.
  name = Trim(t.substr(0, close));
  return true;
}

bool KeyName(std::string_view line, std::string_view& key, std::string_view& value) {
  std::string_view t = Trim(line);
  if (t.empty() || t[0] == ';') return false;
  // The split is at the first '=', so "a = b=c" gives key "a" and value "b=c".
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  return true;
}

}  // namespace

// ASCII only: a locale could fold bytes of Japanese text.
bool ProfileNamesMatch(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Two hex digits a byte, then the low 8 bits of the sum of all bytes as a checksum. The bytes 02
// 01 00 00 become "0201000003".
std::string EncodeProfileStruct(const void* data, size_t size) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  std::string text;
  text.reserve(size * 2 + 2);
  unsigned sum = 0;
  for (size_t i = 0; i < size; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
    sum += bytes[i];
  }
  text += kHex[(sum >> 4) & 15];
  text += kHex[sum & 15];
  return text;
}

bool DecodeProfileStruct(std::string_view text, void* data, size_t size) {
  text = Trim(text);
  if (text.size() != size * 2 + 2) return false;
  std::vector<unsigned char> bytes(size + 1);
  // Runs one past size on purpose: the last pair of digits is the checksum.
  for (size_t i = 0; i <= size; ++i) {
    int hi = HexDigit(text[i * 2]), lo = HexDigit(text[i * 2 + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  unsigned sum = 0;
  for (size_t i = 0; i < size; ++i) sum += bytes[i];
  if ((sum & 255) != bytes[size]) return false;
  // Copied only once everything has been checked, so a failed decode leaves the caller's data as
  // it was.
  std::memcpy(data, bytes.data(), size);
  return true;
}

// Bytes are laid out low first by shifting, whatever the machine's own order. 258 is 0x102 and
// gives "0201000003"; -1 gives "FFFFFFFFFC", as four times 255 is 1020, or 0x3FC, of which FC is
// kept.
std::string EncodeProfileInt(int32_t value) {
  const uint32_t u = static_cast<uint32_t>(value);
  const unsigned char bytes[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                  static_cast<unsigned char>(u >> 16),
                                  static_cast<unsigned char>(u >> 24)};
  return EncodeProfileStruct(bytes, 4);
}

bool DecodeProfileInt(std::string_view text, int32_t& value) {
  unsigned char bytes[4];
  if (!DecodeProfileStruct(text, bytes, 4)) return false;
  const uint32_t u = bytes[0] | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
                     (uint32_t{bytes[3]} << 24);
  value = static_cast<int32_t>(u);
  return true;
}

bool ProfileFile::Load(const std::string& path) {
  lines_.clear();
  path_ = path;
  struct stat st;
  // A file that does not exist yet counts as an empty profile, so a first write can create it.
  // Other stat failures go on to the read, which reports them.
  if (stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return true;
  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(path, bytes)) {
    LogLine("cannot read " + path + ": " + std::strerror(errno));
    return false;
  }
  std::string line;
  for (unsigned char c : bytes) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines_.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  // The last line may lack a line end; it is kept all the same.
  if (!line.empty()) {
    if (line.back() == '\r') line.pop_back();
    lines_.push_back(line);
  }
  return true;
}

bool ProfileFile::GetString(std::string_view section, std::string_view key,
                            std::string& value) const {
  bool inSection = false;
  for (const std::string& line : lines_) {
    std::string_view name, k, v;
    if (SectionName(line, name)) {
      // Only the first section of a name is read, as it is the only one written.
      if (inSection) return false;
      inSection = ProfileNamesMatch(name, section);
    } else if (inSection && KeyName(line, k, v) && ProfileNamesMatch(k, key)) {
      value = std::string(v);
      return true;
    }
  }
  return false;
}

// Changes the key in the first section of that name, adds the key if it is missing there, or
// appends a new section at the end of the file.
void ProfileFile::SetString(std::string_view section, std::string_view key,
                            std::string_view value) {
  size_t header = lines_.size();
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string_view name;
    if (SectionName(lines_[i], name) && ProfileNamesMatch(name, section)) {
      header = i;
      break;
    }
  }
  if (header == lines_.size()) {
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(std::string(key) + "=" + std::string(value));
    return;
  }
  // Follows the last line of the section that is not blank, so a new key goes before the blank
  // lines that separate it from the next section.
  size_t insertAt = header + 1;
  for (size_t i = header + 1; i < lines_.size(); ++i) {
    std::string_view name, k, v;
    if (SectionName(lines_[i], name)) break;
    if (KeyName(lines_[i], k, v) && ProfileNamesMatch(k, key)) {
      // Keeps the key's spelling from the file, but drops the spaces around the key and '='.
      lines_[i] = std::string(k) + "=" + std::string(value);
      return;
    }
    if (!Trim(lines_[i]).empty()) insertAt = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                std::string(key) + "=" + std::string(value));
}

bool ProfileFile::GetStructInt(std::string_view section, std::string_view key,
                               int32_t& value) const {
  std::string text;
  if (!GetString(section, key, text)) return false;
  // A missing key returns silently above; only a value that is present but fails to decode is
  // told, and value keeps what the caller put in it.
  if (DecodeProfileInt(text, value)) return true;
  LogLineOnce(path_ + ": [" + std::string(section) + "] " + std::string(key) + "=" + text +
              " cannot be read; its default is used");
  return false;
}

void ProfileFile::SetStructInt(std::string_view section, std::string_view key, int32_t value) {
  SetString(section, key, EncodeProfileInt(value));
}

std::string ProfileFile::Text() const {
  std::string text;
  // Every line ends in CR LF on writing, whichever line end the file had when it was loaded.
  for (const std::string& line : lines_) text += line + "\r\n";
  return text;
}

bool ProfileFile::Save(const std::string& path) const { return WriteFileAtomic(path, Text()); }

bool ReadProfileInt(const std::string& path, std::string_view section, std::string_view key,
                    int32_t& value) {
  ProfileFile file;
  return file.Load(path) && file.GetStructInt(section, key, value);
}

bool WriteProfileInt(const std::string& path, std::string_view section, std::string_view key,
                     int32_t value) {
  ProfileFile file;
  // Stops here when an existing file cannot be read: saving now would replace all its settings
  // with this single key.
  if (!file.Load(path)) return false;
  file.SetStructInt(section, key, value);
  return file.Save(path);
}

}  // namespace qm
