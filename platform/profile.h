// Settings files in the Windows initialisation format ("[Section]" lines and
// "key=value" lines, CRLF line ends), and the checksummed struct values the game
// keeps in them: the bytes in memory order as upper-case hex digits, then two hex
// digits of their sum modulo 256.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Section and key names compare without regard to ASCII case (never a locale's).
bool ProfileNamesMatch(std::string_view a, std::string_view b);

std::string EncodeProfileStruct(const void* data, size_t size);
// False, leaving data untouched, when the text is not 2 * size + 2 hex digits or
// its checksum does not match. Surrounding blanks are ignored, as Windows does.
bool DecodeProfileStruct(std::string_view text, void* data, size_t size);

// A 4-byte value, little-endian: 100 is "6400000064", -1 is "FFFFFFFFFC".
std::string EncodeProfileInt(int32_t value);
bool DecodeProfileInt(std::string_view text, int32_t& value);

// One settings file held as its lines, so an edit keeps every other line, comment
// and section as it was. Section and key names match without regard to ASCII case;
// the first match wins.
class ProfileFile {
 public:
  // A missing file loads as empty and succeeds. False when the file exists but
  // cannot be read: saving then would lose what it holds.
  bool Load(const std::string& path);

  bool GetString(std::string_view section, std::string_view key, std::string& value) const;
  // Replaces the key's value, or adds the key at the end of its section, or adds the
  // section at the end of the file.
  void SetString(std::string_view section, std::string_view key, std::string_view value);

  // False when the key is missing or its value cannot be read; a value that is there
  // but unreadable is told (once), naming the file, section and key, since the caller
  // then goes on with its default.
  bool GetStructInt(std::string_view section, std::string_view key, int32_t& value) const;
  void SetStructInt(std::string_view section, std::string_view key, int32_t value);

  std::string Text() const;
  // Through WriteFileAtomic: on failure the old file stays whole and the result is false.
  bool Save(const std::string& path) const;

 private:
  std::vector<std::string> lines_;
  std::string path_;  // as loaded, for what is told about it
};

// One value read from the file at path; false when the file, section or key is
// missing or the value cannot be read.
bool ReadProfileInt(const std::string& path, std::string_view section, std::string_view key,
                    int32_t& value);
// Edits one value of the file at path, creating file, section or key as needed.
bool WriteProfileInt(const std::string& path, std::string_view section, std::string_view key,
                     int32_t value);

}  // namespace qm
